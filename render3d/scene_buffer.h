#pragma once
// The transform stage: a producer's polygons in object space become screen-space faces, queued
// for one producer scene, sorted back to front by mean 1/z and drawn through a vertex batch,
// with the device states set once per run of faces sharing a material.
#include <cstdint>
#include <list>
#include <variant>
#include <vector>

#include "render3d/camera.h"
#include "render3d/device_state.h"
#include "render3d/frame.h"
#include "render3d/vector.h"

class CRasterizer;
class CVertexBatch;

// The software device's state beside the software rasteriser: two bytes, 0 then 1.
struct C3DSoftwareState {
  std::uint8_t m_Bytes[2] = {0, 1};
};

struct C3DFaceVertex {
  float x = 0.0f;  // screen pixels
  float y = 0.0f;
  float z = 0.0f;  // depth 0..1
  float rhw = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
  float u2 = 0.0f;
  float v2 = 0.0f;
  std::uint32_t diffuse = 0;
  std::uint32_t specular = 0;
};

// Attribute groups a face copies into the batch.
namespace FaceAttribute {
inline constexpr std::uint32_t kDiffuse = 1;
inline constexpr std::uint32_t kSpecular = 2;
inline constexpr std::uint32_t kTexture1 = 4;
inline constexpr std::uint32_t kTexture2 = 8;
inline constexpr std::uint32_t kAll = 15;
}  // namespace FaceAttribute

struct C3DFace {
  std::uint32_t flags = 0;  // OR of its vertices' clip codes
  std::uint32_t attributes = FaceAttribute::kAll;
  std::int32_t count = 0;  // -1: rejected at the near plane
  float depth = 0.0f;      // mean 1/z
  const C3DMaterial* material = nullptr;
  const void* texture = nullptr;
  std::uint32_t first = 0;  // first vertex in the vertex array
  std::uint32_t extra = 0;
};

// (x, y, z, 1/z) of a camera-space point: near maps to depth 0, far to 1.
struct CProjected {
  float x, y, z, w;
};
CProjected ProjectToScreen(const C3DCamera& camera, const C3DVector& point);

// The transform-stage base: its capacities only (no operation reads its work arrays).
class CMeshBuffer {
 public:
  CMeshBuffer(std::uint32_t vertices, std::uint32_t faces, std::uint32_t fourth)
      : m_VertexCapacity(vertices), m_FaceCapacity(faces), m_FourthCapacity(fourth) {}

  std::uint32_t m_VertexCapacity;
  std::uint32_t m_FaceCapacity;
  std::uint32_t m_FourthCapacity;
  float m_Epsilon = 0.01f;
  double m_DrawStart = 0.0;  // seconds
  double m_DrawTime = 0.0;   // accumulated seconds of DrawSortedFaces
};

class C3DSceneBuffer : public CMeshBuffer {
 public:
  static constexpr std::uint32_t kReserved = 2048;

  C3DSceneBuffer(std::uint32_t vertices, std::uint32_t faces, std::uint32_t fourth);

  // A buffer is bound to one device: the 3D device, through the batch that receives the
  // vertices and the states the materials are set on, or the software rasteriser and its state,
  // which take no faces (a scene on it draws nothing).
  void Bind(CVertexBatch* batch, C3DDeviceState* state) { m_Binding = Hardware{batch, state}; }
  void Bind(CRasterizer* device, C3DSoftwareState* state) { m_Binding = Software{device, state}; }
  // What it is bound to; null for the other device, and for both before a Bind.
  CVertexBatch* Batch() const { return Field(&Hardware::m_Batch); }
  C3DDeviceState* DeviceState() const { return Field(&Hardware::m_State); }
  CRasterizer* Rasterizer() const { return Field(&Software::m_Device); }
  C3DSoftwareState* SoftwareState() const { return Field(&Software::m_State); }

  // A producer scene: BeginScene, then per polygon AddPolygon, then EndScene.
  // Clears the batch, begins the device's scene, empties the arrays and the material list.
  void BeginScene();
  // One face of the current material from object-space points and their texture pairs (the
  // scratch vertex's colours); a face with a point nearer than the near plane is dropped whole.
  void AddPolygon(const C3DVector* points, const float (*uv)[2], std::size_t count);
  // Draws the sorted faces, flushes the batch and ends the device's scene.
  void EndScene();

  // Sorts the queued faces back to front (stable) and draws them through the batch.
  void DrawSortedFaces();

  std::vector<C3DFaceVertex> m_Vertices;
  std::vector<C3DFace> m_Faces;
  std::vector<C3DFace*> m_Order;
  std::list<C3DMaterial> m_Materials;
  C3DTransform m_Transform;  // object space to camera space (the scale is not applied)
  C3DCamera m_Camera;
  const C3DMaterial* m_CurrentMaterial = nullptr;
  C3DFaceVertex m_Scratch;  // diffuse 0xFFFFFFFF at construction

 private:
  struct Hardware {
    CVertexBatch* m_Batch;
    C3DDeviceState* m_State;
  };
  struct Software {
    CRasterizer* m_Device;
    C3DSoftwareState* m_State;
  };
  template <class Binding, class T>
  T* Field(T* Binding::*field) const {
    const Binding* bound = std::get_if<Binding>(&m_Binding);
    return bound != nullptr ? bound->*field : nullptr;
  }

  std::variant<std::monostate, Hardware, Software> m_Binding;
};
