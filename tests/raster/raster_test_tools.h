#pragma once
// Test tools of the drawing routines: a span routine that records every call instead of drawing,
// and a scope that saves the span state and driver globals a test changes and puts them back.
#include <cstdint>
#include <vector>

#include "raster/driver_globals.h"
#include "raster/screen_vertex.h"
#include "raster/span_state.h"

struct RecordedSpan {
  std::int32_t line;
  std::int32_t first;
  std::int32_t end;
  RasterEdge edge;  // the span edge as the span saw it
  friend bool operator==(const RecordedSpan& a, const RecordedSpan& b) {
    return a.line == b.line && a.first == b.first && a.end == b.end;
  }
};

// Lines are told apart through TargetLine: the scope points TargetBits at a buffer with a pitch
// of one byte per line.
class CountingSpans {
 public:
  CountingSpans() {
    s_Current = this;
    SpanRoutine = &Record;
  }
  ~CountingSpans() { s_Current = nullptr; }
  std::vector<RecordedSpan> spans;

 private:
  static void Record() {
    s_Current->spans.push_back(
        {std::int32_t(TargetLine - TargetBits), SpanFirstX, SpanEndX, *SpanEdge});
  }
  static inline CountingSpans* s_Current = nullptr;
};

// Saves what the drawing tests change; sets an 800 x 600 clip rectangle, a line buffer for the
// counting spans and the generic polygon and triangle routines.
class RasterScope {
 public:
  RasterScope(std::uint32_t state, RasterRoutine triangle)
      : m_State(CurrentRenderState),
        m_Triangle(TriangleRoutine),
        m_Span(SpanRoutine),
        m_TargetBits(TargetBits),
        m_TargetPitch(TargetPitch),
        m_ZBits(ZBufferBits),
        m_ZPitch(ZBufferPitch),
        m_UScale(TextureUScale),
        m_VScale(TextureVScale),
        m_Clip(ClipFloats),
        m_ClipInts{ClipTop, ClipBottomEnd, ClipLeft, ClipRightEnd},
        m_ClipLeftF(ClipLeftF),
        m_Lines(4096) {
    CurrentRenderState = state;
    TriangleRoutine = triangle;
    TargetBits = m_Lines.data();
    TargetPitch = 1;
    ZBufferBits = nullptr;
    ZBufferPitch = 0;
    TextureUScale = 1.0f;
    TextureVScale = 1.0f;
    PublishClipRectangle(0, 599, 799, 0);
    ScreenVertexEnd = ScreenVertexBatch;
  }
  ~RasterScope() {
    CurrentRenderState = m_State;
    TriangleRoutine = m_Triangle;
    SpanRoutine = m_Span;
    TargetBits = m_TargetBits;
    TargetPitch = m_TargetPitch;
    ZBufferBits = m_ZBits;
    ZBufferPitch = m_ZPitch;
    TextureUScale = m_UScale;
    TextureVScale = m_VScale;
    ClipFloats = m_Clip;
    ClipTop = m_ClipInts[0];
    ClipBottomEnd = m_ClipInts[1];
    ClipLeft = m_ClipInts[2];
    ClipRightEnd = m_ClipInts[3];
    ClipLeftF = m_ClipLeftF;
    ScreenVertexEnd = ScreenVertexBatch;
  }
  RasterScope(const RasterScope&) = delete;
  RasterScope& operator=(const RasterScope&) = delete;

 private:
  std::uint32_t m_State;
  RasterRoutine m_Triangle;
  RasterRoutine m_Span;
  std::uint8_t* m_TargetBits;
  std::int32_t m_TargetPitch;
  std::uint8_t* m_ZBits;
  std::int32_t m_ZPitch;
  float m_UScale;
  float m_VScale;
  ClipFloatCells m_Clip;
  std::int32_t m_ClipInts[4];
  float m_ClipLeftF;
  std::vector<std::uint8_t> m_Lines;
};

// Fills the batch with the given vertices (x, y, 1/z, u, v, colours).
inline void FillBatch(std::initializer_list<ScreenVertex> vertices) {
  ScreenVertexEnd = ScreenVertexBatch;
  for (const ScreenVertex& v : vertices) AppendScreenVertex(v);
}
