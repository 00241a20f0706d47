// The frame database (.db): a file is read whole or refused with the "invalid .db file"
// exception.
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/exceptions.h"
#include "world/frame_database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  CFrameDatabase database;
  try {
    database.Load(stream);
  } catch (const Morwen::CException&) {
    // the reader's clean refusal
  }
  return 0;
}
