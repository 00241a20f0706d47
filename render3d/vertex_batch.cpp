#include "render3d/vertex_batch.h"

#include <algorithm>

#include "framework/directx_layer.h"

CVertexBatch::CVertexBatch() : m_Storage(new CBatchVertex[kCapacity]()) {
  m_Cursor = m_PolygonStart = m_Storage.get();
}

void CVertexBatch::Reset() {
  m_Flags = 0;
  m_Cursor = m_PolygonStart = m_Storage.get();
}

void CVertexBatch::BeginPolygon(std::uint32_t flags) {
  m_PolygonStart = m_Cursor;
  m_Flags |= flags;
}

CBatchVertex& CVertexBatch::Vertex() {
  CBatchVertex* const start = m_Storage.get();
  // From the fourth vertex on, a vertex takes three slots.
  const std::ptrdiff_t written = m_Cursor - m_PolygonStart;
  const std::ptrdiff_t needed = written >= 3 ? 3 : 1;
  if (m_Cursor + needed <= start + kCapacity) return *m_Cursor;

  const std::uint32_t flags = m_Flags;
  CBatchVertex* const polygon = m_PolygonStart;
  CBatchVertex* const end = m_Cursor;
  if (polygon > start) {
    Draw(static_cast<std::uint32_t>(polygon - start));
    std::copy(polygon, end, start);
  } else {
    // One polygon fills the batch: draw its triangles and go on with a fan whose first
    // triangle is degenerate, (A, A, last), so the next vertex gives (last, A, next).
    const CBatchVertex first = *start;
    const CBatchVertex last = *(end - 1);
    Draw(static_cast<std::uint32_t>(written));
    start[0] = first;
    start[1] = first;
    start[2] = last;
    m_Cursor = start + 3;
    m_PolygonStart = start;
    m_Flags = flags;
    return *m_Cursor;
  }
  m_Cursor = start + written;
  m_PolygonStart = start;
  m_Flags = flags;
  return *m_Cursor;
}

void CVertexBatch::AddVertex() {
  CBatchVertex& vertex = *m_Cursor;
  if (m_UseConstantColour) {
    vertex.diffuse = m_ConstantColour;
  } else if (m_UseConstantAlpha) {
    vertex.diffuse = (vertex.diffuse & 0x00FFFFFF) | (m_ConstantAlpha & 0xFF000000);
  }
  ++m_Cursor;
  if (m_Cursor - m_PolygonStart > 3) {
    // The new vertex N in slot k: (slot k-1, first, N).
    CBatchVertex* const k = m_Cursor - 1;
    k[2] = k[0];
    k[1] = *m_PolygonStart;
    k[0] = k[-1];
    m_Cursor = k + 3;
  }
}

void CVertexBatch::Flush() {
  if (m_Cursor > m_Storage.get()) Draw(Count());
  m_Cursor = m_PolygonStart = m_Storage.get();
  m_Flags = 0;
}

void CVertexBatch::Draw(std::uint32_t count) {
  if (platform::IDirect3DDevice* device = CDirect3DDevice::GetInterface()) {
    device->DrawPrimitive(platform::D3DPrimitiveType::kTriangleList,
                          platform::kTransformedVertexFormat, m_Storage.get(), count,
                          platform::kDrawNoLightNoExtents);
  }
  m_Cursor = m_PolygonStart = m_Storage.get();
  m_Flags = 0;
}
