#pragma once
// Shared fixtures of the sprite library's tests: screen formats, sprite files served from memory
// through the file callbacks, and drawing targets with a sentinel border.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/vyx_builder.h"
#include "vyx/vyx.h"

namespace vyxtest {

inline VyxPixelFormat Format(int mode) {
  switch (mode) {
    case 0:
      return VyxPixelFormat{0, 11, 3, 5, 2, 0, 3, 0};
    case 1:
      return VyxPixelFormat{1, 10, 3, 5, 3, 0, 3, 0};
    default:
      return VyxPixelFormat{2, 16, 0, 8, 0, 0, 0, 0};
  }
}

inline void InitMode(int mode) {
  const VyxPixelFormat format = Format(mode);
  ASSERT_EQ(Vyx_Init(VYX_VERSION, &format, nullptr), VYX_OK);
}

// Sprite files kept in memory and read through the library's file callbacks.
class MemoryFiles {
 public:
  void Add(const std::string& name, std::string data) { m_Files[name] = std::move(data); }

  // Makes the library read through this object.
  void Install() { ASSERT_EQ(Vyx_FileFonction(&Open, &Read, &Close, this), VYX_OK); }

  int opens = 0;
  int closes = 0;
  // Reads answer 1 when the block was read whole, 0 otherwise, instead of the bytes read.
  bool successOnly = false;

 private:
  struct OpenFile {
    const std::string* data;
    std::size_t position;
  };

  static intptr_t Open(const char* name, void* user) {
    auto* self = static_cast<MemoryFiles*>(user);
    const auto it = self->m_Files.find(name);
    if (it == self->m_Files.end()) return 0;
    ++self->opens;
    self->m_Open.push_back(OpenFile{&it->second, 0});
    return static_cast<intptr_t>(self->m_Open.size());
  }
  static uint32_t Read(intptr_t handle, void* buffer, uint32_t count, void* user) {
    OpenFile& file =
        static_cast<MemoryFiles*>(user)->m_Open.at(static_cast<std::size_t>(handle - 1));
    const std::size_t left = file.data->size() - file.position;
    const std::size_t n = count == 0 ? left : std::min<std::size_t>(count, left);
    std::memcpy(buffer, file.data->data() + file.position, n);
    file.position += n;
    if (static_cast<MemoryFiles*>(user)->successOnly) return n != 0 && (count == 0 || n == count);
    return static_cast<uint32_t>(n);
  }
  static int32_t Close(intptr_t, void* user) {
    ++static_cast<MemoryFiles*>(user)->closes;
    return 1;
  }

  std::map<std::string, std::string> m_Files;
  std::vector<OpenFile> m_Open;
};

// A body buffer of exactly the file's length minus its magic, so that any read past it is seen.
inline std::vector<std::uint8_t> BodyBuffer(const std::string& file) {
  return std::vector<std::uint8_t>(file.size() > 8 ? file.size() - 8 : 1, 0);
}

// The files that the tests' loads read through the callbacks; lives as long as the process.
inline MemoryFiles& Files() {
  static MemoryFiles files;
  return files;
}

// Loads a file through memory callbacks; answers the library's result.
inline int32_t LoadFile(const std::string& file, std::vector<std::uint8_t>& body, bool spw) {
  Files().Add("sprite", file);
  Files().Install();
  body = BodyBuffer(file);
  return spw ? Spw_Load("sprite", body.data()) : Vyx_Load("sprite", body.data());
}

// A loaded body, or a failed test.
inline std::vector<std::uint8_t> Loaded(const CVyxBodyPlan& plan) {
  const bool spw = (plan.flags & vyx::flag::kGrouped) != 0;
  std::vector<std::uint8_t> body;
  EXPECT_EQ(LoadFile(BuildVyxFile(spw ? "SPWZELK " : "VYXZELK ", plan), body, spw), VYX_OK);
  return body;
}

// An allocation function for Vyx_Init: hands out blocks of a fixed arena (never reused: the
// library may keep them), or nothing while told to fail; counts its calls.
struct Arena {
  static inline bool fail = false;
  static inline int calls = 0;
  static void* Allocate(uint32_t size) {
    static std::vector<std::uint8_t> blocks(1 << 20);
    static std::size_t used = 0;
    ++calls;
    if (fail || size > blocks.size() - used) return nullptr;
    void* block = blocks.data() + used;
    used += size;
    return block;
  }
};

// A target of width x height pixels inside a buffer with a border of sentinel pixels.
template <class Pixel>
class Canvas {
 public:
  static constexpr int kBorder = 4;
  static constexpr Pixel kSentinel = static_cast<Pixel>(0xA5A5A5A5u);

  Canvas(int width, int height, Pixel fill)
      : m_Width(width),
        m_Height(height),
        m_Pixels((width + 2 * kBorder) * (height + 2 * kBorder), kSentinel) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) At(x, y) = fill;
    }
  }

  // The whole canvas as the clip rectangle, or a part of it.
  VyxTarget Target() { return Target(0, 0, m_Width, m_Height); }
  VyxTarget Target(int left, int top, int right, int bottom) {
    return VyxTarget{&At(0, 0), Pitch(), top, bottom, left, right};
  }

  // The whole canvas as a target that outlives the call expression.
  const VyxTarget* Whole() {
    m_Whole = Target();
    return &m_Whole;
  }

  Pixel& At(int x, int y) { return m_Pixels[(y + kBorder) * Pitch() + x + kBorder]; }
  Pixel At(int x, int y) const { return m_Pixels[(y + kBorder) * Pitch() + x + kBorder]; }
  std::vector<Pixel> Row(int y) const {
    std::vector<Pixel> row;
    for (int x = 0; x < m_Width; ++x) row.push_back(At(x, y));
    return row;
  }
  // Every pixel inside the border, row by row.
  std::vector<Pixel> All() const {
    std::vector<Pixel> all;
    for (int y = 0; y < m_Height; ++y) {
      for (int x = 0; x < m_Width; ++x) all.push_back(At(x, y));
    }
    return all;
  }

  // Whether the border still holds only sentinels.
  bool BorderIntact() const {
    for (int y = -kBorder; y < m_Height + kBorder; ++y) {
      for (int x = -kBorder; x < m_Width + kBorder; ++x) {
        const bool inside = x >= 0 && x < m_Width && y >= 0 && y < m_Height;
        if (!inside && m_Pixels[(y + kBorder) * Pitch() + x + kBorder] != kSentinel) return false;
      }
    }
    return true;
  }

  int Pitch() const { return m_Width + 2 * kBorder; }
  int width() const { return m_Width; }
  int height() const { return m_Height; }

 private:
  int m_Width;
  int m_Height;
  std::vector<Pixel> m_Pixels;
  VyxTarget m_Whole{};
};

// Whether the canvas holds `colour` in the rectangle (left, top, width, height) and
// `background` everywhere else.
template <class P>
::testing::AssertionResult HoldsRect(const Canvas<P>& canvas, int left, int top, int width,
                                     int height, P colour, P background) {
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const bool covered = x >= left && x < left + width && y >= top && y < top + height;
      if (canvas.At(x, y) != (covered ? colour : background)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A drawing call over a body and a target at (x, y), as the tests compare them.
using DrawCall =
    std::function<int32_t(const void* body, const VyxTarget* target, int32_t x, int32_t y)>;

// Draws a body at every offset around and across a clip rectangle (columns 2 to 8, rows 2 to 6
// of a 10 x 8 canvas) and checks that the clip rectangle holds exactly what an unclipped
// drawing leaves there, and nothing outside it changed.
template <class P>
void ExpectClippedLikeUnclipped(const std::vector<std::uint8_t>& body, const DrawCall& draw,
                                const std::string& what) {
  const P background = static_cast<P>(0x5A5A5A5A);
  for (int y = -12; y <= 10; ++y) {
    for (int x = -14; x <= 12; ++x) {
      Canvas<P> full(40, 40, background);
      ASSERT_EQ(draw(body.data(), full.Whole(), x + 16, y + 16), VYX_OK) << what;
      Canvas<P> clipped(10, 8, background);
      VyxTarget target = clipped.Target(2, 2, 8, 6);
      ASSERT_EQ(draw(body.data(), &target, x, y), VYX_OK) << what;
      ASSERT_TRUE(clipped.BorderIntact()) << what;
      for (int ty = 0; ty < 8; ++ty) {
        for (int tx = 0; tx < 10; ++tx) {
          const bool inside = tx >= 2 && tx < 8 && ty >= 2 && ty < 6;
          const P expected = inside ? full.At(tx + 16, ty + 16) : background;
          ASSERT_EQ(clipped.At(tx, ty), expected)
              << what << " at (" << x << ", " << y << "), pixel (" << tx << ", " << ty << ")";
        }
      }
    }
  }
}

// Flags of the common body kinds.
namespace kinds {
using namespace vyx::flag;
inline constexpr std::uint32_t kIndex16 = kRows | kIndexStream | kPalette16;
inline constexpr std::uint32_t kIndex32 = kRows | kIndexStream | kPalette32;
inline constexpr std::uint32_t kPixels16Body = kRows | kPixels16;
inline constexpr std::uint32_t kPixels32Body = kRows | kPixels32;
}  // namespace kinds

}  // namespace vyxtest
