/*
 * Reads a level description line by line into level fixtures and per-decor frame databases. The
 * level file and each database are built only after every line has been read. Each statement
 * attaches to the last decor and the last scene read so far. Sprite items are stored first with
 * empty payloads and filled in at the end, because their anim and animsound lines follow them. The
 * first statement that cannot be read stops packing with a message naming its line, and `packed`
 * is then left as it was.
 */
#include "tools/level_pack.h"

#include <array>
#include <sstream>
#include <vector>

#include "tools/db_writer.h"
#include "tools/level_writer.h"

const char kLevelStatements[] =
    "LEVEL: one statement a line, '#' starts a comment; the statements of a decor follow its\n"
    "\"decor\" line and those of a scene its \"scene\" line:\n"
    "  level NAME\n"
    "  decor NAME DATABASE                     DATABASE a plain name, written as DATABASE.db\n"
    "                                          in DB_FOLDER and named \"db\\DATABASE.db\"\n"
    "  frame NAME X Y Z                        a frame of the decor's database\n"
    "  camera NAME X Y Z FOV                   a camera (radians), looking along +z\n"
    "  ambience FILE VOLUME PAN PITCH PERCENT DELAY   a sound of the decor's set\n"
    "  scene TYPE NAME SCRIPT VALUE            SCRIPT \"-\" for none\n"
    "  warp NAME PANORAMA                      a panorama item\n"
    "  view NAME QX QY QZ QW X Y Z FOV         a view item\n"
    "  fixed NAME PICTURE                      a fixed view item\n"
    "  zone NAME X0 Y0 Z0 .. X3 Y3 Z3 DECOR SCENE VIEW [VIDEO APPROACH]   a zone item\n"
    "  sound FILE VOLUME PAN PITCH PERCENT DELAY      a sound of the scene's set\n"
    "  sprite NAME FILE BEHAVIOUR INITIAL      an interactive sprite, with the animations below\n"
    "  anim NAME FIRST LAST                    a default animation looping those frames\n"
    "  animsound FILE DELAY PERCENT            a sound event of the last animation (DELAY s)\n";

namespace {

// A decor's level fixture, kept together with the frames and cameras its database file is built
// from.
struct DecorText {
  DecorFixture m_Decor;
  DbFile m_Db;
};

// A sprite item whose payload is written once its animations are all read.
struct PendingSprite {
  // Indexes rather than pointers, because later pushes into the decor, scene and item vectors can
  // move their elements.
  std::size_t m_Decor;
  std::size_t m_Scene;
  std::size_t m_Item;
  SpriteItemFixture m_Sprite;
};

// Reads the name and five integers; a missing or non-numeric value sets the stream's fail bit,
// which the result reports.
bool ReadSound(std::istringstream& in, SoundEntryFixture& entry) {
  std::string name;
  in >> name >> entry.volume >> entry.pan >> entry.pitch >> entry.probability >> entry.delay;
  entry.name = name;
  return !in.fail();
}

}  // namespace

bool PackLevel(const std::string& text, PackedLevel& packed, std::string& error) {
  LevelFixture level;
  std::vector<DecorText> decors;
  std::vector<PendingSprite> sprites;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // Every error is prefixed with the current line's number, counted from 1, with blank and comment
  // lines included in the count.
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    // Everything from the first '#' on is dropped, so a line holding only a comment or spaces is
    // skipped by the next test.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    // Taken afresh on each line, because emplace_back and push_back on these vectors can move
    // their elements.
    DecorFixture* decor = decors.empty() ? nullptr : &decors.back().m_Decor;
    SceneFixture* scene =
        decor == nullptr || decor->scenes.empty() ? nullptr : &decor->scenes.back();
    bool ok = true;
    if (word == "level") {
      std::string name;
      ok = static_cast<bool>(in >> name);
      level.name = name;
    } else if (word == "decor") {
      std::string name, database;
      ok = static_cast<bool>(in >> name >> database);
      // The database becomes a file of the db folder: a plain name, never a path out of it.
      if (ok && database.find_first_of("/\\") != std::string::npos) {
        return fail("the database \"" + database + "\" must be a plain name, not a path");
      }
      // Without this check, "." or ".." would pass the separator test yet name no plain file.
      if (ok && (database == "." || database == "..")) {
        return fail("the database \"" + database + "\" is not a name");
      }
      // The decor is added even when a field is missing; that failure is reported after the
      // branch.
      decors.emplace_back();
      decors.back().m_Decor.name = name;
      decors.back().m_Decor.database = database;
    } else if (decor == nullptr) {
      return fail("'" + word + "' before any decor");
    } else if (word == "frame") {
      FrameDbFrame frame;
      in >> frame.Name >> frame.Position.x >> frame.Position.y >> frame.Position.z;
      ok = !in.fail();
      decors.back().m_Db.frames.emplace_back(frame.Name, DbFrameRecord(frame, 11));
    } else if (word == "camera") {
      FrameDbCamera camera;
      in >> camera.Name >> camera.Position.x >> camera.Position.y >> camera.Position.z >>
          camera.FieldOfView;
      // Cameras always get these near and far planes, because the description gives no way to set
      // them.
      camera.Near = 50.0f;
      camera.Far = 50000.0f;
      ok = !in.fail();
      decors.back().m_Db.cameras.emplace_back(camera.Name, DbCameraRecord(camera));
    } else if (word == "ambience") {
      decor->sounds.entries.emplace_back();
      ok = ReadSound(in, decor->sounds.entries.back());
    } else if (word == "scene") {
      SceneFixture made;
      std::string name, script;
      in >> made.type >> name >> script >> made.value;
      ok = !in.fail();
      made.name = name;
      made.script = script == "-" ? std::string() : script;
      decor->scenes.push_back(made);
    } else if (scene == nullptr) {
      return fail("'" + word + "' before any scene");
    } else if (word == "warp" || word == "fixed") {
      std::string name, file;
      ok = static_cast<bool>(in >> name >> file);
      scene->items.push_back(
          word == "warp"
              ? MakeItemRecord(name, "CWarpItem", BuildWarpItemPayload(name, file))
              : MakeItemRecord(name, "CFixedViewItem", BuildFixedViewItemPayload(name, file)));
    } else if (word == "view") {
      std::string name;
      std::array<float, 8> values{};
      in >> name;
      for (float& value : values) in >> value;
      ok = !in.fail();
      scene->items.push_back(MakeItemRecord(name, "CViewItem", BuildViewItemPayload(name, values)));
    } else if (word == "zone") {
      ZonePayloadFixture zone;
      std::string name, target, place, view, video, approach;
      in >> name;
      for (C3DVector& point : zone.m_Quad) in >> point.x >> point.y >> point.z;
      in >> target >> place >> view;
      ok = !in.fail();
      // ok is taken before the optional movie and approach view are read, so leaving them out is
      // not an error. The transition byte is 1 only when both words are present.
      zone.m_Transition = static_cast<bool>(in >> video >> approach) ? 1 : 0;
      zone.m_Name = name;
      zone.m_Decor = target;
      zone.m_Scene = place;
      zone.m_View = view;
      zone.m_Video = video;
      zone.m_ApproachView = approach;
      scene->items.push_back(MakeItemRecord(name, "CZoneItem", BuildZoneItemPayload(zone)));
    } else if (word == "sprite") {
      // The item index is the scene's item count before the placeholder push below, so it names
      // that placeholder.
      PendingSprite pending{decors.size() - 1, decor->scenes.size() - 1, scene->items.size(), {}};
      std::string name, file, initial;
      in >> name >> file >> pending.m_Sprite.m_Behaviour >> initial;
      ok = !in.fail();
      pending.m_Sprite.m_Name = name;
      pending.m_Sprite.m_File = file;
      pending.m_Sprite.m_InitialAnimation = initial;
      scene->items.push_back(MakeItemRecord(name, "CSpwItem", ""));
      sprites.push_back(pending);
    } else if (word == "anim" || word == "animsound") {
      // anim and animsound must follow a sprite of the current scene; a sprite of an earlier scene
      // or decor does not count.
      if (sprites.empty() || sprites.back().m_Decor != decors.size() - 1 ||
          sprites.back().m_Scene != decor->scenes.size() - 1) {
        return fail("'" + word + "' before any sprite of the scene");
      }
      std::vector<SpriteAnimationFixture>& animations = sprites.back().m_Sprite.m_Animations;
      if (word == "anim") {
        SpriteAnimationFixture animation;
        std::string name;
        in >> name >> animation.m_LoopFirst >> animation.m_LoopLast;
        ok = !in.fail();
        animation.m_Name = name;
        // Each anim is marked default and looping, with a loop count of -1; no other part of the
        // animation can be set from the text.
        animation.m_Default = animation.m_HasLoop = 1;
        animation.m_LoopCount = -1;
        animations.push_back(animation);
      } else if (animations.empty()) {
        return fail("'animsound' before any animation");
      } else {
        SpriteSoundsFixture& sounds = animations.back().m_Sounds;
        std::string name;
        in >> name >> sounds.m_Delay >> sounds.m_Probability;
        ok = !in.fail();
        sounds.m_Names.push_back(name);
      }
    } else if (word == "sound") {
      scene->sounds.entries.emplace_back();
      ok = ReadSound(in, scene->sounds.entries.back());
    } else {
      return fail("unknown statement '" + word + "'");
    }
    if (!ok) return fail("cannot read '" + word + "'");
  }
  // A level statement may come anywhere and the last one read wins, but at least one must appear.
  if (level.name.text.empty()) return fail("no level name");
  for (const PendingSprite& pending : sprites) {
    // The placeholders are overwritten now that each sprite's animations are complete; the indexes
    // still hold because items are only ever appended.
    decors[pending.m_Decor].m_Decor.scenes[pending.m_Scene].items[pending.m_Item] = MakeItemRecord(
        pending.m_Sprite.m_Name.text, "CSpwItem", BuildSpriteItemPayload(pending.m_Sprite));
  }
  packed = {};
  for (DecorText& decor : decors) {
    level.decors.push_back(decor.m_Decor);
    // If two decors name the same database, only the later one's file stays in the map.
    packed.m_Databases[decor.m_Decor.database.text] = BuildDb(decor.m_Db);
  }
  packed.m_Level = BuildLevel(level);
  return true;
}
