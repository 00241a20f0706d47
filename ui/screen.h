#pragma once
// A scripted module with a sound manager of its own, registered with the engine, and an optional
// looping background stream named "Music" faded in at creation. The screen gives its manager no
// script, so the end of its sounds tells nobody.
#include <cstdint>

#include "ui/module.h"

class CScreen : public CModule {
 public:
  using CModule::Create;
  static constexpr char kMusicName[] = "Music";
  static constexpr std::int32_t kMusicFadeIn = 1000;

  // False when the sound manager cannot be made, the base Create fails or the music does not
  // load.
  virtual bool Create(const char* name, const char* scriptFile, const char* musicFile,
                      float value);

 protected:
  // Destroys the sounds, unregisters the manager from the engine and deletes it.
  void DestroySoundManager();
};
