/*
 * Turns object-space polygons into projected face records and draws them in depth order through
 * the bound vertex batch. AddPolygon moves each point into camera space, checks its clip codes,
 * projects it and appends the vertex; the face keeps its first vertex, count, combined codes and
 * mean 1/z. EndScene runs DrawSortedFaces, which orders pointers to the faces, sets states only
 * when material or texture changes, and copies each vertex into the batch, timing the whole pass.
 * BeginScene comes first in each scene, since it empties the arrays AddPolygon appends to.
 */
#include "render3d/scene_buffer.h"

#include <algorithm>

#include "framework/directx_layer.h"
#include "framework/program_clock.h"
#include "render3d/vertex_batch.h"

// Example: focal 100, centre 320, x 2 at z 4: w = 0.25 and screen x = 2 * 100 * 0.25 + 320 = 370.
CProjected ProjectToScreen(const C3DCamera& camera, const C3DVector& point) {
  const float w = 1.0f / point.z;
  return {point.x * camera.m_FocalX * w + camera.m_CenterX,
          point.y * camera.m_FocalY * w + camera.m_CenterY, camera.m_DepthA - camera.m_DepthB * w,
          w};
}

C3DSceneBuffer::C3DSceneBuffer(std::uint32_t vertices, std::uint32_t faces, std::uint32_t fourth)
    : CMeshBuffer(vertices, faces, fourth) {
  // m_Order holds pointers into m_Faces, which is why it is rebuilt only after every append.
  m_Vertices.reserve(kReserved);
  m_Faces.reserve(kReserved);
  m_Order.reserve(kReserved);
  m_Scratch.diffuse = 0xFFFFFFFF;
}

void C3DSceneBuffer::BeginScene() {
  if (CVertexBatch* batch = Batch()) batch->Reset();
  if (platform::IDirect3DDevice* device = CDirect3DDevice::GetInterface()) device->BeginScene();
  m_Vertices.clear();
  m_Faces.clear();
  m_Materials.clear();
}

// m_Scratch keeps its colours and second texture pair from whatever was set on it; only u, v and
// position change per point.
void C3DSceneBuffer::AddPolygon(const C3DVector* points, const float (*uv)[2], std::size_t count) {
  C3DFace face;
  face.material = m_CurrentMaterial;
  face.first = static_cast<std::uint32_t>(m_Vertices.size());
  for (std::size_t i = 0; i < count; ++i) {
    m_Scratch.u = uv[i][0];
    m_Scratch.v = uv[i][1];
    const C3DVector camera = m_Transform.m_Matrix.Transform(points[i]) + m_Transform.m_Translation;
    const std::uint8_t codes = m_Camera.GetClipCodes(camera);
    if (codes & kClipNear) {
      // Marking -1 makes the check below drop the face, even when earlier points were appended.
      face.count = -1;
      break;
    }
    const CProjected screen = ProjectToScreen(m_Camera, camera);
    m_Scratch.x = screen.x;
    m_Scratch.y = screen.y;
    m_Scratch.z = screen.z;
    m_Scratch.rhw = screen.w;
    m_Vertices.push_back(m_Scratch);
    face.flags |= codes;
    face.depth += screen.w;
    ++face.count;
  }
  // A rejected face's vertices stay in the array, referenced by no face.
  if (face.count <= 0) return;
  // Example: three points with 1/z of 0.5, 0.25 and 0.25 give depth 1/3. A zero-point call returns
  // above too.
  face.depth /= static_cast<float>(face.count);
  m_Faces.push_back(face);
}

void C3DSceneBuffer::EndScene() {
  DrawSortedFaces();
  if (CVertexBatch* batch = Batch()) batch->Flush();
  if (platform::IDirect3DDevice* device = CDirect3DDevice::GetInterface()) device->EndScene();
}

void C3DSceneBuffer::DrawSortedFaces() {
  CVertexBatch* const bound = Batch();
  if (m_Faces.empty() || bound == nullptr) return;
  m_Order.clear();
  for (C3DFace& face : m_Faces) m_Order.push_back(&face);
  // Ascending 1/z puts the farthest faces first; stability keeps equal depths in the order they
  // were added.
  std::stable_sort(m_Order.begin(), m_Order.end(),
                   [](const C3DFace* a, const C3DFace* b) { return a->depth < b->depth; });

  m_DrawStart = ProcessClock().GetTime();
  const C3DMaterial* material = nullptr;
  const void* texture = nullptr;
  CVertexBatch& batch = *bound;
  C3DDeviceState* const state = DeviceState();
  for (const C3DFace* face : m_Order) {
    // Pointers are compared, so two equal materials at different addresses still cause a flush.
    if (face->material != material || face->texture != texture) {
      batch.Flush();
      if (state) state->ApplyMaterial(batch, face->material, face->texture, face->extra);
      material = face->material;
      texture = face->texture;
    }
    batch.BeginPolygon(face->flags);
    for (std::int32_t i = 0; i < face->count; ++i) {
      const C3DFaceVertex& source = m_Vertices[face->first + static_cast<std::uint32_t>(i)];
      CBatchVertex& slot = batch.Vertex();
      // Fields outside the face's attribute mask keep whatever the batch slot already held.
      if (face->attributes & FaceAttribute::kDiffuse) slot.diffuse = source.diffuse;
      if (face->attributes & FaceAttribute::kSpecular) slot.specular = source.specular;
      if (face->attributes & FaceAttribute::kTexture1) {
        slot.u = source.u;
        slot.v = source.v;
      }
      if (face->attributes & FaceAttribute::kTexture2) {
        slot.u2 = source.u2;
        slot.v2 = source.v2;
      }
      slot.x = source.x;
      slot.y = source.y;
      slot.z = source.z;
      slot.rhw = source.rhw;
      batch.AddVertex();
    }
  }
  batch.Flush();
  m_DrawTime += ProcessClock().GetTime() - m_DrawStart;
}
