// Reading sprite files into bodies, checking and converting them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "vyx/body.h"
#include "vyx/convert.h"
#include "vyx/state.h"
#include "vyx/validate.h"
#include "vyx/vyx.h"

namespace vyx {

namespace {

constexpr std::size_t kMagicBytes = 8;

using Magic = std::string_view;
constexpr std::array<Magic, 3> kVyxMagics = {"VYXZELK ", "VYXZELK1", "VYXTARVE"};
constexpr std::array<Magic, 2> kSpwMagics = {"SPWZELK ", "SPWTARVE"};

// An open sprite file, through the client's callbacks or the runtime library.
class SpriteFile {
 public:
  explicit SpriteFile(const FileCallbacks& callbacks) : m_Callbacks(callbacks) {}
  ~SpriteFile() { Close(); }
  SpriteFile(const SpriteFile&) = delete;
  SpriteFile& operator=(const SpriteFile&) = delete;

  bool Open(const char* name) {
    m_Name = name;
    if (UsesCallbacks()) {
      m_Handle = m_Callbacks.open(name, m_Callbacks.user);
      return m_Handle != 0;
    }
    m_File = std::fopen(name, "rb");
    if (!m_File) return false;
    if (std::fseek(m_File, 0, SEEK_END) == 0) {
      const long length = std::ftell(m_File);
      m_Length = length > 0 ? static_cast<std::size_t>(length) : 0;
    }
    std::rewind(m_File);
    return true;
  }

  void ReadMagic(char (&magic)[kMagicBytes]) {
    if (UsesCallbacks()) {
      // A callback that answers the bytes it read says how large the rest is; one that answers
      // only success does not.
      m_Counts = m_Callbacks.read(m_Handle, magic, kMagicBytes, m_Callbacks.user) == kMagicBytes;
    } else {
      (void)!std::fread(magic, kMagicBytes, 1, m_File);
    }
  }

  // Reads the rest of the file into the body; answers its size, 0 on failure.
  std::size_t ReadRest(void* body) {
    if (!UsesCallbacks()) {
      if (m_Length <= kMagicBytes) return 0;
      const std::size_t size = m_Length - kMagicBytes;
      return std::fread(body, size, 1, m_File) == 1 ? size : 0;
    }
    const std::uint32_t answer = m_Callbacks.read(m_Handle, body, 0, m_Callbacks.user);
    if (answer == 0) return 0;
    return m_Counts ? answer : MeasureRest(body);
  }

  void Close() {
    if (m_File) std::fclose(m_File);
    m_File = nullptr;
    if (m_Handle != 0) m_Callbacks.close(m_Handle, m_Callbacks.user);
    m_Handle = 0;
  }

 private:
  bool UsesCallbacks() const { return m_Callbacks.open != nullptr; }

  // Whether the file, opened again, reads its magic and then n more bytes whole. The callback
  // writes no more than the file holds, and the body holds the whole file: probing is safe.
  bool RestHolds(void* body, std::uint32_t n) {
    const intptr_t handle = m_Callbacks.open(m_Name, m_Callbacks.user);
    if (handle == 0) return false;
    char magic[kMagicBytes];
    const bool whole = m_Callbacks.read(handle, magic, kMagicBytes, m_Callbacks.user) != 0 &&
                       m_Callbacks.read(handle, body, n, m_Callbacks.user) != 0;
    m_Callbacks.close(handle, m_Callbacks.user);
    return whole;
  }

  // The length of the rest, for a callback that answers only success: the largest n that reads
  // whole. The checks of the body need it; 0 when it cannot be found.
  std::size_t MeasureRest(void* body) {
    constexpr std::uint32_t kLargest = 0x80000000u;
    std::uint32_t fits = 0;
    std::uint32_t fails = 1;
    while (RestHolds(body, fails)) {
      fits = fails;
      if (fails == kLargest) return 0;  // a callback that never says no
      fails *= 2;
    }
    while (fails - fits > 1) {
      const std::uint32_t middle = fits + (fails - fits) / 2;
      (RestHolds(body, middle) ? fits : fails) = middle;
    }
    // The last probe may have been cut short: read the rest whole once more.
    return fits != 0 && RestHolds(body, fits) ? fits : 0;
  }

  FileCallbacks m_Callbacks;
  const char* m_Name = nullptr;
  bool m_Counts = false;
  intptr_t m_Handle = 0;
  std::FILE* m_File = nullptr;
  std::size_t m_Length = 0;
};

// A body that failed its checks reads as one without frames, so that no call draws from it.
void DisarmBody(std::uint8_t* body, std::size_t size) {
  std::memset(body, 0, std::min<std::size_t>(size, 8));
}

void ConvertLoadedBody(std::uint8_t* body) {
  const std::uint32_t flags = ReadLe32(body);
  const int mode = Lib().format.mode;
  if ((flags & flag::kPixels32) && mode != 2) PackBody32To16(body);
  if ((flags & flag::kPixels16) && mode == 0) WidenBody555(body);
  if (flags & flag::kPalette16) Vyx_Convpal32(body);
  if ((flags & flag::kPalette32) && mode < 2) Vyx_Convpal16(body);
}

void PublishBody(const std::uint8_t* body) {
  const BodyTables t = ReadTables(body);
  const std::uint32_t f = t.flags;
  nbvyx = t.count;
  vyxpal = (f & flag::kPalette32)     ? 3
           : (f & flag::kPalette16)   ? 2
           : (f & flag::kPaletteCode) ? 1
                                      : 0;
  vyxalpha = (f >> 4) & 1;
  vyxcomp = (f >> 5) & 1;
  vyxcol = (f >> 7) & 3;
  vyxombre = (f >> 9) & 1;
  vyxcoord = (f >> 11) & 1;
}

std::int32_t Load(const char* name, void* body, std::span<const Magic> magics) {
  if (!name || !body) {
    SetLastName(name);
    return VYX_ERR_NOT_FOUND;
  }
  SpriteFile file(Lib().files);
  if (!file.Open(name)) {
    SetLastName(name);
    return VYX_ERR_NOT_FOUND;
  }
  char magic[kMagicBytes] = {};
  file.ReadMagic(magic);
  const Magic read(magic, kMagicBytes);
  bool known = false;
  for (const Magic& m : magics) known = known || m == read;
  if (!known) return VYX_ERR_NOT_VYX;

  const std::size_t size = file.ReadRest(body);
  file.Close();
  if (size == 0) {
    SetLastName(name);
    return VYX_ERR_NOT_FOUND;
  }
  auto* bytes = static_cast<std::uint8_t*>(body);
  if (!CheckBody(bytes, size)) {
    DisarmBody(bytes, size);
    return VYX_ERR_NOT_VYX;
  }
  ConvertLoadedBody(bytes);
  PublishBody(bytes);
  return VYX_OK;
}

}  // namespace

}  // namespace vyx

extern "C" {

int32_t Vyx_Load(const char* name, void* body) { return vyx::Load(name, body, vyx::kVyxMagics); }

int32_t Spw_Load(const char* name, void* body) { return vyx::Load(name, body, vyx::kSpwMagics); }

}  // extern "C"
