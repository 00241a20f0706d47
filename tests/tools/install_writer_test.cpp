// The install description written for a data root of loose files, read back by the file manager of
// an installed game: every loose file opens through it and nothing else, and a name its reader
// would read otherwise is refused.
#include "tools/install_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "support/engine_folder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDescription[] = "INS\\Install.ins";

TEST(InstallWriterTest, AnInstalledGameOpensEveryLooseFileListedAndNothingElse) {
  const struct {
    const char* path;  // below the data root
    const char* name;  // as the game opens it, in any case
    bool built;        // there when the description is written; else written and added after
  } files[] = {
      {"CMN/CMN/Scp/Global.scp", "Scp\\Global.scp", true},
      {"CMN/LOW/Vyx/Deep/Arrow.VYX", "vyx\\deep\\arrow.vyx", true},
      {"LOC/UK/CMN/Txt/qzr_new.bin", "Txt\\qzr_new.bin", true},
      {"LOC/UK/LOW/Wav/door.wav", "Wav\\door.wav", true},
      {"CMN/CMN/Seq/later.rec", "Seq\\later.rec", false},
  };
  testsupport::TempDir dir;
  for (const auto& file : files) {
    if (file.built) dir.Write(std::string("data/") + file.path, file.path);
  }
  dir.Write("data/CMN/stray.txt", "in no loose-file folder");
  const fs::path description = dir / "data/CMN/CMN/INS/Install.ins";
  dir.Write("data/CMN/CMN/INS/Install.ins", "a description of an earlier build");
  // A link would open its target, which may lie outside the data.
  fs::create_symlink(dir / "data/CMN/stray.txt", dir / "data/CMN/CMN/Scp/Link.scp");

  std::string error;
  ASSERT_TRUE(WriteInstallDescription(dir / "data", description, &error)) << error;
  EXPECT_EQ(testsupport::ReadFile(description),
            "AddFile(\"Scp\\Global.scp\",255,0)\n"
            "AddFile(\"Txt\\qzr_new.bin\",255,0)\n"
            "AddFile(\"Vyx\\Deep\\Arrow.VYX\",255,0)\n"
            "AddFile(\"Wav\\door.wav\",255,0)\n");
  for (const auto& file : files) {
    if (!file.built) dir.Write(std::string("data/") + file.path, file.path);
  }
  dir.Write("data/CMN/CMN/Seq/unlisted.rec", "never added");
  ASSERT_TRUE(AppendToInstallDescription(description, {"Seq\\later.rec"}, &error)) << error;

  // The English folders of the low data set are the four the manager looks in.
  testsupport::CFolderEngine engine(false);
  CFileManager& manager = engine.m_Files;
  manager.SetLanguageIndex(1);
  manager.SetDataSetIndex(1);
  manager.SetRoot((dir / "data").string().c_str());
  ASSERT_TRUE(manager.Init(kDescription)) << testsupport::ReadFile(description);
  for (const auto& file : files) {
    std::uint32_t handle = 0;
    ASSERT_TRUE(manager.Open(handle, file.name, "rb")) << file.name;
    std::string read(64, '\0');
    read.resize(manager.Read(handle, read.data(), read.size()));
    manager.Close(handle);
    EXPECT_EQ(read, file.path);
  }
  for (const char* unlisted : {"Scp\\Link.scp", "Seq\\unlisted.rec", kDescription}) {
    std::uint32_t handle = 0;
    EXPECT_FALSE(manager.Open(handle, unlisted, "rb")) << unlisted;
    manager.Close(handle);
  }
}

TEST(InstallWriterTest, ANameTheReaderWouldReadOtherwiseIsRefused) {
  const struct {
    std::string name;
    bool taken;
  } cases[] = {
      {std::string(259, 'a'), true},  {std::string(260, 'a'), false}, {"", false},
      {"Scp\\\"quoted\".scp", false}, {"Scp\\two\nlines", false},     {"Scp\\cr\r", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::optional<std::string> text =
        BuildInstallDescription({"Scp\\Global.scp", c.name}, &error);
    EXPECT_EQ(text.has_value(), c.taken);
    if (c.taken) {
      EXPECT_EQ(*text, "AddFile(\"Scp\\Global.scp\",255,0)\nAddFile(\"" + c.name + "\",255,0)\n");
    } else {
      EXPECT_NE(error.find("cannot hold"), std::string::npos) << error;
    }
  }
}

// A disc or a location the reader refuses, or one it would read as another (511 as 255), is
// refused here; the statements it takes are written in the reader's order, every line ended.
TEST(InstallWriterTest, StatementsTheReaderWouldRefuseOrReadOtherwiseAreRefused) {
  const struct {
    const char* name;
    InstallStatements statements;
    bool taken;
  } cases[] = {
      {"disc 2", {std::nullopt, {{"a.bf", 2, false}}, {}}, true},
      {"disc 3", {std::nullopt, {{"a.bf", 3, true}}, {}}, false},
      {"disc 258", {std::nullopt, {{"a.bf", 258, true}}, {}}, false},
      {"location 254", {std::nullopt, {}, {{"A.TXT", 254, true}}}, true},
      {"location 7", {std::nullopt, {}, {{"A.TXT", 7, false}}}, false},
      {"location 253", {std::nullopt, {}, {{"A.TXT", 253, true}}}, false},
      {"location 511", {std::nullopt, {}, {{"A.TXT", 511, false}}}, false},
      {"an archive's name with a quote", {std::nullopt, {{"a\".bf", 0, true}}, {}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(BuildInstallDescription(c.statements, &error).has_value(), c.taken) << error;
    if (!c.taken) {
      EXPECT_NE(error.find("cannot hold"), std::string::npos) << error;
    }
  }
  InstallStatements all;
  all.version = InstallStatements::Version{1, 2, 3};
  all.archives = {{"cmn_cmn.bf", 1, false}};
  all.files = {{"A.TXT", 0, true}, {"B.TXT", 255, false}};
  EXPECT_EQ(BuildInstallDescription(all),
            "SetGameVersion(1.2.3)\nAddBigFile(\"cmn_cmn.bf\",1,0)\nAddFile(\"A.TXT\",0,1)\n"
            "AddFile(\"B.TXT\",255,0)\n");
}

}  // namespace
