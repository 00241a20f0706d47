#pragma once
// Start-up of the sprite library for the engine: the pixel-format block built from the engine's
// sprite pixel format (the screen's in software, 32-bit ARGB through the 3D renderer), and the
// file manager as the library's file source, read in pieces with the ambience kept playing.
#include <cstdint>
#include <memory>

#include "framework/pixel_format.h"
#include "vyx/vyx.h"

// Mode 2 for 32 bits a pixel, 0 for a 6-bit green run, else 1; a channel's shift is its mask's
// lowest set bit and its loss 8 minus the run of set bits from there.
VyxPixelFormat MakeVyxPixelFormat(const CPixelFormat& format);

// Starts the library once with the installed engine's sprite format; a second call while it runs
// does nothing. Each refusal is logged and the library counts as started anyway (every later
// load then fails); false after a refusal.
bool InitializeVyxLib();
void ReleaseVyxLib();
bool VyxLibStarted();

// Loads the sprite file `name` with `load` (Vyx_Load or Spw_Load) into a new body. The file is
// read once through the file manager, into memory that grows with the bytes that really come,
// and the library takes it from there: the body is as large as the file is, never as the size
// it states (an archive's listing is a claim). Null when the file cannot be read whole or the
// library refuses it; `found`, when given, says whether the file opened with bytes in it.
std::unique_ptr<std::uint8_t[]> LoadVyxBody(const char* name,
                                            std::int32_t (*load)(const char*, void*),
                                            bool* found = nullptr);

// The file callbacks, the engine's file manager as the user value.
class CVyx {
 public:
  // The pieces of one read; the current decor's sounds are updated before each.
  static constexpr std::uint32_t kReadPiece = 256000;

  static intptr_t OpenSpriteCB(const char* name, void* files);
  // A length of 0 reads the rest of the file. Answers the bytes read, or 0 when fewer than the
  // length asked could be read, so that the library never takes unread bytes for data.
  static uint32_t ReadSpriteCB(intptr_t handle, void* buffer, uint32_t length, void* files);
  static int32_t CloseSpriteCB(intptr_t handle, void* files);
};
