#pragma once
// The 3D device's states as the renderer sets them: once at start (Reset) and per material
// before each run of sorted faces (ApplyMaterial). ApplyMaterial's cases are one table of state
// writes and batch colour overrides (device_state.cpp).
#include <cstdint>
#include <string>

class CDirectDrawSurface;
class CVertexBatch;

struct C3DMaterial {
  static constexpr std::uint32_t kAlphaTest = 0x1;
  static constexpr std::uint32_t kAdditive = 0x2;
  static constexpr std::uint32_t kTextureFactor = 0x8000;
  static constexpr std::uint32_t kConstantColour = 0x2000000;  // with kAdditive

  std::string m_Name;
  float m_Colour1[4] = {};  // r, g, b, a; producers set it, nothing draws with it
  float m_Colour2[4] = {};  // r, g, b, a in 0..1: the material colour
  std::uint32_t m_Flags = 0;
  std::uint32_t m_Word = 127;
  CDirectDrawSurface* m_Texture = nullptr;  // none for untextured faces
};

// Each component times 255, truncated; anything outside 0..255 (NaN included) is 255.
std::uint32_t PackMaterialColour(const float rgba[4]);

class C3DDeviceState {
 public:
  // Wrap addressing, no blending, stage 0 selecting the diffuse colour, one/one blend factors,
  // linear filters; the colour counter back to 0.
  void Reset();
  // The states of one material (the texture and extra words are not read).
  void ApplyMaterial(CVertexBatch& batch, const C3DMaterial* material, const void* texture,
                     std::uint32_t extra);

  // Faces without a material take a new flat colour at each change.
  static constexpr std::uint32_t kColourStep = 0x102030;
  std::uint32_t m_ColourCounter = 0;
};
