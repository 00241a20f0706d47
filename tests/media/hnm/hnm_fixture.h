#pragma once
// Movies built at test time and a player whose frame timer runs on a manual clock: each Tick
// presents one frame on the test's thread while the decode thread reads ahead for real.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/hnm/hnm_player.h"
#include "platform/system/sync.h"
#include "platform/system/timer.h"
#include "tools/hnm_writer.h"

namespace hnmtest {

struct Colour {
  std::uint8_t blue, green, red;
};

// A frame's colour: distinct for every index.
inline Colour ColourOf(int index) {
  return {static_cast<std::uint8_t>(20 + index * 40 % 200),
          static_cast<std::uint8_t>(200 - index * 30 % 180),
          static_cast<std::uint8_t>(index % 2 ? 220 : 40)};
}

inline std::string SolidJpeg(int width, int height, Colour colour,
                             platform::JpegColor order = platform::JpegColor::kBgr) {
  std::vector<std::uint8_t> rows(std::size_t(width) * height * 3);
  for (std::size_t i = 0; i < rows.size(); i += 3) {
    rows[i] = colour.blue, rows[i + 1] = colour.green, rows[i + 2] = colour.red;
  }
  if (order == platform::JpegColor::kRgb) {
    for (std::size_t i = 0; i < rows.size(); i += 3) std::swap(rows[i], rows[i + 2]);
  }
  return BuildHnmJpegPayload(rows.data(), width, height, std::size_t(width) * 3, order, 95);
}

inline std::vector<std::uint8_t> SolidBgra(int width, int height, Colour colour) {
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = colour.blue, pixels[i + 1] = colour.green, pixels[i + 2] = colour.red;
    pixels[i + 3] = 0;
  }
  return pixels;
}

struct MovieShape {
  int frames = 5;
  int width = 16;
  int height = 16;
  std::uint16_t timing = 8;  // 25 frames a second: a 40 ms period
  std::uint8_t tracks = 0;
  bool audio = false;
  // Chunks added to frame i after its picture.
  std::function<std::string(int)> extra{};
};

// One "JP" picture of ColourOf(i) per frame; `offsets` receives each record's offset.
inline std::string JpegMovie(const MovieShape& shape, std::vector<std::size_t>* offsets = nullptr) {
  std::vector<std::string> frames;
  std::size_t at = 64;
  for (int i = 0; i < shape.frames; ++i) {
    std::string chunks = BuildHnmChunk("JP", 0, SolidJpeg(shape.width, shape.height, ColourOf(i)));
    if (shape.extra) chunks += shape.extra(i);
    frames.push_back(BuildHnmFrame(chunks));
    if (offsets) offsets->push_back(at);
    at += frames.back().size();
  }
  HnmHeaderFields fields;
  fields.width = static_cast<std::uint16_t>(shape.width);
  fields.height = static_cast<std::uint16_t>(shape.height);
  fields.frameCount = static_cast<std::uint16_t>(shape.frames);
  fields.timing = shape.timing;
  fields.trackCount = shape.tracks;
  fields.audio = shape.audio;
  return BuildHnmMovie(fields, frames);
}

class PlayerTest : public ::testing::Test {
 protected:
  ~PlayerTest() override { m_Player.Close(); }

  // Opens a movie held by the fixture from memory.
  std::int32_t OpenMemory(std::string movie, std::int32_t pixelType) {
    m_Movie = std::move(movie);
    EXPECT_TRUE(m_Player.SetSource(2, nullptr, m_Movie.size()));
    return m_Player.Open(m_Movie.data(), pixelType);
  }

  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) m_Clock.Advance(40);
  }

  // Waits (bounded) for the decode thread to stop the movie.
  bool WaitForEnd() {
    for (int i = 0; i < 5000 && m_Player.IsRunning(); ++i) platform::SleepMilliseconds(1);
    return !m_Player.IsRunning();
  }

  // Waits (bounded) until the decode thread has read ahead `frames` frames.
  bool WaitForBuffered(std::int32_t frames) {
    for (int i = 0; i < 5000 && m_Player.GetBufferedFrames() != frames; ++i) {
      platform::SleepMilliseconds(1);
    }
    return m_Player.GetBufferedFrames() == frames;
  }

  platform::ManualClock m_Clock;
  CHnmPlayer m_Player;
  std::string m_Movie;
};

inline bool Near(int a, int b, int tolerance = 6) { return std::abs(a - b) <= tolerance; }

}  // namespace hnmtest
