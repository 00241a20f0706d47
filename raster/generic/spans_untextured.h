#pragma once
// The generic spans that draw no texture: flat, z-buffered flat, depth only (32- and 16-bit) and
// the shadow pass. Each fills the columns SpanFirstX to SpanEndX - 1 of the current line and
// changes no shared state.

void FlatC();
void Zi32FlatC();
void Zi32b32C();
void Zi32b15C();
void ShadowFlatC();
