/*
 * Stands in for the sound manager with a map from sound name to its file, settings and a playing
 * flag. Create, Destroy and Play calls are also recorded as text lines in `m_Calls`. The setters
 * change a field of a sound that already exists, and a test marks a sound as finished with `End`.
 * `TakePlays` returns the recorded Play lines and then clears every recorded call. `SceneDouble`
 * appends "name.Method" lines to a vector owned by the test and reports a fixed orientation,
 * position and field of view.
 */
#pragma once
// A sound manager that keeps its sounds as names with their settings and a playing mark, and
// records the calls the ambience makes; and scenes that record their lifecycle.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "media/sound_manager_ex.h"
#include "world/scene.h"

namespace worldtest {

struct SoundState {
  std::string file;
  // -1 until `SetSoundVolume` is called, so a test can tell a volume that was never set.
  std::int32_t volume = -1;
  std::int32_t pan = 0;
  std::int32_t pitch = 0;
  bool playing = false;
};

class AmbienceManager : public CSoundManagerEx {
 public:
  // The call is recorded even when the name already exists; a duplicate answers false and keeps
  // the first file. The category is only recorded, and `autoDestroy` and `loadNow` are not used.
  bool CreateSound(const char* name, const char* file, std::int32_t category, bool autoDestroy,
                   bool loadNow) override {
    m_Calls.push_back(std::string("Create ") + name + " " + file + " " + std::to_string(category));
    if (m_Sounds.count(name) != 0) return false;
    m_Sounds[name].file = file;
    return true;
  }
  bool DestroySound(const char* name) override {
    m_Calls.push_back(std::string("Destroy ") + name);
    return m_Sounds.erase(name) != 0;
  }
  bool HasSound(const char* name) const override { return m_Sounds.count(name) != 0; }
  // The count check comes first so that `operator[]` does not insert an entry for an unknown name.
  bool IsSndPlaying(const char* name) override {
    return m_Sounds.count(name) != 0 && m_Sounds[name].playing;
  }
  // The count and loop flag are only recorded. An unknown name is recorded but answers false. A
  // sound stays playing until `End` is called.
  bool PlaySound(const char* name, std::int32_t count, bool loop) override {
    m_Calls.push_back(std::string("Play ") + name + " " + std::to_string(count) +
                      (loop ? " loop" : ""));
    if (m_Sounds.count(name) == 0) return false;
    m_Sounds[name].playing = true;
    return true;
  }
  bool SetSoundVolume(const char* name, std::uint32_t volume) override {
    return Set(name, &SoundState::volume, static_cast<std::int32_t>(volume));
  }
  bool SetSoundPanning(const char* name, std::int32_t pan) override {
    return Set(name, &SoundState::pan, pan);
  }
  bool SetSoundPitch(const char* name, std::int32_t pitch) override {
    return Set(name, &SoundState::pitch, pitch);
  }
  // The sound ends.
  void End(const std::string& name) { m_Sounds[name].playing = false; }
  // The plays so far, then forgotten.
  std::vector<std::string> TakePlays() {
    std::vector<std::string> plays;
    for (const std::string& call : m_Calls) {
      // `rfind` from position 0 matches only lines that start with "Play ".
      if (call.rfind("Play ", 0) == 0) plays.push_back(call);
    }
    // Create and Destroy lines are dropped here too, not only the plays.
    m_Calls.clear();
    return plays;
  }

  std::map<std::string, SoundState> m_Sounds;
  std::vector<std::string> m_Calls;

 private:
  // Takes a pointer to one int32 member, so the three setters share this check that the sound
  // exists.
  bool Set(const char* name, std::int32_t SoundState::*field, std::int32_t value) {
    if (m_Sounds.count(name) == 0) return false;
    m_Sounds[name].*field = value;
    return true;
  }
};

class SceneDouble : public CScene {
 public:
  // `calls` is held by reference and must outlive the scene. The kind defaults to `kPanorama`.
  SceneDouble(std::vector<std::string>& calls, std::string name, std::int32_t kind = kPanorama)
      : m_Calls(calls) {
    m_Name = std::move(name);
    m_Kind = kind;
  }
  void Activate() override {
    m_Calls.push_back(m_Name + ".Activate");
    m_Active = true;
  }
  bool Deactivate() override {
    m_Calls.push_back(m_Name + ".Deactivate");
    m_Active = false;
    return true;
  }
  void Update(std::int32_t time) override { m_Calls.push_back(m_Name + ".Update"); }
  // Records the view name, ignores `smooth` and always answers true.
  bool SetView(const char* view, std::int32_t smooth) override {
    m_Calls.push_back(m_Name + ".SetView " + view);
    return true;
  }
  void GetOrientation(CQuaternion& orientation) override { orientation = {0.1f, 0.2f, 0.3f, 0.9f}; }
  void GetTranslation(C3DVector& position) override { position = {1.0f, 2.0f, 3.0f}; }
  float GetFOV() override { return 1.25f; }

 private:
  std::vector<std::string>& m_Calls;
};

}  // namespace worldtest
