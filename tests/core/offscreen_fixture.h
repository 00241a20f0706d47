#pragma once
// The core run on SDL's offscreen display: the driver chosen before anything starts SDL, and the
// framework's process-wide state put back between tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "framework/input.h"
#include "framework/log.h"
#include "framework/task.h"
#include "platform/display/window_system.h"
#include "support/temp_dir.h"

namespace offscreen {

// What the caller chose is kept. The offscreen driver presents through SDL's software renderer
// here, so it is kept from loading the system's EGL, which leaks inside itself.
inline const bool kVideoDriverChosen = [] {
  return setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0 &&
         setenv("SDL_VIDEO_EGL_DRIVER", "none", 0) == 0;
}();

inline void ResetFramework() {
  ResetDisplayWindow();
  ResetDirectXLayer();
  ResetInputState();
  ResetScheduler();
  platform::ResetMessageQueue();
  ResetLog();
}

class OffscreenTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kVideoDriverChosen);
    ResetFramework();
  }
  void TearDown() override {
    CCore::SetInstance(nullptr);
    ResetFramework();
  }
  testsupport::TempDir m_Dir;
};

}  // namespace offscreen
