// The player's picture stage: pixel types and buffers, decoding "XV" and "JP" chunks, the alpha
// plane and enlargement, and the memory and surface outputs.
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "framework/directdraw_surface.h"
#include "framework/pixel_format.h"
#include "media/hnm/hnm_player.h"

// Returns kHnmOpenRefused before a movie is open and kHnmInvalidArgument for a type outside the
// layout table. Otherwise it copies that type's layout, reallocates every buffer for the new pixel
// size and refreshes the blend tables. It then returns m_Error as it stands, not a fresh kHnmOk.
std::int32_t CHnmPlayer::SetPixelFormat(std::int32_t pixelType) {
  if (!m_Open) return kHnmOpenRefused;
  // Only types from kPixelNone to kPixel565 are used as an index into kPixelLayouts below.
  if (pixelType < hnm::kPixelNone || pixelType > hnm::kPixel565) {
    m_Error = kHnmInvalidArgument;
    return m_Error;
  }
  m_Layout = hnm::kPixelLayouts[std::size_t(pixelType)];
  m_BytesPerPixel = m_Layout.m_BytesPerPixel;
  // With no enlargement the output is the movie's own size; with a scale, m_OutputWidth and
  // m_OutputHeight are left as they are.
  if (m_Scale == 0) {
    m_OutputWidth = m_Width;
    m_OutputHeight = m_Height;
  }
  // A failed allocation frees all four buffers, so no partly resized set is left behind.
  if (AllocateBuffers() != kHnmOk) {
    FreeBuffers();
    m_Error = kHnmOutOfMemory;
    return m_Error;
  }
  EnsureBlendTables();
  return m_Error;
}

// Every buffer holds width × height pixels at the current pixel size. For example, 640×480 at 2
// bytes gives 614400 bytes each, and 921600 bytes of 24-bit JPEG rows. With 0 bytes per pixel
// every buffer is empty. Returns kHnmOutOfMemory on std::bad_alloc, leaving earlier buffers at
// whatever size they reached.
std::int32_t CHnmPlayer::AllocateBuffers() {
  const std::size_t pixels = std::size_t(m_Width) * std::size_t(m_Height);
  const std::size_t bytes = pixels * std::size_t(m_BytesPerPixel);
  try {
    // assign zeroes the whole work copy even when its size does not change; the resizes below keep
    // earlier bytes.
    m_WorkCopy.assign(bytes, 0);
    m_FrameBuffer.resize(bytes);
    m_EnlargeSource.resize(bytes);
    // "JP" pictures come out as 24-bit rows, converted to the pixel type afterwards.
    m_JpegRows.resize(m_BytesPerPixel != 0 ? pixels * 3 : 0);
  } catch (const std::bad_alloc&) {
    return kHnmOutOfMemory;
  }
  return kHnmOk;
}

// Assigning a fresh empty vector gives the storage back, which clear() would keep.
void CHnmPlayer::FreeBuffers() {
  m_WorkCopy = {};
  m_FrameBuffer = {};
  m_EnlargeSource = {};
  m_JpegRows = {};
}

// The user value is passed back on every hook call. A null hook turns blending off, because
// OutputPicture looks for the AL chunk only while a hook is set.
void CHnmPlayer::SetAlphaHook(HnmAlphaHook hook, std::intptr_t user) {
  m_AlphaHook = hook;
  m_UserValue = user;
  EnsureBlendTables();
}

// Tables exist only for 2-byte pixels with a hook set. They are allocated once and rebuilt for the
// layout's green width on every call, so a later change of pixel type is picked up.
void CHnmPlayer::EnsureBlendTables() {
  if (m_AlphaHook == nullptr || m_BytesPerPixel != 2) return;
  if (!m_BlendTables) m_BlendTables = std::make_unique<hnm::BlendTables>();
  hnm::BuildBlendTables(m_BlendTables.get(), m_Layout.m_GreenBits);
}

std::int32_t CHnmPlayer::SetUpOutput(void* target, std::int32_t outputMode) {
  switch (outputMode) {
    // The pixel type comes from the width of the surface's green mask. The surface's bits per
    // pixel must also equal the layout's bytes × 8; for example, a 2-byte layout needs a 16-bit
    // surface.
    case kHnmOutputSurface: {
      auto* surface = static_cast<CDirectDrawSurface*>(target);
      if (surface == nullptr) return kHnmInvalidArgument;
      const std::int32_t type =
          hnm::PixelTypeOfGreenBits(GetMaskBitCount(surface->m_Format.m_GreenMask));
      // type <= kPixelNone rejects a green mask that no layout matches.
      if (type <= hnm::kPixelNone || std::int32_t(surface->m_Format.m_BitsPerPixel) !=
                                         hnm::kPixelLayouts[type].m_BytesPerPixel * 8) {
        return kHnmInvalidArgument;
      }
      const std::int32_t error = SetPixelFormat(type);
      if (error != kHnmOk) return error;
      m_Surface = surface;
      break;
    }
    // A null pointer is accepted here. The enlarge and blend paths of OutputToMemory then skip
    // every frame.
    case kHnmOutputMemory:
      m_Target = static_cast<std::uint8_t*>(target);
      break;
    case kHnmOutputWindow: {
      // This mode uses m_Window, not `target`. CreateWindowBitmap chooses the pixel type and
      // points m_Target at the bitmap's pixels.
      const std::int32_t error = CreateWindowBitmap(m_Window);
      if (error != kHnmOk) return error;
      break;
    }
    default:
      return kHnmInvalidArgument;
  }
  // The enlargers read 640-pixel rows and write at most 600 or 768 rows.
  if (m_Scale != 0 && (m_BytesPerPixel == 0 || !hnm::CanEnlarge(m_Width, m_Height, m_Scale))) {
    return kHnmInvalidArgument;
  }
  return kHnmOk;
}

// A frame with neither an XV nor a JP chunk reports kHnmNoPicture and leaves the output untouched.
// The AL chunk is looked up only with a hook and a real pixel type; an empty span means no
// blending. Each output mode other than surface writes through OutputToMemory.
std::int32_t CHnmPlayer::OutputPicture(const HnmFrameSlot& slot) {
  const std::span<const std::uint8_t> chunks = slot.Chunks();
  if (!hnm::HasChunk(chunks, hnm::kTagXv, 0) && !hnm::HasChunk(chunks, hnm::kTagJp, 0)) {
    return kHnmNoPicture;
  }
  std::span<const std::uint8_t> alpha;
  if (m_AlphaHook != nullptr && m_BytesPerPixel != 0) {
    alpha = hnm::FindChunk(chunks, hnm::kTagAl, 0);
  }
  if (m_OutputMode == kHnmOutputSurface) {
    OutputToSurface(chunks, alpha);
  } else {
    OutputToMemory(chunks, alpha);
  }
  return kHnmOk;
}

// An XV chunk wins when both are present. With neither, the empty JP span makes DecodeJpeg return
// false.
bool CHnmPlayer::DecodePicture(std::span<const std::uint8_t> chunks, std::uint8_t* target) {
  const std::span<const std::uint8_t> mpeg4 = hnm::FindChunk(chunks, hnm::kTagXv, 0);
  if (mpeg4.data() != nullptr) return DecodeMpeg4(mpeg4, target);
  return DecodeJpeg(hnm::FindChunk(chunks, hnm::kTagJp, 0), target);
}

// With a pixel type, the decoder writes packed rows into `target` with a stride of width × bytes
// (640 × 2 = 1280). With none, no plane is supplied. m_DecoderImage keeps the image record after
// every attempt, even a failed one, and CHnmMovie::Draw reads it to find the decoder's planes.
bool CHnmPlayer::DecodeMpeg4(std::span<const std::uint8_t> payload, std::uint8_t* target) {
  if (!m_Mpeg4Ready) return false;
  platform::Mpeg4Image image;
  image.m_ColorSpace = m_Layout.m_ColorSpace;
  if (m_BytesPerPixel != 0) {
    if (target == nullptr) return false;
    image.m_Planes[0] = target;
    image.m_Strides[0] = m_Width * m_BytesPerPixel;
  }
  // The payload lies inside a slot, whose padding keeps the decoder's read-ahead readable.
  const bool decoded = m_Mpeg4.Decode(payload.data(), payload.size(), m_Width, m_Height, &image);
  m_DecoderImage = image;
  return decoded;
}

// Works in two passes: the header pass gives the picture's size, which must equal the movie's, and
// only then is the whole image read. Without a pixel type, packed 24-bit rows go straight into
// `target`. Otherwise they go into m_JpegRows and are converted to the layout's type. m_JpegRgb
// picks the channel order.
bool CHnmPlayer::DecodeJpeg(std::span<const std::uint8_t> payload, std::uint8_t* target) {
  if (!m_JpegReady || payload.empty() || target == nullptr) return false;
  m_Jpeg.m_JpegData = payload.data();
  m_Jpeg.m_JpegSize = payload.size();
  if (platform::JpegRead(m_Jpeg, platform::JpegReadMode::kParameters) != platform::kJpegOk) {
    return false;
  }
  // A picture of another size would not fit the rows it is written to.
  if (std::int64_t{m_Jpeg.m_JpegWidth} != m_Width ||
      std::int64_t{m_Jpeg.m_JpegHeight} != m_Height) {
    return false;
  }
  m_Jpeg.m_DibWidth = m_Jpeg.m_JpegWidth;
  m_Jpeg.m_DibHeight = m_Jpeg.m_JpegHeight;
  // No row padding, so each row is exactly width × 3 bytes and the whole picture fills m_JpegRows.
  m_Jpeg.m_DibPadBytes = 0;
  m_Jpeg.m_DibChannels = 3;
  m_Jpeg.m_DibColor = m_JpegRgb ? platform::JpegColor::kRgb : platform::JpegColor::kBgr;
  const bool direct = m_BytesPerPixel == 0;
  m_Jpeg.m_DibPixels = direct ? target : m_JpegRows.data();
  if (platform::JpegRead(m_Jpeg, platform::JpegReadMode::kWholeImage) != platform::kJpegOk) {
    return false;
  }
  if (!direct) {
    // The conversion's pixel type is recovered from the layout's green width.
    hnm::ConvertFrom24(m_JpegRows.data(), std::size_t(m_Width) * std::size_t(m_Height), target,
                       hnm::PixelTypeOfGreenBits(m_Layout.m_GreenBits));
  }
  return true;
}

// Phase 0 asks the hook to fill the work copy as background before blending; phase 1 hands it the
// finished output.
void CHnmPlayer::CallAlphaHook(std::uint8_t* buffer, std::int32_t phase, std::int32_t pitch) {
  // The buffer is the player's; a pitch the hook leaves is not used, so its rows stay in bounds.
  std::int32_t hookPitch = pitch;
  m_AlphaHook(buffer, phase, &hookPitch, m_UserValue);
}

// Three paths. With enlargement, the picture is decoded into m_EnlargeSource, optionally blended
// over the hook's background in m_WorkCopy, and then enlarged into m_Target with a pitch of
// m_OutputWidth. With blending only, the hook's background is copied to m_Target and the picture
// in m_FrameBuffer is blended onto it. Otherwise the decoder writes straight into m_Target.
void CHnmPlayer::OutputToMemory(std::span<const std::uint8_t> chunks,
                                std::span<const std::uint8_t> alpha) {
  const bool enlarge = m_Scale != 0 && m_BytesPerPixel != 0;
  const bool blend = alpha.data() != nullptr;
  const hnm::BlendTarget work{m_WorkCopy.data(), m_Width, m_Width, m_Height};
  if (enlarge) {
    // A null target or a failed decode leaves this frame out, and the hook is not called.
    if (m_Target == nullptr || !DecodePicture(chunks, m_EnlargeSource.data())) return;
    const std::uint8_t* from = m_EnlargeSource.data();
    if (blend) {
      // The background is the hook's buffer; the fresh picture is blended over it.
      CallAlphaHook(m_WorkCopy.data(), 0, m_Width);
      hnm::BlendAlpha(m_EnlargeSource.data(), m_Width, m_Height, work, m_BytesPerPixel, alpha,
                      m_BlendTables.get());
      from = m_WorkCopy.data();
    }
    hnm::EnlargerFor(m_Layout.m_GreenBits, m_Scale)(from, m_Target, std::uint32_t(m_Height),
                                                    m_OutputWidth);
    if (blend) CallAlphaHook(m_Target, 1, m_OutputWidth);
  } else if (blend) {
    if (m_Target == nullptr || !DecodePicture(chunks, m_FrameBuffer.data())) return;
    const hnm::BlendTarget output{m_Target, m_Width, m_Width, m_Height};
    CallAlphaHook(m_WorkCopy.data(), 0, m_Width);
    hnm::CopyRows(m_WorkCopy.data(), m_Width * m_BytesPerPixel, m_Width, m_Height, output,
                  m_BytesPerPixel);
    hnm::BlendAlpha(m_FrameBuffer.data(), m_Width, m_Height, output, m_BytesPerPixel, alpha,
                    m_BlendTables.get());
    CallAlphaHook(m_Target, 1, m_Width);
  } else {
    // The decode result is not checked, and neither hook phase is called on this path.
    DecodePicture(chunks, m_Target);
  }
}

// The picture is decoded into the player's own buffers before the surface is locked. The surface
// is written under a lock that is released when the try block ends, including on the early return.
// Any std::exception from locking or drawing leaves the surface as it was.
void CHnmPlayer::OutputToSurface(std::span<const std::uint8_t> chunks,
                                 std::span<const std::uint8_t> alpha) {
  CDirectDrawSurface& surface = *m_Surface;
  const bool enlarge = m_Scale != 0;
  const bool blend = alpha.data() != nullptr;
  std::vector<std::uint8_t>& decoded = enlarge ? m_EnlargeSource : m_FrameBuffer;
  if (!DecodePicture(chunks, decoded.data())) return;
  // Without blending, m_WorkCopy is replaced by a copy of the decoded picture.
  if (enlarge && !blend) m_WorkCopy = decoded;

  try {
    CPixelBufferLock lock(surface, PixelBufferFlag::kLockedDestination);
    // A surface whose format changed since Play gets nothing.
    if (std::int32_t(surface.BytesPerPixel()) != m_BytesPerPixel) return;
    const hnm::BlendTarget area{surface.m_Pixels, surface.m_Pitch, std::int32_t(surface.m_Width),
                                std::int32_t(surface.m_Height)};
    if (enlarge) {
      const std::uint8_t* from = decoded.data();
      if (blend) {
        CallAlphaHook(m_WorkCopy.data(), 0, m_Width);
        hnm::BlendAlpha(decoded.data(), m_Width, m_Height,
                        hnm::BlendTarget{m_WorkCopy.data(), m_Width, m_Width, m_Height},
                        m_BytesPerPixel, alpha, m_BlendTables.get());
        from = m_WorkCopy.data();
      }
      // A surface smaller than the enlarged output gets no picture, yet phase 1 of the hook still
      // runs on it.
      if (area.m_Width >= m_OutputWidth && area.m_Height >= m_OutputHeight) {
        hnm::EnlargerFor(m_Layout.m_GreenBits, m_Scale)(from, surface.m_Pixels,
                                                        std::uint32_t(m_Height), surface.m_Pitch);
      }
      if (blend) CallAlphaHook(surface.m_Pixels, 1, surface.m_Pitch);
    } else if (blend) {
      CallAlphaHook(m_WorkCopy.data(), 0, m_Width);
      hnm::CopyRows(m_WorkCopy.data(), m_Width * m_BytesPerPixel, m_Width, m_Height, area,
                    m_BytesPerPixel);
      hnm::BlendAlpha(decoded.data(), m_Width, m_Height, area, m_BytesPerPixel, alpha,
                      m_BlendTables.get());
      CallAlphaHook(surface.m_Pixels, 1, surface.m_Pitch);
    } else {
      // Plain copy, placed at m_OutputX and m_OutputY and clipped to the whole surface.
      m_CopyRecord.m_Source = decoded.data();
      m_CopyRecord.m_DestinationPitch = surface.m_Pitch;
      m_CopyRecord.m_ClipLeft = m_CopyRecord.m_ClipTop = 0;
      m_CopyRecord.m_ClipRight = std::int32_t(surface.m_Width);
      m_CopyRecord.m_ClipBottom = std::int32_t(surface.m_Height);
      hnm::CopyClipped(m_CopyRecord, m_OutputX, m_OutputY, surface.m_Pixels, m_BytesPerPixel);
    }
  } catch (const std::exception&) {
    // A surface that cannot be locked keeps its previous picture.
  }
}
