// The rasteriser device: the class index, the processor classes and the driver selection with
// its fall-backs, as the renderer and the bindings rely on them.
#include "raster/generic/rasterizer.h"

#include <gtest/gtest.h>

#include "framework/processor.h"
#include "raster/driver_globals.h"
#include "raster/span_state.h"

namespace {

const RasterDriver* Record(std::size_t i) { return &RasterDriverTable[i]; }
const RasterDriver* End() { return RasterDriverTable.data() + RasterDriverTable.size(); }

TEST(RasterDriverIndex, FirstRecordOfEachClass) {
  CRasterizer device;
  for (std::size_t n = 0; n < 256; ++n) {
    const RasterDriver* expected = End();
    switch (n) {
      case 0x01:
        expected = Record(0);
        break;
      case 0x10:
        expected = Record(134);
        break;
      case 0x20:
        expected = Record(273);
        break;
      case 0x28:
        expected = Record(274);
        break;
      case 0x08:
        expected = Record(276);
        break;
      case 0x04:
        expected = Record(413);
        break;
    }
    EXPECT_EQ(RasterDriverIndex[n], expected) << "class " << n;
  }
}

TEST(Rasterizer, ConstructionSelectsTheWireframe) {
  CRasterizer device;
  EXPECT_EQ(CurrentRenderState, 0x40000u);
  EXPECT_EQ(CurrentDriverMask, 0x201u);
  EXPECT_STREQ(RasterDriverName, "wireframe");
  EXPECT_EQ(PolygonRoutine, RasterDriverTable[0].polygon);
  EXPECT_EQ(TriangleRoutine, nullptr);
  EXPECT_EQ(SpanRoutine, nullptr);
  EXPECT_EQ(device.CurrentDriver(), Record(0));
  EXPECT_EQ(device.Capabilities(), 0u);
  EXPECT_EQ(device.ZFormat(), 0x106u);
  EXPECT_EQ(device.GetZBufferFormat(), CPixelFormat(kPixelFormatZ32));
}

TEST(Rasterizer, FeatureWordsGiveClasses) {
  const struct {
    std::uint32_t features, classByte;
  } cases[] = {{0, 0x01},          {0x00000001, 0x02}, {0x00800001, 0x04}, {0x00808001, 0x08},
               {0x02808001, 0x20}, {0x02800001, 0x20}, {0x80800001, 0x10}, {0x80000000, 0x10}};
  CRasterizer device;
  for (const auto& c : cases) {
    device.SetProcessorClass(c.features);
    EXPECT_EQ(device.DriverMaskWord() & 0xFF, c.classByte) << std::hex << c.features;
    EXPECT_EQ(device.ZFormat(), 0x106u);
  }
}

TEST(Rasterizer, ZFormatWords) {
  const struct {
    std::uint32_t word, format;
  } cases[] = {{0x86, kPixelFormatZ16},  {0x806, kPixelFormatZ16}, {0x1006, kPixelFormatZ16},
               {0x106, kPixelFormatZ32}, {0x206, kPixelFormatD16}, {0x406, kPixelFormatD32},
               {0, kPixelFormatZ32}};
  for (const auto& c : cases)
    EXPECT_EQ(ZBufferFormatOf(c.word), CPixelFormat(c.format)) << std::hex << c.word;
}

TEST(Rasterizer, ViewportPublishesTheClipCells) {
  CRasterizer device;
  const std::int32_t rect[4] = {37, 486, 799, 5};
  device.SetViewport(rect);
  EXPECT_EQ(ClipTop, 37);
  EXPECT_EQ(ClipBottomEnd, 487);
  EXPECT_EQ(ClipLeft, 5);
  EXPECT_EQ(ClipLeftF, 5.0f);
  EXPECT_EQ(ClipRightEnd, 800);
  EXPECT_EQ(ClipRightEndF[0], 800.0f);
  EXPECT_EQ(ClipLeftNegF, -5.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(device.Viewport()[i], rect[i]);
}

}  // namespace
