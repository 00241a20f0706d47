#pragma once
// The batch of pre-transformed vertices that the 3D producers fill and flush as one triangle
// list per run of polygons sharing their states. Polygons are fanned into triangles in place as
// their vertices arrive, so a flush is one draw call. The batch is a value of its own: the
// renderer owns one and the panorama another.
#include <cstdint>
#include <memory>

#include "platform/device3d/direct3d_states.h"

using CBatchVertex = platform::TransformedVertex;

class CVertexBatch {
 public:
  static constexpr std::uint32_t kCapacity = 65535;

  // Zero-filled storage; the cursor at its start.
  CVertexBatch();

  // What every producer does first: flags cleared, cursor at the storage start.
  void Reset();
  // Starts a polygon at the cursor; its clip codes join the flags word.
  void BeginPolygon(std::uint32_t flags = 0);
  // The slot the next vertex is written into. When the batch cannot take the vertex and the
  // fan triangles it makes, the polygons before this one are drawn first and this one moves to
  // the storage start.
  CBatchVertex& Vertex();
  // Adds the vertex written at Vertex(): colour overrides, cursor advance, fan expansion.
  void AddVertex();
  void AddVertex(const CBatchVertex& vertex) {
    Vertex() = vertex;
    AddVertex();
  }
  // Draws what the batch holds through the current 3D device as one triangle list, returns the
  // cursor to the start and clears the flags word.
  void Flush();

  std::uint32_t Count() const { return static_cast<std::uint32_t>(m_Cursor - m_Storage.get()); }
  const CBatchVertex* Storage() const { return m_Storage.get(); }

  std::uint32_t m_Flags = 0;
  std::uint32_t m_ConstantColour = 0;  // ARGB
  std::uint32_t m_ConstantAlpha = 0;   // the constant colour's alpha byte, low 24 bits clear
  bool m_UseConstantColour = false;
  bool m_UseConstantAlpha = false;

 private:
  void Draw(std::uint32_t count);

  std::unique_ptr<CBatchVertex[]> m_Storage;
  CBatchVertex* m_Cursor = nullptr;
  CBatchVertex* m_PolygonStart = nullptr;
};
