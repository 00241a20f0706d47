#include "support/demo_frames.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include "support/temp_dir.h"

namespace testsupport {

void CopyDemo(const std::filesystem::path& demo, const std::filesystem::path& to) {
  for (const char* folder : {"data", "game"}) {
    std::filesystem::copy(demo / folder, to / folder, std::filesystem::copy_options::recursive);
  }
}

void SetDemoOption(const std::filesystem::path& to, const std::string& key,
                   const std::string& value) {
  const std::filesystem::path config = to / "game/config.ini";
  std::string options = ReadFile(config);
  const std::size_t at = options.find("\n" + key + "=");
  ASSERT_NE(at, std::string::npos) << key << " is not in\n" << options;
  const std::size_t from = at + key.size() + 2;
  options.replace(from, options.find('\n', from) - from, value);
  std::ofstream(config, std::ios::binary | std::ios::trunc) << options;
}

namespace {

constexpr int kWidth = 800;
constexpr int kTolerance = 12;

struct ColourCheck {
  const char* what;
  int left, top, right, bottom;  // pixels, right and bottom excluded
  std::uint32_t colour;          // 0xRRGGBB
  int least;                     // more pixels than this; -1: none at all
};

// The list's background from (102, 95), 320 x 350, fifteen lines of 19 rows from row 114: black
// ones and the selected third one in white. The scroll bar left of it at (80, 95). The slider's
// knob is 36 x 24 pixels, at the full volume's end of its track. The card text from (576, 95),
// light on the page's dark field.
constexpr std::array kPanel = {
    ColourCheck{"list background", 300, 380, 400, 420, 0x607090, 3000},
    ColourCheck{"list lines", 132, 114, 345, 200, 0x000000, 100},
    ColourCheck{"selected line", 132, 152, 345, 171, 0xFFFFFF, 30},
    ColourCheck{"lines above the selection", 132, 114, 345, 152, 0xFFFFFF, -1},
    ColourCheck{"scroll bar's up button", 80, 95, 102, 117, 0x96703C, 40},
    ColourCheck{"scroll bar's thumb", 80, 117, 102, 157, 0xD2AA50, 300},
    ColourCheck{"scroll bar's down button", 80, 423, 102, 445, 0x96703C, 40},
    ColourCheck{"slider's track", 510, 100, 522, 440, 0x463824, 2000},
    ColourCheck{"slider's knob", 496, 95, 542, 475, 0xC83C28, 500},
    ColourCheck{"card text", 576, 95, 784, 335, 0xEBE1C8, 100},
    ColourCheck{"card text's link", 576, 95, 784, 335, 0xFAB446, 20},
    // The page's own dark field shows round and between the parts: no picture under them.
    ColourCheck{"field between the list and the slider", 430, 100, 490, 440, 0x283C6E, 3000},
    ColourCheck{"field under the panel", 0, 480, 800, 600, 0x283C6E, 40000},
};

bool Near(std::uint32_t a, std::uint32_t b, int shift) {
  return std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) < kTolerance;
}

int CountNear(const std::vector<std::uint32_t>& pixels, const ColourCheck& check) {
  int found = 0;
  for (int y = check.top; y < check.bottom; ++y) {
    for (int x = check.left; x < check.right; ++x) {
      const std::uint32_t pixel = pixels[std::size_t(y) * kWidth + std::size_t(x)];
      found += Near(pixel, check.colour, 16) && Near(pixel, check.colour, 8) &&
               Near(pixel, check.colour, 0);
    }
  }
  return found;
}

}  // namespace

void ExpectMainPagePanel(const std::vector<std::uint32_t>& pixels) {
  ASSERT_EQ(pixels.size(), std::size_t(kWidth) * 600);
  for (const ColourCheck& check : kPanel) {
    const int found = CountNear(pixels, check);
    if (check.least < 0) {
      EXPECT_EQ(found, 0) << check.what;
    } else {
      EXPECT_GT(found, check.least) << check.what;
    }
  }
}

}  // namespace testsupport
