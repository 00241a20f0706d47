/*
 * Draws a panorama as a cube 20 wide centred on the viewer, one picture on each of its six faces,
 * through either the software warp renderer or a Direct3D device. Turn rotates the eight corners
 * by the view's rotation and flags those behind the near plane. For each face, Emit then builds
 * the screen polygon, projecting corners lazily through ProjectCorner and clipping faces that
 * cross the plane. Turn must run before each frame's draw, since all six faces share the flags and
 * projection cache it resets. SetGeometry sets the texture coordinates, which do not depend on the
 * view.
 */
#include "world/panorama_cube.h"

#include <optional>

#include "framework/directx_layer.h"
#include "framework/pixel_buffer.h"
#include "platform/device3d/direct3d_states.h"
#include "platform/display/directx_system.h"
#include "raster/driver_globals.h"
#include "raster/screen_vertex.h"
#include "render3d/camera.h"
#include "render3d/vertex_batch.h"
#include "render3d/warp_renderer.h"

namespace {

using platform::D3DRenderState;
using platform::D3DStageState;
using platform::RenderWrite;
using platform::StageWrite;

}  // namespace

// For each face and corner, which of SetGeometry's two bounds (0 low, 1 high) gives u and v. The
// rows for behind, left and right run the same cycle as the others, started two corners later, so
// those pictures are turned half round on their quads.
const std::uint8_t CPanoramaCube::kFaceBounds[kFaces][4][2] = {
    {{0, 1}, {1, 1}, {1, 0}, {0, 0}},  // ahead
    {{1, 0}, {0, 0}, {0, 1}, {1, 1}},  // behind
    {{0, 1}, {1, 1}, {1, 0}, {0, 0}},  // above
    {{0, 1}, {1, 1}, {1, 0}, {0, 0}},  // below
    {{1, 0}, {0, 0}, {0, 1}, {1, 1}},  // left
    {{1, 0}, {0, 0}, {0, 1}, {1, 1}},  // right
};

namespace {

constexpr std::uint32_t kSoftTextureLock = 0x20000000;

// The states set per face, in order. Colour and alpha from the texture alone: texels of alpha 0
// are not drawn.
constexpr platform::D3DStateWrite kFaceStates[] = {
    RenderWrite(D3DRenderState::kAlphaTestEnable, 1),
    RenderWrite(D3DRenderState::kAlphaReference, 1),
    RenderWrite(D3DRenderState::kAlphaFunction, platform::D3DCompare::kGreaterEqual),
    RenderWrite(D3DRenderState::kAlphaBlendEnable, 1),
    RenderWrite(D3DRenderState::kSourceBlend, platform::D3DBlend::kSourceAlpha),
    RenderWrite(D3DRenderState::kDestinationBlend, platform::D3DBlend::kInverseSourceAlpha),
    StageWrite(D3DStageState::kColourOperation, platform::D3DOperation::kSelectArgument1),
    StageWrite(D3DStageState::kAlphaOperation, platform::D3DOperation::kSelectArgument1),
};

}  // namespace

// Corners 0 to 3 lie at z = 10 and corners 4 to 7 at z = -10, each set going round the same way.
const std::array<C3DVector, CPanoramaCube::kCorners> CPanoramaCube::kCube = {{
    {-10, 10, 10},
    {10, 10, 10},
    {10, -10, 10},
    {-10, -10, 10},
    {-10, 10, -10},
    {10, 10, -10},
    {10, -10, -10},
    {-10, -10, -10},
}};

// The four kCube corners of each face in panorama order, listed in the order kFaceBounds gives
// their texture coordinates.
const std::array<std::array<std::uint16_t, 4>, CPanoramaCube::kFaces> CPanoramaCube::kFaceCorners =
    {{{0, 1, 2, 3}, {7, 6, 5, 4}, {3, 2, 6, 7}, {4, 5, 1, 0}, {3, 7, 4, 0}, {6, 2, 1, 5}}};

CPanoramaCube::CPanoramaCube() { SetGeometry(kLow, kHighWhole); }

// Fills 24 coordinate pairs. For example, ahead's corner 0 has bounds indices {0, 1}, so it gets
// (low, high).
void CPanoramaCube::SetGeometry(float low, float high) {
  const float bounds[2] = {low, high};
  for (std::uint32_t f = 0; f < kFaces; ++f) {
    for (std::uint32_t c = 0; c < 4; ++c) {
      m_TexCoords[f * 4 + c] = {bounds[kFaceBounds[f][c][0]], bounds[kFaceBounds[f][c][1]]};
    }
  }
}

// Only the matrix's upper 3×3 is used, applied as a row vector times the matrix, so the cube turns
// with the camera but never moves away from the viewer.
void CPanoramaCube::Turn(const C3DMatrix& view) {
  const auto& m = view.m;
  for (std::uint32_t i = 0; i < kCorners; ++i) {
    const C3DVector& p = kCube[i];
    m_Turned[i] = {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0],
                   p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1],
                   p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2]};
    // Assigning the flags instead of or-ing them also clears kProjected, so every corner is
    // projected afresh after a turn.
    m_Flags[i] = m_Turned[i].z < kNearZ ? kBehind : 0;
  }
  m_ProjectionCount = 0;
}

const CPanoramaCube::Projected& CPanoramaCube::ProjectCorner(std::uint32_t corner,
                                                             const C3DCamera& camera) {
  // A corner belongs to three faces; it is projected for the first of them.
  if ((m_Flags[corner] & kProjected) == 0) {
    const C3DVector& p = m_Turned[corner];
    // Only corners not flagged behind reach this point, so the divide never takes a corner behind
    // the near plane.
    const float w = 1.0f / p.z;
    m_Projected[corner] = {p.x * camera.m_FocalX * w + camera.m_CenterX,
                           w * (p.y * camera.m_FocalY) + camera.m_CenterY, w};
    m_Flags[corner] |= kProjected;
    ++m_ProjectionCount;
  }
  return m_Projected[corner];
}

std::uint32_t CPanoramaCube::Emit(std::uint32_t face, const C3DCamera& camera,
                                  std::array<Vertex, kMaxPolygon>& out) {
  const auto& corners = kFaceCorners[face];
  std::uint32_t andFlags = ~0u, orFlags = 0;
  for (std::uint16_t c : corners) {
    andFlags &= m_Flags[c];
    orFlags |= m_Flags[c];
  }
  // All four corners behind the plane: the face is out of sight and gives no polygon.
  if (andFlags & kBehind) return 0;
  const auto* uv = &m_TexCoords[face * 4];
  std::uint32_t count = 0;
  const auto emitCorner = [&](std::uint32_t k) {
    const Projected& p = ProjectCorner(corners[k], camera);
    out[count++] = {p.x, p.y, p.w, uv[k][0], uv[k][1]};
  };
  if ((orFlags & kBehind) == 0) {
    for (std::uint32_t k = 0; k < 4; ++k) emitCorner(k);
    return count;
  }
  // The crossing of edge from -> to with the plane, at the fraction a of the way.
  const auto emitCrossing = [&](std::uint32_t from, std::uint32_t to, float a) {
    const C3DVector& p = m_Turned[corners[from]];
    const C3DVector& q = m_Turned[corners[to]];
    const float x = p.x + a * (q.x - p.x);
    const float y = p.y + a * (q.y - p.y);
    // A crossing is projected with w fixed at 0.5 instead of going through ProjectCorner, and its
    // texture coordinates are interpolated at the same fraction a.
    out[count++] = {x * camera.m_FocalX * 0.5f + camera.m_CenterX,
                    y * camera.m_FocalY * 0.5f + camera.m_CenterY, 0.5f,
                    uv[from][0] + a * (uv[to][0] - uv[from][0]),
                    uv[from][1] + a * (uv[to][1] - uv[from][1])};
  };
  // Clips the quad edge by edge, from previous to k. Entering the visible side adds the crossing
  // and then the corner; leaving it adds the crossing alone. One corner behind gives 3 corners + 2
  // crossings = 5 vertices, two give 4 and three give 3.
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::uint32_t previous = (k + 3) % 4;
    const bool currentBehind = (m_Flags[corners[k]] & kBehind) != 0;
    const bool previousBehind = (m_Flags[corners[previous]] & kBehind) != 0;
    const float zc = m_Turned[corners[k]].z;
    const float zp = m_Turned[corners[previous]].z;
    if (!currentBehind) {
      // Here a runs from k toward previous, so zc + a·(zp − zc) equals kNearZ.
      if (previousBehind) emitCrossing(k, previous, (kNearZ - zc) / (zp - zc));
      emitCorner(k);
    } else if (!previousBehind) {
      emitCrossing(previous, k, (kNearZ - zp) / (zc - zp));
    }
  }
  return count;
}

void CPanoramaCube::DrawWarp(CWarpRenderer& warp, const C3DCamera& camera,
                             const std::array<CPixelBuffer*, kFaces>& faces) {
  std::array<Vertex, kMaxPolygon> polygon;
  for (std::uint32_t f = 0; f < kFaces; ++f) {
    CPixelBuffer* texture = faces[f];
    std::optional<CPixelBufferLock> lock;
    // The lock lives in the optional until the iteration ends, so the texture stays locked while
    // PolygonRoutine reads it. A null face is drawn with no texture.
    if (texture != nullptr) lock.emplace(*texture, kSoftTextureLock);
    warp.SetTexture(texture);
    warp.SetDepthTexture(nullptr);
    warp.SelectRoutines(WarpFlag::kPanorama);
    const std::uint32_t count = Emit(f, camera, polygon);
    // Empties the shared screen vertex batch, so each face's polygon starts from nothing.
    ScreenVertexEnd = ScreenVertexBatch;
    for (std::uint32_t i = 0; i < count; ++i)
      AppendScreenVertex(ScreenVertex{polygon[i].x, polygon[i].y, polygon[i].w, polygon[i].u,
                                      polygon[i].v, 0, 0, 0, 0});
    // Fewer than three vertices form no polygon, which happens when Emit returns 0.
    if (count >= 3 && PolygonRoutine != nullptr) PolygonRoutine();
  }
}

void CPanoramaCube::DrawDevice(
    CVertexBatch& batch, const C3DCamera& camera,
    const std::array<std::shared_ptr<platform::IDirect3DTexture>, kFaces>& faces) {
  platform::IDirect3DDevice* device = CDirect3DDevice::GetInterface();
  if (device == nullptr) return;
  std::array<Vertex, kMaxPolygon> polygon;
  for (std::uint32_t f = 0; f < kFaces; ++f) {
    device->SetRenderState(D3DRenderState::kAlphaBlendEnable, 0);
    // Depth writing and testing are saved and switched off, so the cube leaves no depth behind and
    // later geometry draws over it.
    std::uint32_t zWrite = 0, zEnable = 0;
    device->GetRenderState(D3DRenderState::kZWriteEnable, &zWrite);
    device->GetRenderState(D3DRenderState::kZEnable, &zEnable);
    device->SetRenderState(D3DRenderState::kZWriteEnable, 0);
    device->SetRenderState(D3DRenderState::kZEnable, 0);
    device->SetTextureStageState(0, D3DStageState::kColourOperation,
                                 platform::D3DOperation::kSelectArgument1);
    device->SetTexture(0, faces[f]);
    for (const platform::D3DStateWrite& s : kFaceStates) platform::ApplyStateWrite(*device, s);

    // The flags are or-ed before Emit, which may add kProjected to corners not yet projected.
    std::uint32_t orFlags = 0;
    for (std::uint16_t c : kFaceCorners[f]) orFlags |= m_Flags[c];
    const std::uint32_t count = Emit(f, camera, polygon);
    if (count != 0) {
      batch.BeginPolygon((orFlags & 0x7F) | 0x0F);
      for (std::uint32_t i = 0; i < count; ++i) {
        CBatchVertex& v = batch.Vertex();
        v.x = polygon[i].x;
        v.y = polygon[i].y;
        // Stores the reciprocal depth as rhw and derives z from it as 1 − w.
        v.z = 1.0f - polygon[i].w;
        v.rhw = polygon[i].w;
        v.u = polygon[i].u;
        v.v = polygon[i].v;
        batch.AddVertex();
      }
      batch.Flush();
    }
    // Restores the saved depth states after every face, not once at the end.
    device->SetRenderState(D3DRenderState::kZWriteEnable, zWrite);
    device->SetRenderState(D3DRenderState::kZEnable, zEnable);
  }
}
