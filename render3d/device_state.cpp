/*
 * Sets the 3D device's states for drawing. Reset writes a fixed baseline and zeroes the colour
 * counter. ApplyMaterial takes the first row of kMaterialCases whose test matches the material. It
 * writes that row's stage states to stage 0, disables stages 1 and 2 when the row asks, writes its
 * render states and alpha test, and finally changes the batch's constant colour fields. Every
 * device write goes through CDirect3DDevice::GetInterface and is skipped when that is null, but
 * the batch changes and the counter still happen. m_ColourCounter persists between calls and
 * advances once per material-less application.
 */
#include "render3d/device_state.h"

#include <span>

#include "framework/directdraw_surface.h"
#include "framework/directx_layer.h"
#include "framework/pixel_format.h"
#include "framework/truncate.h"
#include "render3d/vertex_batch.h"

namespace {

using platform::D3DRenderState;
using platform::D3DStageState;
namespace Op = platform::D3DOperation;
namespace Arg = platform::D3DArgument;
namespace Blend = platform::D3DBlend;

// One state write; kPackedColour stands for the material's packed second colour.
constexpr std::uint32_t kPackedColour = 0xFFFFFFFF;
using platform::RenderWrite;
using platform::StageWrite;
using StateWrite = platform::D3DStateWrite;

// kPerFlag lets the material's kAlphaTest flag switch the alpha test on or off; kOff leaves the
// alpha test to the row's writes.
enum class AlphaTest { kOff, kPerFlag };
// How ApplyMaterial rewrites the batch's constant colour and alpha fields after the device writes;
// fields a value does not name keep what the batch had.
enum class Overrides {
  kUnchanged,
  kCounterColour,   // the counter advances and becomes the constant colour
  kConstantColour,  // constant colour from the material, use-constant-colour on
  kColourOff,
  kBothOff,
  kConstantAlpha,  // constant colour from the material, use-constant-alpha on, colour off
};

// One row of kMaterialCases per value; Matches holds the test for each.
enum class Case {
  kNoMaterial,
  kNoTexture,
  kAdditiveConstant,
  kAdditive,
  kTextureFactor,
  kAlphaTexture,
  kPlainTexture
};

// One row: its test, whether the material's texture is bound to stage 0, the state writes, and the
// follow-up steps.
struct MaterialStates {
  Case which;
  bool setTexture;
  std::span<const StateWrite> writes;
  bool stagesOff;  // colour and alpha operations of stages 1 and 2 disabled
  AlphaTest alphaTest;
  Overrides overrides;
};

// Colour comes from argument 2, which Reset sets to the diffuse colour; no row here writes that
// argument.
constexpr StateWrite kSelectDiffuse[] = {
    StageWrite(D3DStageState::kColourOperation, Op::kSelectArgument2),
    RenderWrite(D3DRenderState::kAlphaTestEnable, 0)};
// Additive: one/one blending adds the face onto the target, and depth writes are off so it hides
// nothing behind it.
constexpr StateWrite kAdditiveModulate2x[] = {
    StageWrite(D3DStageState::kColourOperation, Op::kModulate2x),
    RenderWrite(D3DRenderState::kAlphaBlendEnable, 1),
    RenderWrite(D3DRenderState::kSourceBlend, Blend::kOne),
    RenderWrite(D3DRenderState::kDestinationBlend, Blend::kOne),
    RenderWrite(D3DRenderState::kZWriteEnable, 0)};
constexpr StateWrite kAdditiveTexture[] = {
    StageWrite(D3DStageState::kColourOperation, Op::kSelectArgument1),
    RenderWrite(D3DRenderState::kAlphaBlendEnable, 1),
    RenderWrite(D3DRenderState::kSourceBlend, Blend::kOne),
    RenderWrite(D3DRenderState::kDestinationBlend, Blend::kOne),
    RenderWrite(D3DRenderState::kZWriteEnable, 0)};
// Modulates texture colour and alpha by the texture factor; the factor's kPackedColour marker
// becomes the material's packed colour when the render states are written.
constexpr StateWrite kFactorTexture[] = {
    StageWrite(D3DStageState::kColourArgument1, Arg::kTexture),
    StageWrite(D3DStageState::kColourOperation, Op::kModulate),
    StageWrite(D3DStageState::kColourArgument2, Arg::kTextureFactor),
    StageWrite(D3DStageState::kAlphaArgument1, Arg::kTexture),
    StageWrite(D3DStageState::kAlphaOperation, Op::kModulate),
    StageWrite(D3DStageState::kAlphaArgument2, Arg::kTextureFactor),
    RenderWrite(D3DRenderState::kTextureFactor, kPackedColour),
    RenderWrite(D3DRenderState::kAlphaBlendEnable, 1),
    RenderWrite(D3DRenderState::kSourceBlend, Blend::kBothSourceAlpha),
    RenderWrite(D3DRenderState::kDestinationBlend, Blend::kInverseSourceAlpha)};
// Colour from the texture, blended with one / inverse source alpha, so the texture's colour is
// added as is and its alpha darkens what lies beneath.
constexpr StateWrite kAlphaTexture[] = {
    StageWrite(D3DStageState::kColourArgument1, Arg::kTexture),
    StageWrite(D3DStageState::kColourOperation, Op::kSelectArgument1),
    StageWrite(D3DStageState::kColourArgument2, Arg::kCurrent),
    StageWrite(D3DStageState::kAlphaArgument2, Arg::kTexture),
    StageWrite(D3DStageState::kAlphaOperation, Op::kSelectArgument1),
    StageWrite(D3DStageState::kAlphaArgument2, Arg::kCurrent),
    RenderWrite(D3DRenderState::kAlphaBlendEnable, 1),
    RenderWrite(D3DRenderState::kSourceBlend, Blend::kOne),
    RenderWrite(D3DRenderState::kDestinationBlend, Blend::kInverseSourceAlpha)};
// Texture colour times argument 2, alpha from argument 2 alone, with ordinary source-alpha
// blending.
constexpr StateWrite kPlainTexture[] = {
    StageWrite(D3DStageState::kColourOperation, Op::kModulate),
    StageWrite(D3DStageState::kAlphaOperation, Op::kSelectArgument2),
    RenderWrite(D3DRenderState::kAlphaBlendEnable, 1),
    RenderWrite(D3DRenderState::kSourceBlend, Blend::kSourceAlpha),
    RenderWrite(D3DRenderState::kDestinationBlend, Blend::kInverseSourceAlpha)};

// The cases in the order they are tested.
constexpr MaterialStates kMaterialCases[] = {
    {Case::kNoMaterial, false, kSelectDiffuse, false, AlphaTest::kOff, Overrides::kCounterColour},
    {Case::kNoTexture, false, kSelectDiffuse, false, AlphaTest::kOff, Overrides::kUnchanged},
    {Case::kAdditiveConstant, true, kAdditiveModulate2x, false, AlphaTest::kOff,
     Overrides::kConstantColour},
    {Case::kAdditive, true, kAdditiveTexture, false, AlphaTest::kOff, Overrides::kColourOff},
    {Case::kTextureFactor, true, kFactorTexture, true, AlphaTest::kPerFlag, Overrides::kUnchanged},
    {Case::kAlphaTexture, true, kAlphaTexture, true, AlphaTest::kOff, Overrides::kBothOff},
    {Case::kPlainTexture, true, kPlainTexture, false, AlphaTest::kPerFlag,
     Overrides::kConstantAlpha},
};

// Only valid in table order: the rows after kNoMaterial dereference the material, and
// kAlphaTexture dereferences the texture, which kNoTexture has already ruled out.
// kAdditiveConstant comes before kAdditive so that a material with both flags takes it.
// kPlainTexture always matches, so ApplyMaterial always finds a row.
bool Matches(Case which, const C3DMaterial* material) {
  switch (which) {
    case Case::kNoMaterial:
      return material == nullptr;
    case Case::kNoTexture:
      return material->m_Texture == nullptr;
    case Case::kAdditiveConstant:
      return (material->m_Flags & C3DMaterial::kAdditive) &&
             (material->m_Flags & C3DMaterial::kConstantColour);
    case Case::kAdditive:
      return (material->m_Flags & C3DMaterial::kAdditive) != 0;
    case Case::kTextureFactor:
      return (material->m_Flags & C3DMaterial::kTextureFactor) != 0;
    case Case::kAlphaTexture:
      // Needs a texture whose format's alpha mask has a MaskWidth above 1.
      return MaskWidth(material->m_Texture->m_Format.m_AlphaMask) > 1;
    case Case::kPlainTexture:
      return true;
  }
  return false;
}

void SetRender(platform::IDirect3DDevice* device, D3DRenderState state, std::uint32_t value) {
  if (device) device->SetRenderState(state, value);
}

void SetStage(platform::IDirect3DDevice* device, std::uint32_t stage, D3DStageState state,
              std::uint32_t value) {
  if (device) device->SetTextureStageState(stage, state, value);
}

}  // namespace

// The cast to unsigned turns a negative truncation into a huge value, so both ends clamp to 255;
// e.g. 0.5 gives 127 and -0.1 gives -25, which becomes 255. Packed as alpha, red, green, blue from
// the top byte: {1, 0.5, 0, 1} gives 0xFFFF7F00.
std::uint32_t PackMaterialColour(const float rgba[4]) {
  const auto channel = [](float value) -> std::uint32_t {
    const std::int32_t scaled = TruncateToInt32(value * 255.0f);
    return static_cast<std::uint32_t>(scaled) > 255 ? 255u : static_cast<std::uint32_t>(scaled);
  };
  return channel(rgba[3]) << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}

void C3DDeviceState::Reset() {
  platform::IDirect3DDevice* const device = CDirect3DDevice::GetInterface();
  SetStage(device, 0, D3DStageState::kAddressU, platform::D3DAddress::kWrap);
  SetStage(device, 0, D3DStageState::kAddressV, platform::D3DAddress::kWrap);
  SetRender(device, D3DRenderState::kAlphaBlendEnable, 0);
  SetStage(device, 0, D3DStageState::kColourArgument1, Arg::kTexture);
  SetStage(device, 0, D3DStageState::kColourArgument2, Arg::kDiffuse);
  SetStage(device, 0, D3DStageState::kColourOperation, Op::kSelectArgument2);
  SetStage(device, 0, D3DStageState::kAlphaArgument1, Arg::kTexture);
  SetStage(device, 0, D3DStageState::kAlphaArgument2, Arg::kDiffuse);
  SetStage(device, 0, D3DStageState::kAlphaOperation, Op::kSelectArgument2);
  SetRender(device, D3DRenderState::kSourceBlend, Blend::kOne);
  SetRender(device, D3DRenderState::kDestinationBlend, Blend::kOne);
  SetStage(device, 0, D3DStageState::kMagnificationFilter, platform::D3DFilter::kLinear);
  SetStage(device, 0, D3DStageState::kMinificationFilter, platform::D3DFilter::kLinear);
  // The material-less colour sequence starts again from its first step after every Reset.
  m_ColourCounter = 0;
}

void C3DDeviceState::ApplyMaterial(CVertexBatch& batch, const C3DMaterial* material,
                                   const void* texture, std::uint32_t extra) {
  platform::IDirect3DDevice* const device = CDirect3DDevice::GetInterface();
  const MaterialStates* states = nullptr;
  // First match wins, so row order is the priority order.
  for (const MaterialStates& candidate : kMaterialCases) {
    if (Matches(candidate.which, material)) {
      states = &candidate;
      break;
    }
  }
  // Only rows that have a material read packed; 0 keeps it defined for the no-material row.
  const std::uint32_t packed = material ? PackMaterialColour(material->m_Colour2) : 0;

  // Rows with setTexture all come after kNoTexture, so the material and its texture are both
  // non-null here.
  if (states->setTexture && device) device->SetTexture(0, material->m_Texture->GetTextureShared());
  // The texture stages first, then the render states.
  for (const StateWrite& write : states->writes) {
    if (write.stage) SetStage(device, 0, static_cast<D3DStageState>(write.state), write.value);
  }
  if (states->stagesOff) {
    for (std::uint32_t stage : {1u, 2u}) {
      SetStage(device, stage, D3DStageState::kColourOperation, Op::kDisable);
      SetStage(device, stage, D3DStageState::kAlphaOperation, Op::kDisable);
    }
  }
  for (const StateWrite& write : states->writes) {
    // Only render writes are substituted; a stage write would pass the marker value through raw.
    const std::uint32_t value = write.value == kPackedColour ? packed : write.value;
    if (!write.stage) SetRender(device, static_cast<D3DRenderState>(write.state), value);
  }
  // Both kPerFlag rows come after kNoMaterial, so the material is non-null. The reference of 1
  // with greater-or-equal drops only texels whose alpha is 0.
  if (states->alphaTest == AlphaTest::kPerFlag) {
    if (material->m_Flags & C3DMaterial::kAlphaTest) {
      SetRender(device, D3DRenderState::kAlphaTestEnable, 1);
      SetRender(device, D3DRenderState::kAlphaReference, 1);
      SetRender(device, D3DRenderState::kAlphaFunction, platform::D3DCompare::kGreaterEqual);
    } else {
      SetRender(device, D3DRenderState::kAlphaTestEnable, 0);
    }
  }

  switch (states->overrides) {
    case Overrides::kUnchanged:
      break;
    case Overrides::kCounterColour:
      // Wraps modulo 2^32; the alpha byte stays 0 for 15 steps, and at the 16th step the counter
      // is 0x1020300, giving alpha 0x01000000.
      m_ColourCounter += kColourStep;
      batch.m_ConstantColour = m_ColourCounter;
      batch.m_ConstantAlpha = m_ColourCounter & 0xFF000000;
      batch.m_UseConstantColour = true;
      break;
    case Overrides::kConstantColour:
      batch.m_ConstantColour = packed;
      batch.m_ConstantAlpha = packed & 0xFF000000;
      batch.m_UseConstantColour = true;
      break;
    // The constant alpha fields keep whatever the batch held.
    case Overrides::kColourOff:
      batch.m_UseConstantColour = false;
      break;
    case Overrides::kBothOff:
      batch.m_UseConstantColour = false;
      batch.m_UseConstantAlpha = false;
      break;
    // The colour is stored but not used; only its alpha byte is applied.
    case Overrides::kConstantAlpha:
      batch.m_ConstantColour = packed;
      batch.m_ConstantAlpha = packed & 0xFF000000;
      batch.m_UseConstantAlpha = true;
      batch.m_UseConstantColour = false;
      break;
  }
}
