// The three screen transitions over the software cross-fade kernels.
#include "ui/transition.h"

#include <cmath>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "framework/directdraw_window.h"
#include "framework/exceptions.h"
#include "framework/pixel_format.h"
#include "framework/pixel_kernels.h"
#include "framework/program_clock.h"
#include "script/script_manager.h"

namespace {

using BlendKernel = void (*)(const void*, void*, std::uint32_t, std::uint32_t, std::uint32_t,
                             std::int32_t);

// The kernel by the length of the screen's green run.
BlendKernel KernelFor(int greenBits) {
  // The count of set bits in the screen's green mask picks the kernel: 5 for 555, 6 for 565, 8 for
  // 32 bits. Any other depth gives no kernel, so Blend fails on every path.
  switch (greenBits) {
    case 5:
      return CrossFade555;
    case 6:
      return CrossFade565;
    case 8:
      return CrossFade32;
    default:
      return nullptr;
  }
}

// A failed blit leaves that frame's picture as it was; the transition goes on and ends on time.
void CopyPicture(CDirectDrawSurface& destination, CDirectDrawSurface& source) {
  try {
    // DDBLT_WAIT makes the blit wait for the blitter instead of failing while it is busy.
    CDirectDrawSurface::Blit(destination, source, platform::DDBLT_WAIT);
  } catch (const Morwen::CException&) {
  }
}

}  // namespace

CFadeTransition::CFadeTransition() {
  // Without an installed engine both pictures stay empty and every blend fails.
  MakePicture(m_OldPicture);
  MakePicture(m_WorkPicture);
}

CFadeTransition::~CFadeTransition() {
  m_WorkPicture.Destroy();
  m_OldPicture.Destroy();
}

void CFadeTransition::MakePicture(CDirectDrawSurface& picture) {
  const CEngineInterface* engine = InstalledEngine();
  if (engine == nullptr) return;
  try {
    picture.Initialize(engine->Display().m_ScreenWidth, engine->Display().m_ScreenHeight,
                       engine->Display().m_ScreenFormat, SurfaceFlag::kSystemMemory);
  } catch (const Morwen::CException&) {
    picture.Destroy();  // without pictures nothing is blended
  }
}

void CFadeTransition::Start() {
  // -1 makes the first Update take its time as the start.
  m_StartTime = -1;
  CopyPicture(m_OldPicture, BackBuffer);
  // The transition stays inactive until that first Update, so a Draw before it changes nothing.
  SetActive(false);
  m_Finished = false;
}

void CFadeTransition::Finish() {
  if (m_Finished) return;
  m_Progress = 1.0f;
  m_Finished = true;
}

bool CFadeTransition::Update(std::int32_t now) {
  if (m_StartTime == -1) {
    SetActive(true);
    m_StartTime = now;
  }
  if (!m_Active) {
    // Inactive, progress stays at 0 and the transition never reaches its end.
    m_Progress = 0.0f;
  } else if (m_Duration <= 0) {
    m_Progress = 2.0f;  // nothing to divide by: past the end at once
  } else {
    // For example, 250 ms into a 1000 ms transition gives 0.25.
    m_Progress = static_cast<float>(ElapsedMs(now, m_StartTime)) / static_cast<float>(m_Duration);
  }
  return m_Active;
}

void CFadeTransition::SetParams(const std::int32_t* params) {
  if (params != nullptr) m_Duration = params[0];
}

void CFadeTransition::ReleaseDisplay() {
  m_WorkPicture.Destroy();
  m_OldPicture.Destroy();
}

void CFadeTransition::RestoreDisplay() {
  MakePicture(m_OldPicture);
  MakePicture(m_WorkPicture);
}

void CFadeTransition::TakeNewPicture() { CopyPicture(m_WorkPicture, BackBuffer); }

bool CFadeTransition::CheckDone() {
  // Exactly 1.0 is not done; NaN counts as done. Finish pulls progress back to 1, so FadeFactor
  // stays within 0 to 255 for the frame that ends.
  const bool done = m_Progress > 1.0f || m_Progress < 0.0f || std::isnan(m_Progress);
  if (done && !m_Finished) Finish();
  return done;
}

std::uint32_t CFadeTransition::FadeFactor() const {
  // Progress 0.25 gives trunc(63.75) = 63 and a factor of 192; progress 1 gives 0.
  return 255u - static_cast<std::uint32_t>(std::trunc(255.0f * m_Progress));
}

bool CFadeTransition::Blend(CDirectDrawSurface& source, CDirectDrawSurface& destination,
                            std::uint32_t factor) {
  const CEngineInterface* engine = InstalledEngine();
  if (engine == nullptr) return false;
  const BlendKernel kernel =
      KernelFor(GetMaskBitCount(engine->Display().m_ScreenFormat.m_GreenMask));
  if (kernel == nullptr) return false;
  bool matching = false;
  try {
    constexpr std::uint32_t kBoth =
        PixelBufferFlag::kLockedSource | PixelBufferFlag::kLockedDestination;
    // Both pictures stay locked for the kernel call, and the locks are released in the reverse
    // order of taking them.
    CPixelBufferLock sourceLock(source, kBoth);
    CPixelBufferLock destinationLock(destination, kBoth);
    // The kernels walk both pictures with one pitch and one pixel size.
    matching = source.m_Pixels != nullptr && destination.m_Pixels != nullptr &&
               source.m_Width == destination.m_Width && source.m_Height == destination.m_Height &&
               source.m_Pitch == destination.m_Pitch &&
               source.m_Format.m_BitsPerPixel == destination.m_Format.m_BitsPerPixel;
    if (matching) {
      kernel(source.m_Pixels, destination.m_Pixels, factor, source.m_Width, source.m_Height,
             source.m_Pitch);
    }
    destinationLock.Release();
    sourceLock.Release();
  } catch (const Morwen::CException&) {
    // A picture that cannot be locked blends nothing this frame.
    return false;
  }
  // False when the pictures differ in size, pitch or depth; Draw then blends through the work
  // picture.
  return matching;
}

bool CFadeTransition::Draw() {
  const bool done = CheckDone();
  if (m_Active) {
    // For the plain fade the back buffer already holds the new frame, so this does nothing; the
    // fade to black clears the back buffer here.
    TakeNewPictureOnScreen();
    if (!Blend(m_OldPicture, BackBuffer, FadeFactor())) {
      // Fallback: copy the new frame into the work picture, blend the old one into it, and copy
      // the result back to the screen.
      TakeNewPicture();
      Blend(m_OldPicture, m_WorkPicture, FadeFactor());
      CopyPicture(BackBuffer, m_WorkPicture);
    }
  }
  return done;
}

CCrossFadeTransition::CCrossFadeTransition() {
  MakePicture(m_SavedOldPicture);
  // Counts stills taken since Start; only the first frame after Start takes one.
  m_NewPictureCount = 0;
}

CCrossFadeTransition::~CCrossFadeTransition() { m_SavedOldPicture.Destroy(); }

void CCrossFadeTransition::Start() {
  m_StartTime = -1;
  TakeOldPicture();
  m_NewPictureCount = 0;
  SetActive(false);
  m_Finished = false;
  // Unlike the base Start, progress also goes back to 0.
  m_Progress = 0.0f;
}

void CCrossFadeTransition::TakeOldPicture() {
  CopyPicture(m_OldPicture, BackBuffer);
  CopyPicture(m_SavedOldPicture, BackBuffer);
}

bool CCrossFadeTransition::Draw() {
  const bool done = CheckDone();
  if (m_Active) {
    if (m_NewPictureCount == 0) {
      // The still of the first new frame is taken once and reused for every frame after it.
      TakeNewPicture();
      ++m_NewPictureCount;
    }
    // The old picture stays untouched when the blend goes straight onto the screen.
    CopyPicture(BackBuffer, m_OldPicture);
    // Here the source is the new still, so its weight is 255 minus the old picture's: at progress
    // 0.25 it is 63.
    if (!Blend(m_WorkPicture, BackBuffer, 255u - FadeFactor())) {
      // The fallback blends into the old picture itself, shows it, then restores it from the saved
      // copy for the next frame.
      Blend(m_WorkPicture, m_OldPicture, 255u - FadeFactor());
      CopyPicture(BackBuffer, m_OldPicture);
      CopyPicture(m_OldPicture, m_SavedOldPicture);
    }
  }
  return done;
}

void CCrossFadeTransition::ReleaseDisplay() {
  CFadeTransition::ReleaseDisplay();
  m_SavedOldPicture.Destroy();
}

void CCrossFadeTransition::RestoreDisplay() {
  CFadeTransition::RestoreDisplay();
  MakePicture(m_SavedOldPicture);
}

void CBlackFadeTransition::SetParams(const std::int32_t* params) {
  CFadeTransition::SetParams(params);
  // The base reads entry 0; entry 1 names the script, and -1 means none.
  if (params != nullptr) m_ScriptId = params[1];
}

void CBlackFadeTransition::TakeNewPicture() {
  try {
    m_WorkPicture.Clear(0);
  } catch (const Morwen::CException&) {
  }
}

void CBlackFadeTransition::TakeNewPictureOnScreen() {
  try {
    BackBuffer.Clear(0);
  } catch (const Morwen::CException&) {
  }
}

bool CBlackFadeTransition::Draw() {
  const bool done = CFadeTransition::Draw();
  // The event is posted on every Draw made while progress is at or past 1, not just the first one.
  if (m_Progress >= 1.0f && m_ScriptId != -1) {
    CEngineInterface* engine = InstalledEngine();
    if (engine != nullptr) engine->Scripts().PostActionNotify(m_ScriptId, kItemName, kEvent, 0, 0);
  }
  return done;
}
