/*
 * Declares the vertex and draw-record types and two interfaces whose base methods do nothing, so
 * calls through DrawSeam() have no effect until SetDrawSeam installs a derived seam. The base
 * seam's GetVertexBatch returns its own embedded batch. SetDrawSeam keeps only the raw pointer, so
 * the caller keeps the seam alive while it is set; null brings back the default.
 */
#pragma once
// Placeholder for the renderer's draw record and face arrays and the core's vertex batch until the
// 3D pipeline brings them.
#include <cstdint>
#include <vector>

class CDirectDrawSurface;

struct TLVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float rhw = 0.0f;
  std::uint32_t diffuse = 0;
  std::uint32_t specular = 0;
  float u0 = 0.0f;
  float v0 = 0.0f;
  float u1 = 0.0f;
  float v1 = 0.0f;
};

struct DrawRecord {
  CDirectDrawSurface* m_Texture = nullptr;
  bool m_Translucent = false;
  std::uint32_t m_Diffuse = 0xFFFFFFFF;
  bool m_PointFilter = false;
  std::uint8_t m_Mark = 127;
  std::vector<TLVertex> m_Vertices;
};

class CSeamVertexBatch {
 public:
  virtual ~CSeamVertexBatch() = default;
  virtual void SetColour(std::uint32_t colour) {}
  virtual void SetAlpha(std::uint8_t alpha) {}
  virtual void Add(const TLVertex& vertex) {}
  virtual void Flush() {}
};

class C3DDrawSeam {
 public:
  virtual ~C3DDrawSeam() = default;
  virtual void DrawSortedFaces(const DrawRecord& record) {}
  virtual void SetTextBoxStates(bool on, CDirectDrawSurface* texture) {}
  virtual CSeamVertexBatch& GetVertexBatch() { return m_Batch; }

 private:
  CSeamVertexBatch m_Batch;
};

C3DDrawSeam& DrawSeam();
void SetDrawSeam(C3DDrawSeam* seam);
