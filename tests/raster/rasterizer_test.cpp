// The rasteriser device: the class index, the processor classes and the driver selection with
// its fall-backs, as the renderer and the bindings rely on them.
#include "raster/generic/rasterizer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/pixel_buffer.h"
#include "framework/processor.h"
#include "raster/driver_globals.h"
#include "raster/generic/raster_texture.h"
#include "raster/screen_vertex.h"
#include "raster/span_state.h"

namespace {

// This gives a record's address in RasterDriverTable, in the form RasterDriverIndex and
// CurrentDriver hand them out.
const RasterDriver* Record(std::size_t i) { return &RasterDriverTable[i]; }
// One past the last record is the index entry for a class byte that starts no records.
const RasterDriver* End() { return RasterDriverTable.data() + RasterDriverTable.size(); }

TEST(RasterDriverIndex, FirstRecordOfEachClass) {
  CRasterizer device;
  // All 256 class bytes are checked, so every byte not listed in the switch must map to End().
  for (std::size_t n = 0; n < 256; ++n) {
    const RasterDriver* expected = End();
    // Classes start at records 0, 134, 273, 274, 276 and 413. Class 0x28, which has the bits of
    // 0x20 and 0x08 together, starts at 274, one past the first 0x20 record.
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
  // A new device selects record 0, with state 0x40000 and driver mask 0x201. The mask's low byte
  // is class 0x01, and its 0x200 is the bit a 555 target gives in the binding test below.
  EXPECT_EQ(CurrentRenderState, 0x40000u);
  EXPECT_EQ(CurrentDriverMask, 0x201u);
  EXPECT_STREQ(RasterDriverName, "wireframe");
  EXPECT_EQ(PolygonRoutine, RasterDriverTable[0].polygon);
  EXPECT_EQ(TriangleRoutine, nullptr);
  EXPECT_EQ(SpanRoutine, nullptr);
  EXPECT_EQ(device.CurrentDriver(), Record(0));
  EXPECT_EQ(device.Capabilities(), 0u);
  // Word 0x106 maps to Z32, as ZFormatWords checks.
  EXPECT_EQ(device.ZFormat(), 0x106u);
  EXPECT_EQ(device.GetZBufferFormat(), CPixelFormat(kPixelFormatZ32));
}

// No features gives class 0x01 and bit 0 alone gives 0x02. Adding bit 23 gives 0x04, and bit 15 on
// top gives 0x08. Bit 25 gives 0x20 with or without bit 15, and bit 31 gives 0x10 even on its own.
// The z format stays 0x106 whatever the class.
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

// The words 0x86, 0x806 and 0x1006 all give Z16, and a word of 0 gives Z32 like 0x106.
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
  // The order is top, bottom, right, left. Bottom and right are inclusive and are published as
  // ends one past, so 486 becomes 487 and 799 becomes 800. Left is published as an integer, a
  // float and a negated float.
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

namespace {

// The selection cases, each on a fresh device with the z-buffer and a texture of the state's
// texel width bound unless the case says otherwise.
TEST(RasterizerSelection, Cases) {
  CMemoryPixelBuffer zBuffer(4, 4, CPixelFormat(kPixelFormatZ32));
  CRasterTexture texture8, texture16;
  ASSERT_TRUE(texture8.Create(8, 8, 8));
  ASSERT_TRUE(texture16.Create(8, 8, 16));
  // Each case holds a request of flags and driver mask, the record expected, and the state and
  // driver mask left in force after SelectDriver. Flags 0x6 without z format bits come out as
  // 0x106 and fall back from class 0x04 to the generic mask 0x601. Classes 0x00, 0x02 and 0x08 end
  // at record 1 with mask 0x601. Bit 30 plays no part in the match and stays in the state only
  // when the chosen record carries it.
  const struct {
    const char* what;
    bool bind;
    std::uint32_t flags, mask;
    std::size_t record;
    std::uint32_t state, driverMask;
  } cases[] = {
      {"z without format takes the device's, MMX falls back", true, 0x6, 0x604, 2, 0x106, 0x601},
      {"MMX depth-only", true, 0x806, 0x604, 413, 0x806, 0x604},
      {"nothing bound: wireframe, key kept", false, 0x806, 0x604, 0, 0x806, 0x604},
      {"class 0x00 served by the generic records", true, 0x806, 0x600, 1, 0x806, 0x601},
      {"class 0x02 served by the generic records", true, 0x806, 0x602, 1, 0x806, 0x601},
      {"Pentium II starts past its depth-only records", true, 0x806, 0x608, 1, 0x806, 0x601},
      {"Pentium III finds the shared depth-only record", true, 0x806, 0x620, 274, 0x806, 0x620},
      {"bit 30 kept where the record has it", true, 0x4030810E, 0x610, 138, 0x4030810E, 0x610},
      {"bit 30 ignored by the match", true, 0x0030810E, 0x610, 138, 0x0030810E, 0x610},
      {"bit 30 dropped where the record lacks it", true, 0x4020800A, 0x601, 18, 0x20800A, 0x601},
      {"Gouraudmono named records found without the bit", true, 0x1200010E, 0x601, 85, 0x1200010E,
       0x601},
      {"no record for the state: wireframe", true, 0x30A, 0x601, 0, 0x30A, 0x601},
  };
  for (const auto& c : cases) {
    CRasterizer device;
    if (c.bind) {
      device.BindTarget(nullptr, &zBuffer);
      // Flag bit 0x8000 asks for 8-bit texels, so the bound texture's width matches the request.
      device.BindTexture((c.flags & 0x8000) ? &texture8 : &texture16);
    }
    device.SelectDriver(c.flags, c.mask);
    EXPECT_EQ(device.CurrentDriver(), Record(c.record)) << c.what;
    EXPECT_STREQ(RasterDriverName, RasterDriverTable[c.record].name) << c.what;
    EXPECT_EQ(SpanRoutine, RasterDriverTable[c.record].span) << c.what;
    EXPECT_EQ(CurrentRenderState, c.state) << c.what;
    EXPECT_EQ(CurrentDriverMask, c.driverMask) << c.what;
  }
}

TEST(RasterizerSelection, ARepeatedRequestChangesNothing) {
  CMemoryPixelBuffer zBuffer(4, 4, CPixelFormat(kPixelFormatZ32));
  CRasterizer device;
  device.BindTarget(nullptr, &zBuffer);
  device.SelectDriver(0x806, 0x604);
  // The marker shows whether a call does any selection work: a repeated request leaves it, and a
  // different one overwrites it.
  RasterDriverName = "marker";
  device.SelectDriver(0x806, 0x604);
  EXPECT_STREQ(RasterDriverName, "marker");
  device.SelectDriver(0x106, 0x601);
  EXPECT_STREQ(RasterDriverName, "Zi32b32C");
}

TEST(RasterizerBinding, TargetsGiveMasksAndRequestBits) {
  const struct {
    std::uint32_t format, targetMask, redMask, greenMask;
    std::uint64_t channelMask;
  } cases[] = {
      {kPixelFormatR5G5B5, 0x200, 0x7C00, 0x3E0, 0x03E07C1F03E07C1Full},
      {kPixelFormatR5G6B5, 0x400, 0xF800, 0x7E0, 0x07E0F81F07E0F81Full},
      {kPixelFormatX8R8G8B8, 0x1000, 0xFF0000, 0xFF00, 0x00FF00FF00FF00FFull},
      {kPixelFormatR8G8B8, 0x800, 0xFF0000, 0xFF00, 0x00FF00FF00FF00FFull},
  };
  for (const auto& c : cases) {
    // The pitch is 20 pixels, wider than the 16-pixel width, and TargetPitch is expected in bytes.
    CMemoryPixelBuffer target(16, 4, CPixelFormat(c.format), 20);
    CRasterizer device;
    device.SetProcessorClass(0x00808001);
    device.BindTarget(&target, nullptr);
    EXPECT_EQ(RenderTargetBuffer, &target);
    EXPECT_EQ(TargetBits, target.m_Pixels);
    EXPECT_EQ(TargetPitch, 20 * std::int32_t(target.BytesPerPixel()));
    EXPECT_EQ(RedMask, c.redMask);
    EXPECT_EQ(GreenMask, c.greenMask);
    EXPECT_EQ(RedAddMask, ~c.redMask);
    EXPECT_EQ(GreenAddMask, ~c.greenMask);
    // The 64-bit mask repeats the green mask and the red-plus-blue mask in 16-bit lanes. For 555
    // these are 0x03E0 and 0x7C00 | 0x1F = 0x7C1F, and the fill is the complement.
    EXPECT_EQ(ChannelMask64, c.channelMask) << std::hex << c.format;
    EXPECT_EQ(ChannelFill64, ~c.channelMask);
    // Binding a target sets capability bit 0x20.
    EXPECT_EQ(device.Capabilities(), 0x20u);
    // Feature word 0x00808001 gives class byte 0x08, which joins the target's bit. Flags 0x10117
    // instead give 0x2008 with no target bit.
    EXPECT_EQ(device.RequestMask(0x8), c.targetMask | 0x08);
    EXPECT_EQ(device.RequestMask(0x10117), 0x2008u);
  }
}

TEST(RasterizerBinding, TextureAddressing) {
  const struct {
    std::uint32_t width, height, bits, capability;
  } cases[] = {{1, 1, 16, 0x8},        {8, 4, 8, 0x8008},   {256, 256, 32, 0x4008},
               {4096, 16384, 16, 0x8}, {2, 512, 8, 0x8008}, {1024, 1, 16, 0x8}};
  for (const auto& c : cases) {
    CRasterTexture texture;
    ASSERT_TRUE(texture.Create(c.width, c.height, c.bits));
    CRasterizer device;
    device.BindTexture(&texture);
    // Capabilities follow the texel width: 0x8 for 16-bit, 0x8008 for 8-bit and 0x4008 for 32-bit.
    // The pitch is the width in texels.
    EXPECT_EQ(device.Capabilities(), c.capability);
    EXPECT_EQ(TextureBits, texture.Texels());
    EXPECT_EQ(TexturePitch, std::int32_t(c.width));
    // The colour table lies directly in front of the texels, where the tuned spans look for it.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(ColorTable), TextureBits - 0x4600);
    // Texel (column, row) at coordinates of its centre, as the spans address it.
    for (std::uint32_t column : {0u, c.width / 2, c.width - 1})
      for (std::uint32_t row : {0u, c.height - 1}) {
        const float u = (column + 0.5f) / float(c.width), v = (row + 0.5f) / float(c.height);
        // The coordinate is scaled, truncated and shifted left by 6. Masking and shifting right by
        // TextureShift must then give the texel's linear index column + row * width.
        const std::uint32_t fu = std::uint32_t(std::int64_t(u * TextureUScale)) << 6;
        const std::uint32_t fv = std::uint32_t(std::int64_t(v * TextureVScale)) << 6;
        EXPECT_EQ(((fu & TextureUMask) | (fv & TextureVMask)) >> TextureShift,
                  column + row * c.width)
            << c.width << "x" << c.height << " at " << column << "," << row;
      }
    // One tile further wraps to the same texel.
    const std::uint32_t fu = std::uint32_t(std::int64_t(1.25f * TextureUScale)) << 6;
    // After the mask, 1.25 keeps only its fraction 0.25, so the column is width / 4, which is 0
    // for a one-texel width.
    EXPECT_EQ((fu & TextureUMask) >> TextureShift, c.width / 4);
  }
}

TEST(RasterizerBinding, RefusedSizesBindNothing) {
  const struct {
    std::uint32_t width, height, bits;
  } cases[] = {{0, 4, 16}, {3, 4, 16}, {4, 12, 8}, {8192, 16384, 16}, {4, 4, 24}};
  for (const auto& c : cases) {
    CRasterTexture texture;
    EXPECT_FALSE(texture.Create(c.width, c.height, c.bits)) << c.width << "x" << c.height;
    EXPECT_TRUE(texture.IsEmpty());
    CRasterizer device;
    device.BindTexture(&texture);
    EXPECT_EQ(device.Capabilities(), 0u);
  }
}

TEST(RasterizerBinding, PaletteRowsHoldTheShadeLevels) {
  CRasterTexture texture;
  ASSERT_TRUE(texture.Create(4, 4, 8));
  std::uint32_t palette[256] = {};
  palette[1] = 0xFFFFFFFF;
  palette[2] = 0xFF808080;
  const CPixelFormat format(kPixelFormatR5G6B5);
  texture.SetPalette(palette, format);
  // Row 0 holds each palette entry packed in the target format, so 0xFF808080 packs to 16 << 11 |
  // 32 << 5 | 16 = 0x8410. Row 3 + level holds the entry shaded by level/32.
  const std::uint16_t* rows = texture.ColorTableRows();
  EXPECT_EQ(rows[1], 0xFFFF);
  EXPECT_EQ(rows[2], 0x8410);
  // Full shade is 31/32: a 5-bit field of 31 becomes 30, the 6-bit 63 becomes 61.
  EXPECT_EQ(rows[(3 + 31) * 256 + 1], (30 << 11) | (61 << 5) | 30);
  EXPECT_EQ(rows[3 * 256 + 1], 0);
  // Level 16 halves the grey, taking red and blue from 16 to 8 and green from 32 to 16. Level 0 in
  // row 3 gives black.
  EXPECT_EQ(rows[(3 + 16) * 256 + 2], (8 << 11) | (16 << 5) | 8);
}

TEST(RasterizerBinding, ShadowMapsAndTheirBounds) {
  std::uint16_t depths[16 * 8] = {};
  RasterShadowMap map;
  map.depths = depths;
  map.width = 16;
  map.height = 8;
  map.minU = -1.0f, map.maxU = 1.0f, map.columnOffset = 8.0f;
  map.minV = -1.0f, map.maxV = 1.0f, map.rowOffset = 4.0f;
  map.depthBias = 7;
  CRasterizer device;
  device.BindShadowMap(&map);
  EXPECT_EQ(device.Capabilities(), 0x10u);
  EXPECT_EQ(TextureBits, reinterpret_cast<std::uint8_t*>(depths));
  EXPECT_EQ(TexturePitch, 16);
  // A row is 16 depths of two bytes, so rows are 32 = 1 << 5 bytes apart. The reject masks are
  // ~(width - 1) and ~(height - 1), so a column of 16 or more, or a row of 8 or more, leaves a bit
  // set under them.
  EXPECT_EQ(ShadowRowShift, 5u);
  EXPECT_EQ(ShadowColumnReject, 0xFFFFFFF0u);
  EXPECT_EQ(ShadowRowReject, 0xFFFFFFF8u);
  EXPECT_EQ(ShadowMapWidth, 16u);
  EXPECT_EQ(ShadowMapHeight, 8u);
  EXPECT_EQ(ShadowDepthBias, 7);

  // The refused bounds fit a column of u + columnOffset and a row of v + rowOffset that must stay
  // inside the map. Here 8.5 + 8 passes 16, -9.5 + 8 is below 0, and 1 + 7.5 passes 8.
  const struct {
    const char* what;
    void (*spoil)(RasterShadowMap&);
  } refused[] = {
      {"width not a power of two", [](RasterShadowMap& m) { m.width = 12; }},
      {"no depths", [](RasterShadowMap& m) { m.depths = nullptr; }},
      {"columns past the right", [](RasterShadowMap& m) { m.maxU = 8.5f; }},
      {"columns below the left", [](RasterShadowMap& m) { m.minU = -9.5f; }},
      {"rows past the bottom", [](RasterShadowMap& m) { m.rowOffset = 7.5f; }},
      {"bounds crossed", [](RasterShadowMap& m) { m.minV = 2.0f, m.maxV = 1.0f; }},
  };
  for (const auto& r : refused) {
    RasterShadowMap spoiled = map;
    r.spoil(spoiled);
    device.BindShadowMap(&spoiled);
    // A refused map clears the shadow capability bit and the published width, even over the map
    // bound before it.
    EXPECT_EQ(device.Capabilities() & 0x10u, 0u) << r.what;
    EXPECT_EQ(ShadowMapWidth, 0u) << r.what;
  }
}

TEST(RasterizerBinding, ColoursAndLevels) {
  CRasterizer device;
  device.SetFlatColor(0x1234);
  device.SetColorKey(0xF81F);
  device.SetTransparency(3, 16, 32);
  EXPECT_EQ(FlatColor, 0x1234);
  EXPECT_EQ(ColorKey, 0xF81Fu);
  EXPECT_EQ(TransparencyRed, 3);
  EXPECT_EQ(TransparencyGreen, 16);
  EXPECT_EQ(TransparencyBlue, 32);
  // Green's 16 fills alternate 16-bit lanes with zero lanes between them. Red 3 and blue 32 (0x20)
  // alternate in the other word.
  EXPECT_EQ(TransparencyGreenLanes, 0x0010000000100000ull);
  EXPECT_EQ(TransparencyRedBlueLanes, 0x0003002000030020ull);
}

// Binding a texture over a shadow map, a shadow map over a texture, or a texture of another
// texel width: the record selected for the former binding neither stays cached nor stays in force,
// and nothing of the former binding's addressing is left for a record to read.
TEST(RasterizerBinding, ARecordNeverOutlivesWhatItReads) {
  std::vector<std::uint16_t> depths(16 * 8, 0x4000);
  RasterShadowMap map;
  map.depths = depths.data();
  map.width = 16;
  map.height = 8;
  map.minU = -1.0f, map.maxU = 1.0f, map.columnOffset = 8.0f;
  map.minV = -1.0f, map.maxV = 1.0f, map.rowOffset = 4.0f;
  CRasterTexture small16, small8;
  ASSERT_TRUE(small16.Create(2, 2, 16));
  ASSERT_TRUE(small8.Create(2, 2, 8));
  CMemoryPixelBuffer target(32, 32, CPixelFormat(kPixelFormatR5G6B5));
  CMemoryPixelBuffer zBuffer(32, 32, CPixelFormat(kPixelFormatZ32));
  const std::int32_t viewport[4] = {0, 31, 31, 0};
  // Draws a fan over the whole target with whatever is in force.
  const auto draw = [] {
    ScreenVertexEnd = ScreenVertexBatch;
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {31.0f, 0.0f}, {31.0f, 31.0f}, {0.0f, 31.0f}})
      AppendScreenVertex(ScreenVertex{x, y, 0.5f, 0.2f, 0.3f, 0, 0, 0.5f, 0});
    if (PolygonRoutine != nullptr) PolygonRoutine();
    // The batch is emptied again so that a later append starts at the front.
    ScreenVertexEnd = ScreenVertexBatch;
  };
  const struct {
    const char* what;
    std::uint32_t features;
    std::uint32_t flags;
    // first binds what the request is served over, and then rebinds what must put that record out
    // of force.
    void (*first)(CRasterizer&, const RasterShadowMap&, const CRasterTexture&);
    void (*then)(CRasterizer&, const RasterShadowMap&, const CRasterTexture&);
  } cases[] = {
      {"a texture over a shadow map, generic", 0, 0x10117,
       [](CRasterizer& d, const RasterShadowMap& m, const CRasterTexture&) { d.BindShadowMap(&m); },
       [](CRasterizer& d, const RasterShadowMap&, const CRasterTexture& t) { d.BindTexture(&t); }},
      {"a texture over a shadow map, Pentium II", 0x00808001, 0x10117,
       [](CRasterizer& d, const RasterShadowMap& m, const CRasterTexture&) { d.BindShadowMap(&m); },
       [](CRasterizer& d, const RasterShadowMap&, const CRasterTexture& t) { d.BindTexture(&t); }},
      {"no texture over a shadow map", 0, 0x10117,
       [](CRasterizer& d, const RasterShadowMap& m, const CRasterTexture&) { d.BindShadowMap(&m); },
       [](CRasterizer& d, const RasterShadowMap&, const CRasterTexture&) {
         d.BindTexture(nullptr);
       }},
      {"a shadow map over a texture", 0, 0x10E,
       [](CRasterizer& d, const RasterShadowMap&, const CRasterTexture& t) { d.BindTexture(&t); },
       [](CRasterizer& d, const RasterShadowMap& m, const CRasterTexture&) {
         d.BindShadowMap(&m);
       }},
  };
  for (const auto& c : cases) {
    CRasterizer device;
    device.SetProcessorClass(c.features);
    device.SetViewport(viewport);
    device.BindTarget(&target, &zBuffer);
    c.first(device, map, small16);
    // The mask comes from the device's class and bindings and is reused unchanged after rebinding.
    const std::uint32_t mask = device.RequestMask(c.flags);
    device.SelectDriver(c.flags, mask);
    // The request must be served by a real record before rebinding, or the checks after it would
    // show nothing.
    ASSERT_NE(device.CurrentDriver(), Record(0)) << c.what;
    draw();
    c.then(device, map, small16);
    // In force until a new request: the wireframe, which reads the target alone.
    EXPECT_EQ(device.CurrentDriver(), Record(0)) << c.what;
    EXPECT_EQ(PolygonRoutine, RasterDriverTable[0].polygon) << c.what;
    draw();
    // The same request again is no longer served from the cache.
    device.SelectDriver(c.flags, mask);
    // With the former binding gone, the same request ends at the wireframe again.
    EXPECT_EQ(device.CurrentDriver(), Record(0)) << c.what;
    draw();
  }
  {  // After a texture, nothing of the shadow map's addressing; after a map, none of a texture's.
    CRasterizer device;
    device.BindShadowMap(&map);
    device.BindTexture(&small16);
    // After a texture, the shadow size reads zero and both reject masks are all ones.
    EXPECT_EQ(ShadowMapWidth, 0u);
    EXPECT_EQ(ShadowMapHeight, 0u);
    EXPECT_EQ(ShadowColumnReject, ~0u);
    EXPECT_EQ(ShadowRowReject, ~0u);
    device.BindShadowMap(&map);
    // After a map, the texture masks are zero and there is no colour table.
    EXPECT_EQ(TextureUMask, 0u);
    EXPECT_EQ(TextureVMask, 0u);
    EXPECT_EQ(ColorTable, nullptr);
  }
  {  // A 16-bit texture record is never served over 8-bit texels, cached or not.
    CRasterizer device;
    device.BindTarget(&target, &zBuffer);
    device.BindTexture(&small16);
    const std::uint32_t mask = device.RequestMask(0x10E);
    device.SelectDriver(0x10E, mask);
    ASSERT_NE(device.CurrentDriver(), Record(0));
    // Binding 8-bit texels drops the 16-bit record at once, and the same request is not served by
    // it again.
    device.BindTexture(&small8);
    EXPECT_EQ(device.CurrentDriver(), Record(0));
    device.SelectDriver(0x10E, mask);
    EXPECT_EQ(device.CurrentDriver(), Record(0));
    draw();
  }
  // Nothing of this test's buffers stays bound.
  CRasterizer unbound;
  // Binding nothing on a fresh device leaves the target and texture globals pointing at none of
  // this test's buffers, which go out of scope on return.
  unbound.BindTarget(nullptr, nullptr);
  unbound.BindTexture(nullptr);
}

}  // namespace
