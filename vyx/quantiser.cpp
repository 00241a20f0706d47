#include "vyx/quantiser.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vyx {

namespace {

constexpr int kColours = 1 << 15;
constexpr int kChannels = 3;  // red, green, blue

// The 5:5:5 colour of a pixel: red in bits 10 to 14, green 5 to 9, blue 0 to 4.
unsigned ColourOf(const std::uint8_t* p) {
  return static_cast<unsigned>(p[2] >> 3) << 10 | static_cast<unsigned>(p[1] >> 3) << 5 |
         static_cast<unsigned>(p[0] >> 3);
}

// A channel of a 5:5:5 colour as an 8-bit value (the 5-bit value times 8).
int Channel(unsigned colour, int channel) {
  return static_cast<int>(colour >> (10 - 5 * channel) & 31) << 3;
}

struct Box {
  int first;  // positions in the colour list, both included
  int last;
  std::uint64_t pixels;
  int depth;
  std::array<int, kChannels> low;
  std::array<int, kChannels> high;
};

// The process-wide buffers: the histogram (later the map from colour to palette index), the
// list of the colours that occur and the boxes.
struct Buffers {
  std::array<std::uint32_t, kColours> histogram;
  std::array<std::uint16_t, kColours> colours;
  std::array<Box, kPaletteEntries> boxes;
};

Buffers g_Buffers{};

void ProgressMark() { std::fputc('.', stderr); }

Box MakeBox(const Buffers& b, int first, int last, int depth) {
  Box box{first, last, 0, depth, {255, 255, 255}, {0, 0, 0}};
  for (int i = first; i <= last; ++i) {
    const unsigned c = b.colours[i];
    box.pixels += b.histogram[c];
    for (int ch = 0; ch < kChannels; ++ch) {
      box.low[ch] = std::min(box.low[ch], Channel(c, ch));
      box.high[ch] = std::max(box.high[ch], Channel(c, ch));
    }
  }
  return box;
}

// The box to split next: of those holding more than one colour, the least deep, the first made
// among equals; -1 when none.
int NextBox(const Buffers& b, int boxes) {
  int pick = -1;
  for (int k = 0; k < boxes; ++k) {
    if (b.boxes[k].last > b.boxes[k].first &&
        (pick < 0 || b.boxes[k].depth < b.boxes[pick].depth)) {
      pick = k;
    }
  }
  return pick;
}

// The channel with the widest range; red before green before blue among equals.
int WidestChannel(const Box& box) {
  int axis = 0;
  for (int ch = 1; ch < kChannels; ++ch) {
    if (box.high[ch] - box.low[ch] > box.high[axis] - box.low[axis]) axis = ch;
  }
  return axis;
}

void Split(Buffers& b, int k, int boxes) {
  const Box box = b.boxes[k];
  const int axis = WidestChannel(box);
  std::sort(b.colours.begin() + box.first, b.colours.begin() + box.last + 1,
            [axis](unsigned x, unsigned y) { return Channel(x, axis) < Channel(y, axis); });
  // The lower box takes colours while they hold less than half the pixels, leaving at least
  // one colour to the upper box.
  const std::uint64_t half = box.pixels / 2;
  std::uint64_t sum = 0;
  int i = box.first;
  while (sum < half && box.last - i + 1 > 1) sum += b.histogram[b.colours[i++]];
  b.boxes[k] = MakeBox(b, box.first, i - 1, box.depth + 1);
  b.boxes[boxes] = MakeBox(b, i, box.last, box.depth + 1);
}

std::uint32_t MeanColour(const Buffers& b, const Box& box) {
  std::array<std::uint64_t, kChannels> sums{};
  for (int i = box.first; i <= box.last; ++i) {
    const unsigned c = b.colours[i];
    for (int ch = 0; ch < kChannels; ++ch) {
      sums[ch] += static_cast<std::uint64_t>(Channel(c, ch)) * b.histogram[c];
    }
  }
  const auto mean = [&](int ch) { return static_cast<std::uint32_t>(sums[ch] / box.pixels); };
  return mean(2) | mean(1) << 8 | mean(0) << 16;
}

// The palette entry nearest to a colour; the lowest among equals.
std::uint32_t Nearest(unsigned colour, const std::uint32_t* palette, int entries) {
  int best = 0;
  int bestDistance = -1;
  for (int k = 0; k < entries; ++k) {
    const std::uint32_t e = palette[k];
    const int db = Channel(colour, 2) - static_cast<int>(e & 0xFF);
    const int dg = Channel(colour, 1) - static_cast<int>(e >> 8 & 0xFF);
    const int dr = Channel(colour, 0) - static_cast<int>(e >> 16 & 0xFF);
    const int distance = db * db + dg * dg + dr * dr;
    if (bestDistance < 0 || distance < bestDistance) {
      best = k;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return static_cast<std::uint32_t>(best);
}

}  // namespace

int Quantise(const std::uint8_t* image, int width, int height, int pitch,
             std::uint32_t (&palette)[kPaletteEntries]) {
  Buffers& b = g_Buffers;
  b.histogram.fill(0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = image + 4 * static_cast<std::size_t>(y) * pitch;
    for (int x = 0; x < width; ++x) ++b.histogram[ColourOf(row + 4 * x)];
  }
  int count = 0;
  for (unsigned c = 0; c < kColours; ++c) {
    if (b.histogram[c] != 0) b.colours[count++] = static_cast<std::uint16_t>(c);
  }
  std::fill(std::begin(palette), std::end(palette), 0u);
  if (count == 0) return 0;

  b.boxes[0] = MakeBox(b, 0, count - 1, 0);
  int boxes = 1;
  while (boxes < kPaletteEntries) {
    const int k = NextBox(b, boxes);
    if (k < 0) break;
    Split(b, k, boxes);
    ++boxes;
    if (boxes % 10 == 0) ProgressMark();
  }

  for (int k = 0; k < boxes; ++k) palette[k] = MeanColour(b, b.boxes[k]);
  // The histogram becomes the map from colour to palette index.
  for (int k = 0; k < boxes; ++k) {
    const Box& box = b.boxes[k];
    for (int i = box.first; i <= box.last; ++i) {
      b.histogram[b.colours[i]] = Nearest(b.colours[i], palette, boxes);
    }
    if (k % 10 == 0) ProgressMark();
  }
  return boxes;
}

std::uint8_t QuantisedIndex(const std::uint8_t* pixel) {
  return static_cast<std::uint8_t>(g_Buffers.histogram[ColourOf(pixel)] & 0xFF);
}

}  // namespace vyx
