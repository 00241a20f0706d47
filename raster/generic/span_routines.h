#pragma once
// The generic records' span routines by driver name: the driver table takes each generic
// record's span from here, so a routine lands in its records without touching them.
#include <string_view>

#include "raster/driver_globals.h"
#include "raster/generic/spans_textured_table.h"
#include "raster/generic/spans_untextured.h"

struct NamedSpan {
  std::string_view name;
  RasterRoutine span;
};

inline constexpr NamedSpan kUntexturedSpans[] = {
    {"FlatC", FlatC},       {"Zi32FlatC", Zi32FlatC},     {"Zi32b32C", Zi32b32C},
    {"Zi32b15C", Zi32b15C}, {"ShadowFlatC", ShadowFlatC},
};
