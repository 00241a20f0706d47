// Writes each fuzz target's seed corpus with the project's own writers: one folder per target
// under the given directory, a handful of small valid files that reach the readers' main paths,
// and for each form a file of many records, so that the counts a mutation changes scale with a
// file of the length the target allows. The targets that read their file through the file manager
// also get their small seeds in the archive form, as plain, compressed and stored-stream entries
// in turn.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/support/archive_input.h"
#include "tools/apc_writer.h"
#include "tools/bigfile_writer.h"
#include "tools/db_writer.h"
#include "tools/hnm_writer.h"
#include "tools/input_sequence_writer.h"
#include "tools/jp6_builder.h"
#include "tools/level_pack.h"
#include "tools/level_writer.h"
#include "tools/ogg_writer.h"
#include "tools/text_bank_writer.h"
#include "tools/tga_writer.h"
#include "tools/vyx_encoder.h"
#include "tools/wav_writer.h"

namespace {

namespace fs = std::filesystem;

class CCorpus {
 public:
  explicit CCorpus(fs::path root) : m_Root(std::move(root)) {}
  void Add(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(m_Root / target);
    std::ofstream(m_Root / target / name, std::ios::binary) << bytes;
    m_Seeds[target].emplace_back(name, bytes);
  }

  // Each of the target's seeds up to 32 KB again as an archive entry that lists its true size,
  // and once more followed by another entry's data and listed at ten times its size.
  void AddArchiveForms(const std::string& target) {
    constexpr std::size_t kLargest = 32 << 10;
    const std::vector<std::pair<std::string, std::string>> seeds = m_Seeds[target];
    int form = 0;
    for (const auto& [name, bytes] : seeds) {
      if (bytes.size() > kLargest) continue;
      const auto entryForm = static_cast<fuzz::EntryForm>(form++ % 3);
      Add(target, "archive-" + name, fuzz::ArchiveInput(entryForm, 0, bytes));
      const auto lie = static_cast<std::int32_t>(9 * bytes.size());
      Add(target, "followed-" + name, fuzz::ArchiveInput(entryForm, lie, bytes, true));
    }
  }

 private:
  fs::path m_Root;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_Seeds;
};

std::string Pattern(std::size_t size, unsigned seed) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i)
    text += static_cast<char>("abcab  \r\n"[(i * seed + i / 7) % 9]);
  return text;
}

void Codec(CCorpus& corpus) {
  corpus.Add("lzss_codec", "text", LzssCompress("Hello, hello, hello world\r\n"));
  corpus.Add("lzss_codec", "long", LzssCompress(Pattern(40000, 3)));
  corpus.Add("lzss_codec", "stored", LzssStore(Pattern(300, 5)));
  corpus.Add("lzss_codec", "empty", LzssCompress(""));
}

void Archives(CCorpus& corpus) {
  CBigFileWriter writer;
  writer.AddFile("a.txt", "first line\r\nsecond\r\n", false);
  writer.AddFile("dir\\b.scp", Pattern(5000, 3), true);
  writer.AddFile("dir\\sub\\c.bin", Pattern(700, 11), false);
  writer.AddFile("empty.txt", "", true);
  writer.AddFile("big.bin", Pattern(70000, 13), true);
  corpus.Add("bigfile", "tree", writer.Build());
  CBigFileWriter small;
  small.AddFile("a.txt", "x", true);
  corpus.Add("bigfile", "one", small.Build());
  CBigFileWriter many;
  for (int i = 0; i < 3000; ++i) {
    many.AddFile("d" + std::to_string(i % 40) + "\\f" + std::to_string(i) + ".txt",
                 Pattern(i % 17, unsigned(i)), i % 3 == 0);
  }
  corpus.Add("bigfile", "many", many.Build());
}

void Scripts(CCorpus& corpus) {
  const char* const kScripts[] = {
      "x = 1\nfunction f(a, b) return a + b end\nprint(f(1, 2))\n",
      "local t = {1, 2, 3; n = 3}\nfor i = 1, getn(t) do t[i] = t[i] * 2 end\n",
      "function o:m(x) local y = %x return y end\nwhile x do x = nil end\n",
      "if a == nil then b = \"s\" .. 'q' elseif c ~= 2 then d = [[long\nstring]] else e = -1 end\n",
      "for k, v in t do print(k, v) end\nrepeat x = x - 1 until x <= 0\n",
      "t = {f = function(s) return s.a end, [1] = 2,}\nreturn t:f() and not nil or 3\n",
      // Values of every type where the tags' methods meet them: fields, raw access, walks,
      // operators, the globals and the io functions.
      "x = _STDOUT.missing\n_STDOUT.k = 1\ny = print.x\nfor k, v in _STDOUT do end\n"
      "z = rawget(_STDOUT, 1)\nnext(print)\nforeach(1, print)\n",
      "t = settag({}, newtag())\nlocal s, n = 'x', 1\n"
      "print(t + 1, 'a' < 1, s < n, -'x', -{}, nil .. 1, {} < {}, t.x, t(2), rawget(t, 1))\n",
      "old = globals({print = print, tostring = tostring})\nprint(nothing)\nglobals(old)\n"
      "settag(globals(), tag({}))\nx = 1\nsettagmethod(tag(nil), 'getglobal', print)\n",
      "settagmethod(0, 'add', function(a, b) return a end)\nprint('x' + 1)\n"
      "write(_STDOUT, 1, {})\nseek(_STDOUT, 'bogus')\nflush(2)\n",
  };
  int n = 0;
  for (const char* script : kScripts) corpus.Add("lua40", "s" + std::to_string(n++), script);
  std::string many;
  for (int i = 0; i < 1500; ++i) {
    many += "function f" + std::to_string(i) + "(a) if a == " + std::to_string(i) +
            " then return a .. 'x' else return {a, n = " + std::to_string(i) + "} end end\n";
  }
  corpus.Add("lua40", "many", many);
}

// Programs of script calls and frames for the item target: a byte whose value modulo 3 is not 0
// starts a call (operation, item, widget, page, then its own arguments), 0 a frame (x, y,
// buttons). The handlers the frames call, and a page's opening, read their call on from the same
// bytes, without the leading byte.
void ItemPrograms(CCorpus& corpus) {
  using Bytes = std::vector<std::uint8_t>;
  const Bytes sprite = {1, 0, 0, 0, 0, 108, 40, 40};         // CreateVyxItem i0 at (0.1, 0.1)
  const Bytes scripted = {1, 8, 0, 0, 0, 1, 9, 0, 0, 0, 1};  // its script, notifying
  const Bytes quiet = {10, 0, 0, 0, 1};                      // a handler's call: show i0
  const Bytes onPage = {1, 12, 0, 0, 0, 1, 13, 0, 0, 0, 10, 0, 0, 0, 1};  // on page p0, shown
  const Bytes over = {0, 43, 35, 0, 0, 43, 35, 1, 0, 200, 200, 0};        // rest, click, leave
  const Bytes killCaller = {1, 6, 0x80, 0, 0};  // the handler destroys its caller
  const Bytes overWidget = {0, 30, 40, 0, 0, 30, 40, 1, 0, 30, 40, 0, 0, 120, 40, 0};
  const Bytes reload = {1, 25, 0, 0x80, 0, 1};      // the handler reloads the tree
  const Bytes dropWidget = {1, 25, 0, 0x80, 0, 0};  // the handler deletes its widget
  const Bytes press = {0, 30, 40, 1};               // on W0, which drags its sprite
  const std::vector<std::pair<const char*, std::vector<Bytes>>> programs = {
      {"sprite", {sprite, scripted, onPage, over, killCaller, killCaller, killCaller}},
      {"list",
       {{1, 2, 1, 0, 0, 40, 40, 120, 120},
        {1, 15, 1, 0, 0, 10},
        {1, 8, 1, 0, 0},
        {1, 12, 1, 0, 0},
        {1, 13, 1, 0, 0},
        quiet,
        over}},
      {"widgets", {overWidget, killCaller, reload, overWidget, dropWidget, overWidget}},
      {"box", {{1, 22, 0, 0, 0}, overWidget, {1, 23, 0, 0, 0}, overWidget}},
      {"pages", {sprite, scripted, onPage, {1, 13, 0, 0, 1}, quiet, over, {1, 14, 0, 0, 0}, over}},
      // One item on both pages: reloading the first deletes it under the second, shown.
      {"shared",
       {sprite,
        {1, 12, 0, 0, 0},
        {1, 12, 0, 0, 1},
        {1, 13, 0, 0, 1},
        quiet,
        {1, 14, 0, 0, 0},
        over}},
      // A sprite dragged out of its widget while the tree is reloaded or the widget deleted.
      {"drag", {press, quiet, quiet, {1, 25, 0, 0, 0, 1}, press, quiet, quiet, overWidget}},
      {"drag_drop", {press, quiet, quiet, {1, 25, 0, 0, 0, 0}, {0, 120, 40, 0}, overWidget}},
      // Page p0 reloaded: its script's "UnInitialize" ends the menu; after the frame, a call
      // through the "this" of the script initialised last reaches that script's owner.
      {"menu_ended", {{1, 14, 0, 0, 0}, {27, 0, 0, 0}, {0, 0, 0, 0}, {1, 26, 0, 0, 0}}},
  };
  Bytes all;
  for (const auto& [name, parts] : programs) {
    Bytes bytes;
    for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    corpus.Add("ui_items", name, std::string(bytes.begin(), bytes.end()));
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  // All of them in one input: room for longer programs from the start.
  corpus.Add("ui_items", "all", std::string(all.begin(), all.end()));
}

// Programs of the game's target: a byte whose value modulo 6 is 0 or 3 starts a frame (x, y,
// buttons, clock), 5 a drag out of an inventory box, any other a step (its operation, then its
// own bytes). Every page of the factory is opened by one seed; others walk the level's scenes,
// keep and use values of ended items, give the absurd numbers, start a new game, save and load,
// play sounds and movies to their end, and drag objects out of the inventory.
void GamePrograms(CCorpus& corpus) {
  using Bytes = std::vector<std::uint8_t>;
  const Bytes frames = {0, 50, 50, 1, 10, 0, 50, 50, 0, 10, 0, 75, 70, 1, 16, 0, 75, 70, 0, 16};
  Bytes all;
  for (std::uint8_t page = 0; page < 50; ++page) {
    Bytes bytes = {1, 3, page};
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    for (const Bytes& step : {Bytes{1, 7, 0}, Bytes{1, 15, 0}, Bytes{1, 15, 1},
                              Bytes{1, 9, 0, page}, Bytes{1, 13, 1, 0}, Bytes{1, 4}}) {
      bytes.insert(bytes.end(), step.begin(), step.end());
      bytes.insert(bytes.end(), frames.begin(), frames.begin() + 5);
    }
    corpus.Add("game_pages", "page" + std::to_string(page),
               std::string(bytes.begin(), bytes.end()));
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  const std::vector<std::pair<const char*, Bytes>> programs = {
      {"level", {1,  12, 0,  0,  0,  0,  0,  0,  1,  12, 1, 1,  0, 0,  0, 0, 0,  0,  75,
                 70, 1,  16, 0,  75, 70, 0,  16, 1,  9,  0, 60, 1, 13, 1, 0, 1,  13, 2,
                 0,  17, 0,  75, 70, 1,  16, 1,  12, 2,  0, 0,  0, 0,  0, 1, 13, 1,  0}},
      {"values", {1, 11, 0, 0, 1, 1, 1, 1, 8, 0, 1, 13, 0, 0, 1, 9, 1, 3, 1, 4, 1, 13, 1, 1}},
      {"numbers", {1,  14, 1,  11, 1,  14, 2, 15, 1, 14, 3, 0, 11, 11, 11, 11, 1, 14, 3, 0, 16,
                   16, 16, 16, 1,  14, 0,  4, 17, 1, 10, 0, 1, 13, 5,  0,  4,  0, 0,  0, 0, 255}},
      // A new game, a script file run on its own, and a new game from a page.
      {"new_game",
       {1, 22, 0, 10, 10, 0, 50, 50, 0, 16, 1, 22, 1, 10, 10, 1, 3, 20, 10, 1, 22, 0, 10, 10, 10}},
      // The store: a player, the saved globals, a save by slot and its load, the quick ones.
      {"saves", {1,  23, 0, 8, 1,  23, 0, 0,  1, 23, 0, 1, 1, 1,  23, 2, 2, 1,  23, 2, 3, 10, 1,
                 23, 0,  4, 1, 23, 0,  5, 10, 1, 23, 2, 7, 1, 23, 0,  6, 1, 23, 1,  9, 4, 0,  1}},
      // A tone played once and heard to its end, played again and stopped, stopped with all.
      {"sounds", {1, 24,  67, 1,  24, 6,  10, 10, 1,  24, 130, 0,  50, 50,
                  0, 100, 10, 10, 1,  24, 5,  1,  24, 4,  1,   24, 1,  10}},
  };
  // A movie to its end, and the start page's movies: the frames' zero bytes let the movies' clock
  // run while the handlers' steps call nothing that ends them.
  for (const auto& [name, start] : {std::pair<const char*, Bytes>{"movie", {1, 25, 0, 0}},
                                    std::pair<const char*, Bytes>{"movie_page", {1, 25, 1}}}) {
    Bytes bytes = start;
    bytes.resize(bytes.size() + 300, 0);
    corpus.Add("game_pages", name, std::string(bytes.begin(), bytes.end()));
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  // An object dragged out of a box, after the panel opened and an object came: dropped on
  // another box, the scene, the looking glass, nowhere, with either button.
  for (std::uint8_t target = 0; target < 8; ++target) {
    Bytes bytes = {5,  std::uint8_t(3 + 4 * (target % 4) + 16 * (target / 4)),
                   0,  target,
                   0,  1,
                   10, 10,
                   10, 10,
                   10, 10};
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    corpus.Add("game_pages", "drag" + std::to_string(target),
               std::string(bytes.begin(), bytes.end()));
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  for (const auto& [name, bytes] : programs) {
    corpus.Add("game_pages", name, std::string(bytes.begin(), bytes.end()));
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  // Each tag method with each body, installed over a player, a saved global made nil and a page,
  // then a save, a load and frames: the save's and the load's walks run the method, and so do
  // the pages' reads of their globals and the handlers' lookups.
  for (std::uint8_t event = 0; event < 5; ++event) {
    for (std::uint8_t body = 0; body < 10; ++body) {
      const auto page = std::uint8_t(body * 5 + event);
      const auto more = std::uint8_t(5 + event % 2);  // a table given the tag, the global nil
      Bytes bytes = {1, 23, 0,  8, 1, 23, 0,  1, 1, 1, 3,  page, 1, 26, body, event, more,
                     0, 1,  23, 0, 4, 1,  23, 0, 5, 1, 23, 1,    2, 1,  23,   1,     3};
      bytes.insert(bytes.end(), frames.begin(), frames.end());
      // The bodies that act on the menu screen's page find one.
      if (body >= 8) bytes.insert(bytes.begin(), {1, 14, 4});
      corpus.Add("game_pages", "tag" + std::to_string(event) + "_" + std::to_string(body),
                 std::string(bytes.begin(), bytes.end()));
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
  }
  corpus.Add("game_pages", "all", std::string(all.begin(), all.end()));
}

void Pictures(CCorpus& corpus) {
  struct Kind {
    std::uint8_t type, depth;
  };
  const Kind kKinds[] = {{1, 8}, {9, 8}, {2, 15}, {2, 16}, {2, 24}, {2, 32}, {10, 24}, {10, 32}};
  for (const Kind& kind : kKinds) {
    TgaPicture picture;
    picture.imageType = kind.type;
    picture.depth = kind.depth;
    picture.width = 5;
    picture.height = 3;
    picture.topFirst = kind.depth == 24;
    picture.imageId = "id";
    const std::uint32_t bytes = (kind.depth + 7u) / 8u;
    picture.pixels = Pattern(5 * 3 * bytes, kind.depth);
    if (kind.type == 1 || kind.type == 9) {
      picture.mapEntryBits = 24;
      picture.mapEntries = Pattern(4 * 3, 7);
      for (char& c : picture.pixels) c = static_cast<char>(static_cast<unsigned char>(c) % 4);
    }
    corpus.Add("tga", "t" + std::to_string(kind.type) + "_" + std::to_string(kind.depth),
               BuildTga(picture));
  }
  TgaPicture large;
  large.imageType = 10;
  large.depth = 32;
  large.width = 200;
  large.height = 150;
  large.pixels = Pattern(200 * 150 * 4, 3);
  corpus.Add("tga", "large", BuildTga(large));
}

void FrameDatabases(CCorpus& corpus) {
  DbFile file;
  file.texts = {{"intro", DbTextRecord("Hello")}, {"end", DbTextRecord("Bye")}};
  for (std::uint32_t version : {11u, 9u, 5u, 1u}) {
    file.version = version;
    corpus.Add("frame_db", "v" + std::to_string(version), BuildDb(file));
  }
  // Many meshes of both plane kinds, frames and animations with keys.
  DbFile many;
  many.version = 2;
  FrameDbMesh mesh;
  mesh.Name = "m";
  mesh.FaceCount = 4;
  mesh.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.FaceIndices = {0, 1, 2, 0, 2, 1};
  mesh.FacePlanes = {{{0, 0, 1}, 1}, {{0, 1, 0}, 2}};
  FrameDbFrame frame;
  frame.Name = "f";
  frame.Values = {1, 2, 3};
  frame.Names = {"a", "b"};
  FrameDbAnimation animation;
  animation.Name = "walk";
  animation.RotationKeys.resize(20);
  animation.PlainPositionKeys.resize(20);
  animation.TimedTexts = {{10, "t"}};
  for (int i = 0; i < 300; ++i) {
    const std::string key = "k" + std::to_string(1000 + i);
    many.meshes.push_back({key, DbMeshRecord(mesh, i % 2 ? 5 : 11, {{0, 0, 1}, {1, 0, 0}})});
    many.frames.push_back({key, DbFrameRecord(frame, 10)});
    if (i % 10 == 0) many.animations.push_back({key, DbAnimationRecord(animation, 11)});
  }
  corpus.Add("frame_db", "many", BuildDb(many));
  // Records of version 0 (their version alone) under keys of their own, each a whole record
  // held: a table of them costs the most memory a byte, alone or with the others.
  const std::string versionZero = DbBytes().U32(0).Bytes();
  const std::size_t kAlone = 15000;  // 17 bytes an entry, within the target's longest input
  DbFile zeros;
  zeros.version = 2;
  zeros.meshes = DbManyEntries(kAlone, versionZero);
  corpus.Add("frame_db", "v0_meshes", BuildDb(zeros));
  zeros.meshes.clear();
  zeros.frames = DbManyEntries(kAlone, versionZero);
  corpus.Add("frame_db", "v0_frames", BuildDb(zeros));
  zeros.frames.clear();
  zeros.nameSets = DbManyEntries(kAlone, versionZero);
  corpus.Add("frame_db", "v0_name_sets", BuildDb(zeros));
  zeros.nameSets.clear();
  zeros.animations = DbManyEntries(kAlone, versionZero);
  corpus.Add("frame_db", "v0_animations", BuildDb(zeros));
  zeros.meshes = zeros.frames = zeros.nameSets = zeros.animations =
      DbManyEntries(kAlone / 4, versionZero);
  corpus.Add("frame_db", "v0_all", BuildDb(zeros));
  // Honest tables of small records, as many as fill most of the target's longest input.
  constexpr std::size_t kShapeBytes = 200 << 10;
  for (const DbShape& shape : DbSmallRecordShapes()) {
    const std::size_t count = kShapeBytes / (shape.record.size() + 13);
    corpus.Add("frame_db", std::string("honest_") + shape.name, BuildDbShape(shape, count));
  }
}

void Sprites(CCorpus& corpus) {
  CPicture picture;
  picture.width = 6;
  picture.height = 4;
  picture.hasAlpha = true;
  for (int i = 0; i < 24; ++i) {
    picture.pixels.push_back((i % 3 == 0 ? 0x00000000u : 0xFF000000u) | (0x102030u * (i + 1)));
  }
  const struct {
    CVyxEncoding encoding;
    int depth;
    const char* name;
  } kKinds[] = {{CVyxEncoding::kMask, 32, "mask32"},
                {CVyxEncoding::kBrightness, 32, "bright32"},
                {CVyxEncoding::kOpaque, 16, "opaque16"},
                {CVyxEncoding::kPalette, 32, "pal32"}};
  for (const auto& kind : kKinds) {
    std::string error;
    if (auto file = EncodeVyxFile(picture, kind.encoding, kind.depth, &error)) {
      corpus.Add("vyx", kind.name, *file);
    }
    if (auto strip = EncodeVyxStrip(picture, 2, kind.encoding, kind.depth, &error)) {
      corpus.Add("vyx", std::string("strip_") + kind.name, *strip);
    }
  }
  // A strip of 200 frames side by side.
  CPicture tall;
  tall.width = 6 * 200;
  tall.height = 12;
  tall.hasAlpha = true;
  for (int i = 0; i < tall.width * tall.height; ++i) {
    tall.pixels.push_back((i % 5 == 0 ? 0x00000000u : 0xFF000000u) |
                          (0x030507u * std::uint32_t(i)));
  }
  std::string error;
  if (auto strip = EncodeVyxStrip(tall, 200, CVyxEncoding::kMask, 16, &error)) {
    corpus.Add("vyx", "many", *strip);
  }
}

void Profiles(CCorpus& corpus) {
  corpus.Add("profile", "config",
             "[OPTION]\r\nDEVMODE=1\r\nLANGUAGE = \"FR\" \r\n; note\r\n[A]\r\nB='x'\r\n");
  corpus.Add("profile", "bare", "DEVMODE=0\n[OPTION\nLANGUAGE\n");
  std::string many;
  for (int i = 0; i < 2000; ++i) {
    if (i % 50 == 0) many += "[S" + std::to_string(i) + "]\r\n";
    many += "K" + std::to_string(i) + "=" + Pattern(i % 13, unsigned(i)) + "\r\n";
  }
  many += "[OPTION]\r\nDEVMODE=1\r\n";
  corpus.Add("profile", "many", many);
}

void Texts(CCorpus& corpus) {
  CTextBankWriter bank(7);
  bank.Add(1, "Bonjour");
  bank.Add(2, "Au revoir", "SND\\bye.wav");
  bank.Add(100, "");
  corpus.Add("text_bank", "bank", bank.Build());
  corpus.Add("subtitles", "srt",
             "1\r\n00:01:30,500 --> 00:01:33,000\r\nHello\r\nWorld\r\n\r\n"
             "2\r\n00:01:40,000 --> 00:01:41,250\r\nNext\r\n\r\n");
  corpus.Add("subtitles", "frames", "{2}{5}A|B\n{1.5}{4.25}First line|second line\n");
  corpus.Add("install", "ins",
             "SetGameVersion(1.2.3)\r\nAddBigFile(\"cmn_cmn.bf\",0,1)\r\n"
             "AddFile(\"A.TXT\",255,0)\r\nAddFile(\"SCP\\GLOBAL.SCP\",0,1)\r\n");

  CTextBankWriter many(7);
  std::string srt, frames, install = "SetGameVersion(1.0.0)\r\n";
  for (std::uint32_t i = 1; i <= 2000; ++i) {
    many.Add(i, Pattern(i % 23, i), i % 5 == 0 ? "SND\\s" + std::to_string(i) + ".wav" : "");
    const std::string minute = std::to_string(i / 60 % 60), second = std::to_string(i % 60);
    srt += std::to_string(i) + "\r\n00:" + minute + ":" + second + ",000 --> 00:" + minute + ":" +
           second + ",500\r\nLine " + std::to_string(i) + "\r\n\r\n";
    frames +=
        "{" + std::to_string(i) + "}{" + std::to_string(i) + ".5}Line|" + std::to_string(i) + "\n";
    install += "AddFile(\"F" + std::to_string(i) + ".TXT\"," + std::to_string(i % 3) + ",0)\r\n";
  }
  corpus.Add("text_bank", "many", many.Build());
  corpus.Add("subtitles", "many_srt", srt);
  corpus.Add("subtitles", "many_frames", frames);
  corpus.Add("install", "many", install);
}

void Panoramas(CCorpus& corpus) {
  constexpr std::uint32_t kSide = 8;
  for (std::uint32_t version : {0x20001u, 0x20000u, 0x10000u}) {
    Jp6File file;
    file.version = version;
    file.width = file.height = kSide;
    for (std::uint32_t k = 0; k < 6; ++k) {
      std::vector<std::uint8_t> bgr(kSide * kSide * 3, static_cast<std::uint8_t>(40 * k));
      const std::string stream = JpegFace(bgr, kSide, kSide, 50);
      if (version == 0x20001u) {
        std::vector<std::uint8_t> alpha(kSide * kSide, static_cast<std::uint8_t>(k * 30));
        file.faces[k].chunks = {{"JPG", stream, {}}, {"AL", EncodeAlphaRuns(alpha), {}}};
      } else {
        file.faces[k].stream = stream;
      }
    }
    corpus.Add("jp6", "v" + std::to_string(version), BuildJp6(file));
  }
  std::vector<std::uint8_t> bgr(5 * 3 * 3);
  for (std::size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<std::uint8_t>(i * 37);
  corpus.Add("jpeg", "small", JpegFace(bgr, 5, 3, 75));
  corpus.Add("jpeg", "grey", JpegFace(std::vector<std::uint8_t>(16 * 16 * 3, 128), 16, 16, 20));
  // A picture of many blocks.
  std::vector<std::uint8_t> large(320 * 240 * 3);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7 / 5);
  corpus.Add("jpeg", "large", JpegFace(large, 320, 240, 60));
  Jp6File big;
  big.version = 0x20001u;
  big.width = big.height = 128;
  for (std::uint32_t k = 0; k < 6; ++k) {
    std::vector<std::uint8_t> face(128 * 128 * 3);
    for (std::size_t i = 0; i < face.size(); ++i) face[i] = static_cast<std::uint8_t>(i * k / 3);
    std::vector<std::uint8_t> alpha(128 * 128, static_cast<std::uint8_t>(k * 40));
    big.faces[k].chunks = {{"JPG", JpegFace(face, 128, 128, 50), {}},
                           {"AL", EncodeAlphaRuns(alpha), {}}};
  }
  corpus.Add("jp6", "large", BuildJp6(big));
}

void Sequences(CCorpus& corpus) {
  CInputSequenceWriter writer;
  writer.MoveTo(100, 200);
  writer.Wait(50);
  writer.Press(1);
  writer.Wait(30);
  writer.Release(1);
  writer.Key(28, true);
  writer.Wait(10);
  writer.Key(28, false);
  corpus.Add("input_sequence", "clicks", writer.Build());
  CInputSequenceWriter many;
  for (int i = 0; i < 2000; ++i) {
    many.MoveTo(i % 640, i % 480);
    many.Wait(i % 7);
    if (i % 3 == 0) many.Key(i % 256, i % 2 == 0);
  }
  corpus.Add("input_sequence", "many", many.Build());
}

void Sounds(CCorpus& corpus) {
  const std::vector<std::int16_t> mono = ToneSamples(600, 1, 22050, 440, 0.5);
  const std::vector<std::int16_t> stereo = ToneSamples(600, 2, 11025, 220, 0.5);
  corpus.Add("sound_wav", "mono16", WriteWav({}, PcmBytes(mono)));
  WavFile eight;
  eight.bits = 8;
  eight.channels = 2;
  eight.fmtSize = 18;
  corpus.Add("sound_wav", "stereo8", WriteWav(eight, std::string(64, '\x80')));
  corpus.Add("sound_ogg", "mono", EncodeOgg(mono, 1, 22050));
  corpus.Add("sound_ogg", "stereo", EncodeOgg(stereo, 2, 11025));
  corpus.Add("sound_apc", "mono", EncodeApc({}, mono).file);
  ApcFile both;
  both.stereo = true;
  corpus.Add("sound_apc", "stereo", EncodeApc(both, stereo).file);
  corpus.Add("apc_frames", "mono", EncodeApc({}, mono).file);
  corpus.Add("apc_frames", "stereo", EncodeApc(both, stereo).file);
  // Many samples, and for Ogg many packets.
  const std::vector<std::int16_t> longer = ToneSamples(60000, 1, 22050, 330, 0.4);
  corpus.Add("sound_wav", "long", WriteWav({}, PcmBytes(longer)));
  corpus.Add("sound_ogg", "long", EncodeOgg(longer, 1, 22050));
  corpus.Add("sound_apc", "long", EncodeApc({}, longer).file);
  corpus.Add("apc_frames", "long", EncodeApc({}, longer).file);
}

// Levels written by the level packer: scenes of every kind with each item type.
void Levels(CCorpus& corpus) {
  const char* const kLevels[][2] = {
      {"house",
       "level Demo\n"
       "decor house house\n"
       "  frame warp001 0 0 0\n"
       "  ambience Wav\\door.wav 60 0 0 100 0\n"
       "  scene 0 Warp_1 - 100\n"
       "    warp Hall Pano\\Hall.jp6\n"
       "    view Front 0 0 0 1 0 0 0 1.3\n"
       "    zone Door -1 -1 9 1 -1 9 1 1 9 -1 1 9 house Warp_2 Front Mov\\a.hnm Front\n"
       "    sound Apc\\hello.apc 80 0 0 30 5\n"
       "    sprite Lamp Spr\\lamp.spw 2 glow\n"
       "    anim glow 0 7\n"
       "    animsound Wav\\hum.wav 2 50\n"
       "  scene 2 Desk - 100\n"
       "    fixed Desk Jpg\\hall.jpg\n"},
      {"two", "level L\ndecor a dba\nscene 1 s - 0\ndecor b dbb\n"},
  };
  for (const auto& [name, text] : kLevels) {
    PackedLevel packed;
    std::string error;
    if (PackLevel(text, packed, error)) corpus.Add("level", name, packed.m_Level);
  }
  std::string many = "level Many\ndecor d d\n";
  for (int scene = 0; scene < 60; ++scene) {
    many += "  scene 0 S" + std::to_string(scene) + " - 100\n";
    for (int item = 0; item < 10; ++item) {
      const std::string n = std::to_string(scene * 10 + item);
      many += "    view V" + n + " 0 0 0 1 0 0 0 1.3\n";
      many += "    zone Z" + n + " -1 -1 9 1 -1 9 1 1 9 -1 1 9 d S0 V0\n";
    }
  }
  PackedLevel packed;
  std::string error;
  if (PackLevel(many, packed, error)) corpus.Add("level", "many", packed.m_Level);
  // The costliest records for their bytes (world/level.h), named apart by two bytes, filling a
  // quarter of the longest input: the decors' level holds nine tenths of the heap the target
  // allows for its size.
  const auto apart = [](std::size_t i) {
    return std::string{char(1 + i % 255), char(1 + i / 255)};
  };
  LevelFixture decors{"Decors", {}, {}};
  for (std::size_t i = 0; i < 14000; ++i)
    decors.decors.push_back(DecorFixture{apart(i), {}, {}, {}, {}});
  corpus.Add("level", "costliest_decors", BuildLevel(decors));
  DecorFixture scenes;
  scenes.name = "d";
  for (std::size_t i = 0; i < 12000; ++i) {
    SceneFixture scene;
    scene.name = apart(i);
    scenes.scenes.push_back(scene);
  }
  corpus.Add("level", "costliest_scenes", BuildLevel({"Scenes", {scenes}, {}}));
  // Decors of a few bytes, each naming the target's database (fuzz/level.cpp) in one case or the
  // other: one copy of its frames, whatever their number.
  LevelFixture named{"Named", {}, {}};
  for (std::size_t i = 0; i < 4000; ++i)
    named.decors.push_back(DecorFixture{apart(i), {}, {}, {}, i % 2 == 0 ? "A" : "a"});
  corpus.Add("level", "decors_one_database", BuildLevel(named));
  // Read as an item's payload (the first byte picks the zone's type): a name longer than any,
  // with its bytes there.
  ZonePayloadFixture zone;
  zone.m_Name = std::string(70000, '\0');
  corpus.Add("level", "zone_long_name", "\x02" + BuildZoneItemPayload(zone));
}

// Save files of the store's layout, with a thumbnail of the 16 x 12 the target's store takes
// and one record of each type.
void Saves(CCorpus& corpus) {
  auto u32 = [](std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  auto text = [&](const std::string& t) { return u32(static_cast<std::uint32_t>(t.size())) + t; };
  const std::string records = "\x01" + text("score") + u32(0x40490fdbu) + "\x02" + text("name") +
                              text("Ann") + "\x03" + text("door") + "\x01" + "\x04" + text("Key");
  const std::string head =
      std::string("SAV") + '\x01' + u32(4) + text("By the lake") + text("03/02/2004 09:05");
  corpus.Add("save", "thumbnail", head + u32(16) + u32(12) + Pattern(16 * 12 * 4, 5) + records);
  corpus.Add("save", "other_size", head + u32(3) + u32(2) + Pattern(3 * 2 * 4, 7) + records);
  corpus.Add("save", "no_records",
             std::string("SAV") + '\x01' + u32(0) + text("") + text("") + u32(0) + u32(0));
  std::string many;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "v" + std::to_string(i);
    many += i % 2 ? "\x01" + text(name) + u32(std::uint32_t(i)) : "\x02" + text(name) + text(name);
  }
  corpus.Add("save", "many",
             std::string("SAV") + '\x01' + u32(2000) + text("Many") + text("01/01/2004 10:00") +
                 u32(16) + u32(12) + Pattern(16 * 12 * 4, 9) + many);
}

void Movies(CCorpus& corpus) {
  constexpr int kSide = 8;
  std::vector<std::uint8_t> rows(kSide * kSide * 3, 90);
  std::vector<std::string> frames;
  for (int i = 0; i < 3; ++i) {
    std::string chunks = BuildHnmChunk(
        "JP", 0,
        BuildHnmJpegPayload(rows.data(), kSide, kSide, kSide * 3, platform::JpegColor::kBgr, 60));
    if (i == 1) chunks += BuildHnmChunk("AL", 0, BuildHnmAlphaRuns({{63, 16}}));
    frames.push_back(BuildHnmFrame(chunks));
  }
  HnmHeaderFields fields;
  fields.width = fields.height = kSide;
  fields.frameCount = 3;
  fields.timing = 8;
  corpus.Add("hnm", "jpeg", BuildHnmMovie(fields, frames));
  corpus.Add("hnm_index", "jpeg", BuildHnmMovie(fields, frames));
  HnmHeaderFields longMovie = fields;
  longMovie.frameCount = 120;
  std::vector<std::string> many;
  for (int i = 0; i < longMovie.frameCount; ++i)
    many.push_back(frames[std::size_t(i) % frames.size()]);
  corpus.Add("hnm", "many", BuildHnmMovie(longMovie, many));
  corpus.Add("hnm_index", "many", BuildHnmMovie(longMovie, many));

  // With sound: APC blocks of 74 code bytes (148 mono samples) and an Ogg Vorbis track.
  constexpr int kSoundFrames = 4;
  fields.frameCount = kSoundFrames;
  fields.audio = true;
  std::vector<std::string> pictures;
  for (int i = 0; i < kSoundFrames; ++i) {
    pictures.push_back(BuildHnmChunk(
        "JP", 0,
        BuildHnmJpegPayload(rows.data(), kSide, kSide, kSide * 3, platform::JpegColor::kBgr, 60)));
  }
  const auto withSound = [&](const std::vector<std::string>& sound, const char* tag) {
    std::vector<std::string> records;
    for (int i = 0; i < kSoundFrames; ++i) {
      records.push_back(
          BuildHnmFrame(pictures[std::size_t(i)] + BuildHnmChunk(tag, 0, sound[std::size_t(i)])));
    }
    return BuildHnmMovie(fields, records);
  };
  const std::vector<std::int16_t> tone = ToneSamples(147 * (kSoundFrames + 31), 1, 22050, 440, 0.5);
  corpus.Add("hnm_sound", "apc",
             withSound(SplitHnmApcSound(EncodeApc({}, tone).file, kSoundFrames, 74), "AA"));
  const std::vector<std::int16_t> music =
      ToneSamples(735 * (kSoundFrames + 40), 2, 11025, 220, 0.5);
  fields.timing = 13;  // 15 frames a second: 735 samples of 11025 Hz a frame
  corpus.Add("hnm_sound", "ogg",
             withSound(SplitHnmOggSound(EncodeOgg(music, 2, 11025), kSoundFrames, 735), "OG"));
}

// A quad inside the clip rectangle through records spread over the table: the record index, the
// choices, a 4 x 4 texture of 16-bit texels, the depth map, the colours, then four vertices in
// the fixed-point form (x and y in quarter pixels).
void Raster(CCorpus& corpus) {
  const auto put16 = [](std::string& bytes, std::uint16_t value) {
    bytes += char(value & 0xFF);
    bytes += char(value >> 8);
  };
  for (std::uint16_t record = 0; record < 518; record += 37) {
    std::string bytes;
    put16(bytes, record);
    bytes += '\0';    // choices
    bytes += '\x22';  // 4 x 4 texels
    bytes += Pattern(32, record);
    for (int i = 0; i < 16 * 8; ++i) put16(bytes, std::uint16_t(0x4000 + i));
    put16(bytes, 0xF81F);           // flat colour
    bytes += std::string(4, '\0');  // colour key
    bytes += "\x10\x10\x10";        // transparency levels
    bytes += '\x01';                // four vertices
    const std::uint16_t corners[4][2] = {{40, 40}, {300, 60}, {320, 230}, {60, 220}};
    for (const auto& corner : corners) {
      bytes += '\0';  // fixed-point coordinates
      put16(bytes, corner[0]);
      put16(bytes, corner[1]);
      bytes += '\x80';  // 1/z
      put16(bytes, corner[0]);
      put16(bytes, corner[1]);
      bytes += '\xC0';  // colours
      bytes += '\x80';  // shade
    }
    corpus.Add("raster", "record" + std::to_string(record), bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds DIRECTORY\n";
    return 2;
  }
  CCorpus corpus{fs::path(argv[1])};
  Codec(corpus);
  Archives(corpus);
  Scripts(corpus);
  ItemPrograms(corpus);
  GamePrograms(corpus);
  Pictures(corpus);
  FrameDatabases(corpus);
  Sprites(corpus);
  Profiles(corpus);
  Texts(corpus);
  Panoramas(corpus);
  Sequences(corpus);
  Sounds(corpus);
  Movies(corpus);
  Levels(corpus);
  Saves(corpus);
  Raster(corpus);
  for (const char* target :
       {"frame_db", "hnm", "hnm_sound", "input_sequence", "jp6", "jpeg", "level", "lua40",
        "sound_apc", "sound_ogg", "sound_wav", "subtitles", "text_bank", "tga", "vyx"}) {
    corpus.AddArchiveForms(target);
  }
  return 0;
}
