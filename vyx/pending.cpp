// Placeholder entries (zoom, textures, transparency, alpha mask, lightening, shadow, encoders).
#include "vyx/state.h"
#include "vyx/vyx.h"

extern "C" {

// Every zoom, texture, transparency and alpha entry answers the sprite-type error whatever its
// arguments, and draws nothing.
int32_t Vyx_AffZoom(const void*, const VyxTarget*, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return VYX_ERR_SPRITE_TYPE;
}

int32_t Vyx_ZoomCoef(const void*, const VyxTarget*, int32_t, int32_t, float, int32_t) {
  return VYX_ERR_SPRITE_TYPE;
}

int32_t Vyx_AffTexture(const void*, const VyxTarget*, int32_t, int32_t, int32_t) {
  return VYX_ERR_SPRITE_TYPE;
}

int32_t Spw_AffTexture(const void*, const VyxTarget*, int32_t, int32_t, int32_t, int32_t) {
  return VYX_ERR_SPRITE_TYPE;
}

int32_t Vyx_AffTrs(const void*, const VyxTarget*, int32_t, int32_t, int32_t, int32_t) {
  return VYX_ERR_SPRITE_TYPE;
}

int32_t Vyx_AffTrs50(const void*, const VyxTarget*, int32_t, int32_t, int32_t) {
  return VYX_ERR_SPRITE_TYPE;
}

int32_t Vyx_Alpha(const void*, const VyxTarget*, int32_t, int32_t, int32_t) {
  return VYX_ERR_SPRITE_TYPE;
}

// The lighting entries answer the nonzero code that UseLightingTable gives, and otherwise the
// sprite-type error.
int32_t Vyx_Ecl(const void*, const VyxTarget*, int32_t, int32_t, int32_t, int32_t, int32_t,
                int32_t) {
  const int32_t table = vyx::UseLightingTable();
  return table != 0 ? table : VYX_ERR_SPRITE_TYPE;
}

int32_t Spw_Ecl(const void*, const VyxTarget*, int32_t, int32_t, int32_t, int32_t, int32_t) {
  const int32_t table = vyx::UseLightingTable();
  return table != 0 ? table : VYX_ERR_SPRITE_TYPE;
}

// The same rule as the lighting entries, through the shadow table.
int32_t Vyx_Ombre(const void*, const VyxTarget*, int32_t, int32_t, int32_t, int32_t, int32_t,
                  int32_t) {
  const int32_t table = vyx::UseShadowTable();
  return table != 0 ? table : VYX_ERR_SPRITE_TYPE;
}

// Each encoder answers 0 and writes nothing to its output.
int32_t Vyx_CreatVyx(const void*, const void*, void*, int32_t, int32_t, int32_t) { return 0; }

int32_t Vyx_CreatBlock(const void*, void*, int32_t, int32_t, int32_t) { return 0; }

int32_t Vyx_CreatAlpha(const void*, void*, int32_t, int32_t, int32_t) { return 0; }

int32_t Vyx_CreatBlockPal(const void*, void*, int32_t, int32_t, int32_t) { return 0; }

}  // extern "C"
