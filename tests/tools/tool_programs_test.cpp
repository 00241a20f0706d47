// The command-line tools as a user meets them: on a full disk each fails and leaves no broken
// output behind, and each refuses the inputs that would write outside its folders, hang or
// make a file no reader could use.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/wav_writer.h"

namespace fs = std::filesystem;

namespace {

// Tools are run from this folder by name, and every WriterCase input and the level text are paths
// below kDemo, the demo's source data.
const fs::path kToolDir = QZR_TOOL_DIR;
const fs::path kDemo = QZR_DEMO_SOURCE_DIR "/data/CMN/CMN";

struct ToolRun {
  // Stays -1 for a tool killed by a signal, such as the SIGALRM that ends a tool still running
  // after 30 s.
  int status = -1;  // the exit code, or -1 when the tool did not exit by itself
  std::string output;
};

// Runs a tool with its standard output and error captured. `fileSizeLimit` stands in for a
// full disk: a write past it fails with EFBIG. A tool that blocks is killed after 30 s.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const fs::path& scratch, rlim_t fileSizeLimit = RLIM_INFINITY) {
  // The log's name starts with a dot and is removed before RunTool returns, so Entries called
  // afterwards lists only what the tool itself left in the scratch folder.
  const fs::path log = scratch / ("." + tool + ".log");
  const pid_t child = fork();
  if (child == 0) {
    // The limit, the ignored SIGXFSZ and the pending alarm are set in the child before execv, and
    // each carries across exec into the tool. Because SIGXFSZ is ignored, a write past the limit
    // fails with EFBIG inside the tool rather than killing it, so the tool can report the error
    // and exit 1.
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
    alarm(30);
    // Standard error is duplicated onto the same log as standard output, so `output` holds both
    // streams. 126 marks a failed redirection and 127 a failed execv, and both then reach the
    // checks as ordinary statuses.
    if (!freopen(log.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(126);
    const std::string path = (kToolDir / tool).string();
    // The const_casts only satisfy execv's signature; `path` and `args` stay alive until execv
    // either replaces the process or returns.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  // The parent waits with no timeout of its own and relies on the child's 30 s alarm to end a tool
  // that hangs.
  waitpid(child, &status, 0);
  ToolRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = testsupport::ReadFile(log);
  fs::remove(log);
  return run;
}

// Lists names in sorted order, dot files included. Comparing the result to a one-name vector
// therefore proves that no temporary or partial file was left beside the output.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Arguments are passed as the inputs, then the output, then the options.
struct WriterCase {
  const char* tool;
  std::vector<std::string> inputs;  // below the demo's sources; the output comes next
  const char* output;
  std::vector<std::string> options = {};  // after the output
};

// Each case runs twice in one scratch folder. The first run has a 64-byte file-size limit: it must
// exit 1 with "cannot write <output>", leave the 12-byte "the old file" untouched and add no other
// file. The second run has no limit: it must succeed and leave only the output. A size above 64
// then shows that the first run's failure came from the limit.
TEST(ToolProgramsTest, AFullDiskLeavesTheOldOutputAndNoPartialFile) {
  const std::vector<WriterCase> cases = {
      {"text_bank_pack", {"Txt/qzr_new.txt"}, "bank.bin"},
      {"vyx_encode", {"Vyx/C_Arrow.png"}, "arrow.vyx"},
      {"sound_convert", {"Ogg/theme.ogg.wav"}, "sound.ogg"},
      {"sound_convert", {"Apc/hello.apc.wav"}, "sound.apc"},
      {"sequence_pack", {"Seq/panel.seq"}, "panel.rec"},
      {"movie_gen", {"Vid/ovr.movie"}, "ovr.hnm"},
      {"picture_gen", {"Jpg/desk.picture"}, "desk.jpg"},
      {"panorama_gen", {"Pano/Hall.place"}, "hall.jp6", {"128"}},
      {"spw_gen", {"Spr/GAxS_lamp.marker"}, "lamp.spw", {"128"}},
      {"tone_gen", {"Wav/lamp.tone"}, "lamp.wav"},
      {"bigfile_pack", {"Seq"}, "seq.bf"},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.tool);
    // A fresh folder for each case, so that a leftover from one tool cannot make another tool's
    // Entries check pass or fail.
    testsupport::TempDir scratch;
    const fs::path output = scratch / c.output;
    // The known old content shows whether the failed run truncated or replaced the output before
    // failing.
    scratch.Write(c.output, "the old file");
    std::vector<std::string> args;
    for (const std::string& input : c.inputs) args.push_back((kDemo / input).string());
    args.push_back(output.string());
    args.insert(args.end(), c.options.begin(), c.options.end());

    const ToolRun full = RunTool(c.tool, args, scratch.path(), 64);
    EXPECT_EQ(full.status, 1) << full.output;
    EXPECT_NE(full.output.find("cannot write " + output.string()), std::string::npos)
        << full.output;
    EXPECT_EQ(testsupport::ReadFile(output), "the old file");
    EXPECT_EQ(Entries(scratch.path()), std::vector<std::string>{c.output});

    const ToolRun room = RunTool(c.tool, args, scratch.path());
    EXPECT_EQ(room.status, 0) << room.output;
    EXPECT_GT(fs::file_size(output), 64u);
    EXPECT_EQ(Entries(scratch.path()), std::vector<std::string>{c.output});
  }
}

// A zone frame or a filled shape of a picture description names its rectangle and its colour;
// any other form is refused with its line.
TEST(ToolProgramsTest, PictureGenTakesZoneFramesAndRefusesBadOnes) {
  const struct {
    const char* zone;
    int status;
  } cases[] = {
      {"zone = 10, 10, 60, 50, 250, 240, 160", 0},
      {"  zone=0,0,80,60,0,0,0  # the whole picture", 0},
      {"zone = 60, 10, 10, 50, 250, 240, 160", 1},  // right before left
      {"zone = 10, 10, 60, 50, 250, 240", 1},       // no blue
      {"zone = 10, 10, 60, 50, 250, 240, 256", 1},  // past a byte
      {"zone = 10, 10, 60, 50, 250, 240, 160, 1", 1},
      {"zone 10, 10, 60, 50, 250, 240, 160", 1},
      {"zones = 10, 10, 60, 50, 250, 240, 160", 1},
      {"fill = 10, 10, 60, 50, 20, 20, 20", 0},  // a shape, in the same form
      {"fill = 10, 10, 60, 50, 20, 20", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    testsupport::TempDir scratch;
    scratch.Write("p.picture", std::string("width = 80\nheight = 60\n") + c.zone + "\n");
    const ToolRun run =
        RunTool("picture_gen", {(scratch / "p.picture").string(), (scratch / "p.jpg").string()},
                scratch.path());
    EXPECT_EQ(run.status, c.status) << run.output;
    // The picture exists only after a run that succeeded; a refused entry leaves no JPEG behind.
    EXPECT_EQ(fs::exists(scratch / "p.jpg"), c.status == 0);
    if (c.status != 0) {
      EXPECT_NE(run.output.find("line 3: bad entry"), std::string::npos) << run.output;
    }
  }
}

// A folder given as the input is refused, not read as an empty input that makes a file.
TEST(ToolProgramsTest, AFolderIsNoInput) {
  // Each tool gets the scratch folder itself as its input, with an output inside it. The output
  // name does not matter, since the only check is that nothing is created.
  for (const char* tool : {"text_bank_pack", "sequence_pack", "movie_gen", "picture_gen",
                           "sound_convert", "tone_gen", "panorama_gen", "spw_gen"}) {
    SCOPED_TRACE(tool);
    testsupport::TempDir scratch;
    const fs::path output = scratch / "out.ogg";
    const ToolRun run = RunTool(tool, {scratch.path().string(), output.string()}, scratch.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("cannot read " + scratch.path().string()), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(output));
  }
}

// level_pack takes the level text, the .lvl output and a database folder. The two refused runs
// come before the good one, so the absence of Demo.lvl after each shows that it wrote nothing at
// all.
TEST(ToolProgramsTest, LevelPackRefusesFoldersThatCannotHoldItsOutput) {
  testsupport::TempDir scratch;
  const std::string level = (kDemo / "Lvl/Demo.level").string();
  const fs::path lvl = scratch / "Demo.lvl";
  scratch.Write("plain", "a file, not a folder");

  const ToolRun underFile =
      RunTool("level_pack", {level, lvl.string(), (scratch / "plain/db").string()}, scratch.path());
  EXPECT_EQ(underFile.status, 1);
  EXPECT_NE(underFile.output.find("cannot make the db folder"), std::string::npos)
      << underFile.output;
  EXPECT_FALSE(fs::exists(lvl));

  // The database folder and the level output are given as the same path.
  const ToolRun same = RunTool("level_pack", {level, lvl.string(), lvl}, scratch.path());
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.output.find("are both"), std::string::npos) << same.output;
  EXPECT_FALSE(fs::exists(lvl));

  const ToolRun good =
      RunTool("level_pack", {level, lvl.string(), (scratch / "db").string()}, scratch.path());
  EXPECT_EQ(good.status, 0) << good.output;
  EXPECT_TRUE(fs::is_regular_file(lvl));
  EXPECT_FALSE(fs::is_empty(scratch / "db"));
}

TEST(ToolProgramsTest, LevelPackKeepsDatabasesInsideTheDbFolder) {
  testsupport::TempDir scratch;
  for (const char* name : {"../../x", "..\\..\\x", "sub/x", ".."}) {
    SCOPED_TRACE(name);
    const fs::path text =
        scratch.Write("bad.level", std::string("level Bad\ndecor house ") + name + "\n");
    const ToolRun run = RunTool(
        "level_pack",
        {text.string(), (scratch / "out/bad.lvl").string(), (scratch / "out/a/b/db").string()},
        scratch.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("line 2"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(scratch / "out"));
  }
}

TEST(ToolProgramsTest, SoundConvertRefusesARateOfZero) {
  testsupport::TempDir scratch;
  WavFile header;
  header.rate = 0;
  // Only the header's rate is set to 0; the samples themselves are ordinary tone data, so the
  // refusal depends on the rate alone.
  const fs::path wav =
      scratch.Write("zero.wav", WriteWav(header, PcmBytes(ToneSamples(256, 1, 22050, 440, 0.5))));
  for (const char* output : {"zero.ogg", "zero.apc"}) {
    SCOPED_TRACE(output);
    const ToolRun run =
        RunTool("sound_convert", {wav.string(), (scratch / output).string()}, scratch.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("sample rate 0"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(scratch / output));
  }
}

// The source holds two regular files, one of them in a subfolder, plus a FIFO, a symlink to a file
// outside and a symlink to a folder outside. Reading the FIFO would block until the 30 s alarm.
// "kept too" in the archive shows that subfolders are walked, and the missing secret shows that
// the symlink was not followed.
TEST(ToolProgramsTest, BigfilePackTakesRegularFilesOnlyAndSaysWhatItSkipped) {
  testsupport::TempDir outside;
  const fs::path secret = outside.Write("secret.txt", "not for the archive");
  testsupport::TempDir source;
  source.Write("a.txt", "kept");
  source.Write("sub/b.txt", "kept too");
  ASSERT_EQ(mkfifo((source / "pipe").c_str(), 0600), 0);
  fs::create_symlink(secret, source / "link.txt");
  fs::create_directory_symlink(outside.path(), source / "elsewhere");
  testsupport::TempDir scratch;
  const fs::path archive = scratch / "out.bf";

  const ToolRun run =
      RunTool("bigfile_pack", {source.path().string(), archive.string()}, scratch.path());
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* entry : {"pipe", "link.txt", "elsewhere"}) {
    EXPECT_NE(run.output.find(std::string("skipped ") + entry), std::string::npos) << run.output;
  }
  const std::string bytes = testsupport::ReadFile(archive);
  EXPECT_NE(bytes.find("kept too"), std::string::npos);
  EXPECT_EQ(bytes.find("not for the archive"), std::string::npos);
}

TEST(ToolProgramsTest, ABadOptionIsNamed) {
  testsupport::TempDir scratch;
  for (const char* option : {"--mode=shiny", "--frames=none", "--depth=24", "--offset=1"}) {
    SCOPED_TRACE(option);
    // in.png and out.vyx do not exist, so status 2 and the message must come from checking the
    // option before any file is touched.
    const ToolRun run = RunTool("vyx_encode", {option, "in.png", "out.vyx"}, scratch.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(std::string("bad option ") + option), std::string::npos)
        << run.output;
  }
  const ToolRun peer = RunTool("luadebug_peer", {"--listen-now"}, scratch.path());
  EXPECT_EQ(peer.status, 2);
  EXPECT_NE(peer.output.find("usage: luadebug_peer"), std::string::npos) << peer.output;
}

}  // namespace
