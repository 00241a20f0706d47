// Start-up, shut-down, file callbacks and messages of the library.
#include <bit>
#include <cstdlib>

#include "platform/system/format_text.h"
#include "vyx/frame_cache.h"
#include "vyx/state.h"
#include "vyx/vyx.h"

namespace vyx {

namespace {

// Modes 0 to 2 are the only ones accepted; a loss above 8 would drop more than a byte channel
// holds, and shifts under 32 keep every shift of a 32-bit pixel defined.
bool UsableFormat(const VyxPixelFormat& f) {
  return f.mode <= 2 && f.red_loss <= 8 && f.green_loss <= 8 && f.blue_loss <= 8 &&
         f.red_shift < 32 && f.green_shift < 32 && f.blue_shift < 32;
}

// Shift and loss of a channel mask from its lowest run of set bits; false for a run longer
// than 8 bits.
bool ChannelOfMask(std::uint32_t mask, std::uint8_t& shift, std::uint8_t& loss) {
  // An empty mask marks an absent channel: a loss of 8 shifts every 8-bit value down to nothing.
  if (mask == 0) {
    shift = 0;
    loss = 8;
    return true;
  }
  // Only the lowest run of set bits counts, and bits above a gap are ignored. For example, mask
  // 0x07E0 gives low 5 and run 6, so shift 5 and loss 2.
  const int low = std::countr_zero(mask);
  const int run = std::countr_one(mask >> low);
  if (run > 8) return false;
  shift = static_cast<std::uint8_t>(low);
  loss = static_cast<std::uint8_t>(8 - run);
  return true;
}

// The format is reset first so that fields the masks do not set, such as unused, are zero.
bool FormatOfMasks(std::uint8_t mode, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                   VyxPixelFormat& f) {
  f = VyxPixelFormat{};
  f.mode = mode;
  return ChannelOfMask(red, f.red_shift, f.red_loss) &&
         ChannelOfMask(green, f.green_shift, f.green_loss) &&
         ChannelOfMask(blue, f.blue_shift, f.blue_loss);
}

// A table is freed only when the library owns it; it is emptied either way, so a second call frees
// nothing.
void FreeTable(LazyTable& lazy) {
  if (lazy.owned) std::free(lazy.table);
  lazy = LazyTable{};
}

// Texts in the Windows-1252 code page; codes 1 to 3 take the last failed name.
constexpr const char* kMessages[] = {
    "Rien a signaler",
    "DLL %s non trouv\xE9 ",
    "Label %s dans DLL non trouv\xE9 ",
    "%s non trouv\xE9 ",
    "Fichier non VYX",
    "Type de sprite non g\xE9r\xE9",
    "Parametres non valides",
    "Erreur allocation m\xE9moire",
    "Mauvaise version de librairie!",
    "MMX non D\xE9tect\xE9",
};

}  // namespace

}  // namespace vyx

extern "C" {

// Each successful load rewrites these to describe the body it read: frame count, palette kind and
// flag bits.
uint32_t nbvyx = 0;
uint8_t vyxpal = 0;
uint8_t vyxalpha = 0;
uint8_t vyxcomp = 0;
uint8_t vyxcol = 0;
uint8_t vyxombre = 0;
uint8_t vyxcoord = 0;

// The format is stored before the tables that derive from it. The frame cache is flushed so
// nothing unpacked earlier stays cached.
int32_t Vyx_Init(int32_t version, const VyxPixelFormat* format, VyxAllocFunction alloc) {
  using namespace vyx;
  if (version != VYX_VERSION) return VYX_ERR_VERSION;
  if (!format || !UsableFormat(*format)) return VYX_ERR_PARAMETERS;
  Library& lib = Lib();
  lib.format = *format;
  lib.format.unused = 0;
  // Darkening tables serve only the 16-bit modes; in mode 2 the drawing code scales pixel bytes
  // directly.
  if (lib.format.mode != 2) FillDarkening(lib.format.mode, lib.darken);
  lib.halvingMask = HalvingMask(lib.format.mode);
  FillLevelProduct(lib.format.mode, lib.levelProduct);
  lib.alloc = alloc;
  FlushFrameCache();
  Codec().Init(LzCodec::kVersion);
  return VYX_OK;
}

// The masks are blue, green and red, in that order. Their total bit count picks the mode: 0xF800,
// 0x07E0 and 0x001F give 16, so mode 0; 0x7C00, 0x03E0 and 0x001F give 15, so mode 1.
int32_t Vyx_InitGDI(int32_t version, const uint32_t masks[3], VyxAllocFunction alloc) {
  if (!masks) return VYX_ERR_PARAMETERS;
  std::uint8_t mode;
  switch (std::popcount(masks[0] | masks[1] | masks[2])) {
    case 16:
      mode = 0;
      break;
    case 15:
      mode = 1;
      break;
    case 24:
    case 32:
      mode = 2;
      break;
    default:
      return VYX_ERR_PARAMETERS;
  }
  VyxPixelFormat format;
  if (!vyx::FormatOfMasks(mode, masks[2], masks[1], masks[0], format)) return VYX_ERR_PARAMETERS;
  return Vyx_Init(version, &format, alloc);
}

int32_t Vyx_InitDX(int32_t version, const VyxDDPixelFormat* pf, VyxAllocFunction alloc) {
  if (!pf || pf->flags != VYX_DDPF_RGB) return VYX_ERR_PARAMETERS;
  std::uint8_t mode = 2;
  // At 16 bits or fewer, a mask reaching bit 15 means 5:6:5 (mode 0), otherwise 5:5:5 (mode 1).
  if (pf->rgb_bit_count <= 16) {
    mode = ((pf->red_mask | pf->green_mask | pf->blue_mask) & 0x8000) ? 0 : 1;
  }
  VyxPixelFormat format;
  if (!vyx::FormatOfMasks(mode, pf->red_mask, pf->green_mask, pf->blue_mask, format)) {
    return VYX_ERR_PARAMETERS;
  }
  return Vyx_Init(version, &format, alloc);
}

// Tables are freed here only when no client allocator was given. Clearing the callbacks sends
// later loads back to the runtime file library.
void Vyx_Release(void) {
  using namespace vyx;
  Library& lib = Lib();
  if (!lib.alloc) {
    FreeTable(lib.lighting);
    FreeTable(lib.shadow);
    lib.lightenInUse = nullptr;
  }
  lib.files = FileCallbacks{};
  FlushFrameCache();
  Codec().Release();
}

int32_t Vyx_FileFonction(VyxOpenCallback open, VyxReadCallback read, VyxCloseCallback close,
                         void* user) {
  // All three callbacks are needed, since an open file is read and then closed through them.
  if (!open || !read || !close) return VYX_ERR_PARAMETERS;
  vyx::Lib().files = vyx::FileCallbacks{open, read, close, user};
  return VYX_OK;
}

void Spw_FlushComp(void) { vyx::FlushFrameCache(); }

void Vyx_GetErrorString(int32_t code, char* buffer) {
  // Codes 0 to 9 index the ten messages; any other code leaves the buffer untouched.
  if (!buffer || code < 0 || code > 9) return;
  // The name is at most 255 characters, so the longest message fits the documented bound.
  FormatTextInto(buffer, VYX_ERROR_STRING_MAX, vyx::kMessages[code], vyx::Lib().lastName);
}

}  // extern "C"
