/*
 * Builds the rasteriser's driver records at compile time, one per row of kDriverRows. Each record
 * holds the row's mask, its render-state flags, its polygon, triangle and span routines, and its
 * name. BuildTable takes each record's flags from its name through DriverNameFlags. For listed
 * records kFlagsExceptions replaces them, and perspective records of three exact masks gain
 * kTunedPerspective. RoutinesOf then picks routines by the mask's class byte: tuned families go
 * through tuned::PairFor and tuned::TexturedSpanFor, and every other record gets the generic C
 * polygon and triangle with its span looked up by name.
 */
#include "raster/generic/driver_table.h"

#include "raster/generic/polygon.h"
#include "raster/generic/span_routines.h"
#include "raster/k63d/k63d_family.h"
#include "raster/mmx/mmx_family.h"
#include "raster/tuned/tuned_spans.h"
#include "raster/pentium/pentium_family.h"

namespace {

// Not constexpr: a generic record whose name no span carries stops the table's constant build,
// so no record of the table can draw nothing for want of its routine.
RasterRoutine NoSpanNamed(std::string_view) { return nullptr; }

// The three routines one record draws with, as RoutinesOf hands them to BuildTable, which copies
// them field by field into the record in this order.
struct FamilyRoutines {
  // Always set: the wireframe polygon for record 0, the generic C polygon for generic classes, and
  // the family pair's polygon for tuned classes.
  RasterRoutine polygon;
  // Null for record 0. Otherwise it comes from the family pair or is the generic C triangle, so it
  // depends on the flags and the class byte but never on the name.
  RasterRoutine triangle;
  // Null for record 0, and also whenever a shadow-flagged record of a family is handed a null
  // shadow span by RoutinesOf. For generic records it is found by name, so it may differ from what
  // the name suggests only through the lists GenericSpanOf searches.
  RasterRoutine span;
};

// A generic record's span by its name.
constexpr RasterRoutine GenericSpanOf(std::string_view name) {
  // Untextured spans are searched first and the first equal name wins. A name present in both
  // lists therefore resolves to the untextured span, and a repeated name within one list resolves
  // to its earliest entry.
  for (const NamedSpan& entry : kUntexturedSpans)
    if (entry.name == name) return entry.span;
  // Textured members are searched only when no untextured span carries the name. The comparison is
  // an exact string_view match, so case and every character of the row's name must agree.
  for (const textured::Member& member : textured::kMembers)
    if (member.name == name) return member.span;
  // Reached only when neither list has the name. Inside the constant evaluation of
  // RasterDriverTable this non-constexpr call is not allowed, so compilation stops here instead of
  // a null span reaching the table.
  return NoSpanNamed(name);
}

// The routines of a record: its processor family's pair for the state's mode, and the family's
// span for the state and target. The MMX and Pentium II/III records share their spans.
template <class Family, class Spans>
constexpr FamilyRoutines Tuned(std::uint32_t flags, std::uint32_t mask, RasterRoutine shadowSpan) {
  // The pair depends only on the family and the flags, not the mask or name. Every record of one
  // family with equal flags therefore shares the same polygon and triangle routines, whatever
  // target its mask describes.
  const tuned::PairRoutines pair = tuned::PairFor<Family>(flags);
  // The shadow test comes first, so a shadow-flagged record never reaches the textured selection.
  // The textured span is chosen from both flags and mask, which lets records with equal flags but
  // different masks get different spans.
  const RasterRoutine span =
      (flags & RenderState::kShadow) ? shadowSpan : tuned::TexturedSpanFor<Spans>(flags, mask);
  // Packed in the order FamilyRoutines declares. The pair supplies polygon and triangle, and the
  // span comes from the shadow or textured branch above.
  return {pair.polygon, pair.triangle, span};
}

// Chooses a record's routines from its position, mask, final flags and name. It must be called
// with the flags after exceptions and the tuned-perspective bit are applied, since Tuned reads
// them. The name matters only on the generic path.
constexpr FamilyRoutines RoutinesOf(std::size_t record, std::uint32_t mask, std::uint32_t flags,
                                    std::string_view name) {
  // Tested by position before the mask is looked at. Record 0 therefore always gets the wireframe
  // polygon with null triangle and span, whatever class its mask carries and whatever flags its
  // name yields.
  if (record == 0) return {DrawPolygonWireframe, nullptr, nullptr};
  // Only the class byte of the mask is switched on. The other mask bits play no part in picking
  // the family, though Tuned still passes the whole mask on to the textured selection.
  switch (mask & DriverMask::kClassByte) {
    // This family uses its own span set and ShadowFlatK63D for shadow-flagged records.
    case DriverMask::kClassK63D:
      return Tuned<K63DFamily, tuned::K63DSpans>(flags, mask, ShadowFlatK63D);
    // The Pentium spans serve this family too, as the comment above Tuned says. No shadow span is
    // supplied here, so a shadow-flagged record of this class gets a null span.
    case DriverMask::kClassMmx:
      return Tuned<MmxFamily, tuned::X87Spans>(flags, mask, nullptr);
    // The Pentium family pair and spans, with ShadowFlatPII as the shadow span.
    case DriverMask::kClassPentiumII:
      return Tuned<PentiumFamily, tuned::X87Spans>(flags, mask, ShadowFlatPII);
    // Same family pair and spans as the case above. Only the shadow span differs: ShadowFlatPIII
    // is used here.
    case DriverMask::kClassPentiumIII:
    // A class byte with both Pentium bits set is treated exactly like the Pentium III class,
    // taking its shadow span. Any other combination of bits falls to the default.
    case DriverMask::kClassPentiumII | DriverMask::kClassPentiumIII:
      return Tuned<PentiumFamily, tuned::X87Spans>(flags, mask, ShadowFlatPIII);
    // Every class byte not listed above lands here, including combinations other than the two
    // Pentium bits together.
    default:
      // Generic records share DrawPolygonC and DrawTriangleC. Only the span varies, found by the
      // row's name, so renaming a generic row changes its span and can stop the build.
      return {DrawPolygonC, DrawTriangleC, GenericSpanOf(name)};
  }
}

// One source row of the table: the mask is stored unchanged, and the name both yields the flags
// and, for generic records, selects the span.
struct DriverRow {
  // Its class byte picks the family in RoutinesOf, while IsTuned1516Block compares the whole
  // value. Two rows whose class bytes match can therefore still differ in whether they gain the
  // tuned-perspective bit.
  std::uint32_t mask;
  // Copied into the record as the same pointer to a string literal. Names repeat across rows with
  // different masks, so a name alone does not identify one record.
  const char* name;
};

// clang-format off
constexpr DriverRow kDriverRows[kRasterDriverCount] = {
    {0x601, "wireframe"},  // 0
    {0x601, "Zi32b15C"},
    {0x601, "Zi32b32C"},
    {0x601, "Zi32FlatC"},
    {0x601, "FlatC"},
    {0x2001, "ShadowFlatC"},
    {0x601, "Texture8Linear1516C"},
    {0x601, "Texture8LinearOpacity1516C"},
    {0x601, "Texture8LinearGouraudmono1516C"},
    {0x601, "Texture8LinearOpacityGouraudmono1516C"},
    {0x601, "Texture8LinearAddTransparency1516C"},  // 10
    {0x601, "Texture8LinearSrcSubDestTransparency1516C"},
    {0x601, "Texture8LinearDestSubSrcTransparency1516C"},
    {0x601, "Texture8LinearAddVarTransparency1516C"},
    {0x601, "Texture8LinearSrcSubDestVarTransparency1516C"},
    {0x601, "Texture8LinearDestSubSrcVarTransparency1516C"},
    {0x601, "Texture8LinearVarTransparencyGouraudmono1516C"},
    {0x601, "Texture8LinearVarTransparencyOpacityGouraudmono1516C"},
    {0x601, "Texture8FastPerspective1516C"},
    {0x601, "Texture8FastPerspectiveOpacity1516C"},
    {0x601, "Texture8FastPerspectiveGouraudmono1516C"},  // 20
    {0x601, "Texture8FastPerspectiveOpacityGouraudmono1516C"},
    {0x601, "Texture8FastPerspectiveAddTransparency1516C"},
    {0x601, "Texture8FastPerspectiveSrcSubDestTransparency1516C"},
    {0x601, "Texture8FastPerspectiveDestSubSrcTransparency1516C"},
    {0x601, "Texture8FastPerspectiveAddVarTransparency1516C"},
    {0x601, "Texture8FastPerspectiveSrcSubDestVarTransparency1516C"},
    {0x601, "Texture8FastPerspectiveDestSubSrcVarTransparency1516C"},
    {0x601, "Texture8FastPerspectiveVarTransparencyGouraudmono1516C"},
    {0x601, "Texture8FastPerspectiveVarTransparencyOpacityGouraudmono1516C"},
    {0x601, "Zi32Texture8Linear1516C"},  // 30
    {0x601, "Zi32Texture8LinearOpacity1516C"},
    {0x601, "Zi32Texture8LinearGouraudmono1516C"},
    {0x601, "Zi32Texture8LinearOpacityGouraudmono1516C"},
    {0x601, "Zi32Texture8LinearAddTransparency1516C"},
    {0x601, "Zi32Texture8LinearSrcSubDestTransparency1516C"},
    {0x601, "Zi32Texture8LinearDestSubSrcTransparency1516C"},
    {0x601, "Zi32Texture8LinearAddVarTransparency1516C"},
    {0x601, "Zi32Texture8LinearSrcSubDestVarTransparency1516C"},
    {0x601, "Zi32Texture8LinearDestSubSrcVarTransparency1516C"},
    {0x601, "Zi32Texture8LinearVarTransparencyGouraudmono1516C"},  // 40
    {0x601, "Zi32Texture8LinearVarTransparencyOpacityGouraudmono1516C"},
    {0x601, "Zi32Texture8FastPerspective1516C"},
    {0x601, "Zi32Texture8FastPerspectiveOpacity1516C"},
    {0x601, "Zi32Texture8FastPerspectiveGouraudmono1516C"},
    {0x601, "Zi32Texture8FastPerspectiveOpacityGouraudmono1516C"},
    {0x601, "Zi32Texture8FastPerspectiveAddTransparency1516C"},
    {0x601, "Zi32Texture8FastPerspectiveSrcSubDestTransparency1516C"},
    {0x601, "Zi32Texture8FastPerspectiveDestSubSrcTransparency1516C"},
    {0x601, "Zi32Texture8FastPerspectiveAddVarTransparency1516C"},
    {0x601, "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516C"},  // 50
    {0x601, "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516C"},
    {0x601, "Zi32Texture8FastPerspectiveVarTransparency1516C"},
    {0x601, "Zi32Texture8FastPerspectiveVarTransparencyOpacity1516C"},
    {0x601, "Texture1516Linear1516C"},
    {0x601, "Texture1516LinearOpacity1516C"},
    {0x601, "Texture1516LinearGouraudmono1516C"},
    {0x601, "Texture1516LinearOpacityGouraudmono1516C"},
    {0x601, "Texture1516LinearAddTransparency1516C"},
    {0x601, "Texture1516LinearSrcSubDestTransparency1516C"},
    {0x601, "Texture1516LinearDestSubSrcTransparency1516C"},  // 60
    {0x601, "Texture1516LinearAddVarTransparencyGouraudmono1516C"},
    {0x601, "Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C"},
    {0x601, "Texture1516LinearDestSubSrcVarTransparencyGouraudmono1516C"},
    {0x601, "Texture1516LinearVarTransparencyGouraudmono1516C"},
    {0x601, "Texture1516LinearVarTransparencyOpacityGouraudmono1516C"},
    {0x601, "Texture1516FastPerspective1516C"},
    {0x601, "Texture1516FastPerspectiveOpacity1516C"},
    {0x601, "Texture1516FastPerspectiveGouraudmono1516C"},
    {0x601, "Texture1516FastPerspectiveOpacityGouraudmono1516C"},
    {0x601, "Texture1516FastPerspectiveAddTransparency1516C"},  // 70
    {0x601, "Texture1516FastPerspectiveSrcSubDestTransparency1516C"},
    {0x601, "Texture1516FastPerspectiveDestSubSrcTransparency1516C"},
    {0x601, "Texture1516FastPerspectiveAddVarTransparencyGouraudmono1516C"},
    {0x601, "Texture1516FastPerspectiveSrcSubDestVarTransparencyGouraudmono1516C"},
    {0x601, "Texture1516FastPerspectiveDestSubSrcVarTransparencyGouraudmono1516C"},
    {0x601, "Texture1516FastPerspectiveVarTransparencyGouraudmono1516C"},
    {0x601, "Texture1516FastPerspectiveVarTransparencyOpacityGouraudmono1516C"},
    {0x601, "Zi32Texture1516Linear1516C"},
    {0x601, "Zi32Texture1516LinearOpacity1516C"},
    {0x601, "Zi32Texture1516LinearGouraudmono1516C"},  // 80
    {0x601, "Zi32Texture1516LinearOpacityGouraudmono1516C"},
    {0x601, "Zi32Texture1516LinearAddTransparency1516C"},
    {0x601, "Zi32Texture1516LinearSrcSubDestTransparency1516C"},
    {0x601, "Zi32Texture1516LinearDestSubSrcTransparency1516C"},
    {0x601, "Zi32Texture1516LinearAddVarTransparencyGouraudmono1516C"},
    {0x601, "Zi32Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C"},
    {0x601, "Zi32Texture1516LinearDestSubSrcVarTransparencyGouraudmono1516C"},
    {0x601, "Zi32Texture1516LinearVarTransparencyGouraudmono1516C"},
    {0x601, "Zi32Texture1516LinearVarTransparencyOpacityGouraudmono1516C"},
    {0x601, "Zi32Texture1516FastPerspective1516C"},  // 90
    {0x601, "Zi32Texture1516FastPerspectiveOpacity1516C"},
    {0x601, "Zi32Texture1516FastPerspectiveGouraudmono1516C"},
    {0x601, "Zi32Texture1516FastPerspectiveOpacityGouraudmono1516C"},
    {0x601, "Zi32Texture1516FastPerspectiveAddTransparency1516C"},
    {0x601, "Zi32Texture1516FastPerspectiveSrcSubDestTransparency1516C"},
    {0x601, "Zi32Texture1516FastPerspectiveDestSubSrcTransparency1516C"},
    {0x601, "Zi32Texture1516FastPerspectiveAddVarTransparencyGouraudmono1516C"},
    {0x601, "Zi32Texture1516FastPerspectiveSrcSubDestVarTransparencyGouraudmono1516C"},
    {0x601, "Zi32Texture1516FastPerspectiveDestSubSrcVarTransparencyGouraudmono1516C"},
    {0x601, "Zi32Texture1516FastPerspectiveVarTransparencyGouraudmono1516C"},  // 100
    {0x601, "Zi32Texture1516FastPerspectiveVarTransparencyOpacityGouraudmono1516C"},
    {0x1001, "Texture32Linear32C"},
    {0x1001, "Texture32LinearOpacity32C"},
    {0x1001, "Texture32LinearGouraudmono32C"},
    {0x1001, "Texture32LinearOpacityGouraudmono32C"},
    {0x1001, "Texture32FastPerspective32C"},
    {0x1001, "Texture32FastPerspectiveOpacity32C"},
    {0x1001, "Texture32FastPerspectiveGouraudmono32C"},
    {0x1001, "Texture32FastPerspectiveOpacityGouraudmono32C"},
    {0x1001, "Zi32Texture32Linear32C"},  // 110
    {0x1001, "Zi32Texture32LinearOpacity32C"},
    {0x1001, "Zi32Texture32LinearGouraudmono32C"},
    {0x1001, "Zi32Texture32LinearOpacityGouraudmono32C"},
    {0x1001, "Zi32Texture32FastPerspective32C"},
    {0x1001, "Zi32Texture32FastPerspectiveOpacity32C"},
    {0x1001, "Zi32Texture32FastPerspectiveGouraudmono32C"},
    {0x1001, "Zi32Texture32FastPerspectiveOpacityGouraudmono32C"},
    {0x801, "Texture32Linear24C"},
    {0x801, "Texture32LinearOpacity24C"},
    {0x801, "Texture32LinearGouraudmono24C"},  // 120
    {0x801, "Texture32LinearOpacityGouraudmono24C"},
    {0x801, "Texture32FastPerspective24C"},
    {0x801, "Texture32FastPerspectiveOpacity24C"},
    {0x801, "Texture32FastPerspectiveGouraudmono24C"},
    {0x801, "Texture32FastPerspectiveOpacityGouraudmono24C"},
    {0x801, "Zi32Texture32Linear24C"},
    {0x801, "Zi32Texture32LinearOpacity24C"},
    {0x801, "Zi32Texture32LinearGouraudmono24C"},
    {0x801, "Zi32Texture32LinearOpacityGouraudmono24C"},
    {0x801, "Zi32Texture32FastPerspective24C"},  // 130
    {0x801, "Zi32Texture32FastPerspectiveOpacity24C"},
    {0x801, "Zi32Texture32FastPerspectiveGouraudmono24C"},
    {0x801, "Zi32Texture32FastPerspectiveOpacityGouraudmono24C"},
    {0x610, "Zi32b15AsmMMX3"},
    {0x610, "Zi32b32AsmMMX3"},
    {0x2010, "ShadowFlatK63D"},
    {0x610, "Zi32Texture8LinearGouraudmono1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveGouraudmono1516K63D"},
    {0x610, "Zi32Texture8LinearOpacityGouraudmono1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveOpacityGouraudmono1516K63D"},  // 140
    {0x610, "Zi32Texture8LinearAddTransparency1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveAddTransparency1516K63D"},
    {0x610, "Zi32Texture8LinearVarTransparencyGouraudmono1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516K63D"},
    {0x610, "Zi32Texture8LinearVarTransparencyOpacityGouraudmono1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156K6"},
    {0x610, "Zi32Texture8Linear1516K63D"},
    {0x610, "Zi32Texture8FastPerspective1516K63D"},
    {0x610, "Zi32Texture8LinearOpacity1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveOpacity1516K63D"},  // 150
    {0x610, "Zi32Texture8LinearAddTransparencyGouraudmono1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveAddTransparencyGoudmono1516K63D"},
    {0x610, "Zi32Texture8LinearSrcSubDestTransparency1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveSrcSubDestTransparency1516K63D"},
    {0x610, "Zi32Texture8LinearDestSubSrcTransparency1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveDestSubSrcTransparency1516K63D"},
    {0x610, "Zi32Texture8LinearAddVarTransparency1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveAddVarTransparency1516K63D"},
    {0x610, "Zi32Texture8LinearSrcSubDestVarTransparency1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516II"},  // 160
    {0x610, "Zi32Texture8LinearDestSubSrcVarTransparency1516K63D"},
    {0x610, "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516II"},
    {0x610, "Texture8LinearAddVarTransparency1516K63D"},
    {0x610, "Texture8FastPerspectiveAddVarTransparency1516K63D"},
    {0x610, "Texture8LinearSrcSubDestVarTransparency1516K63D"},
    {0x610, "Texture8FastPerspectiveSrcSubDestVarTransparency1516K63D"},
    {0x610, "Texture8LinearDestSubSrcVarTransparency1516K63D"},
    {0x610, "Texture8FastPerspectiveDestSubSrcVarTransparency1516K63D"},
    {0x610, "Texture8LinearGouraudmono1516K63D"},
    {0x610, "Texture8FastPerspectiveGouraudmono1516K63D"},  // 170
    {0x610, "Texture8LinearGouraudmonoOpacity1516K63D"},
    {0x610, "Texture8FastPerspectiveOpacityGouraudmono1516K63D"},
    {0x610, "Texture8LinearAddTransparency1516K63D"},
    {0x610, "Texture8FastPerspectiveAddTransparency1516K63D"},
    {0x610, "Texture8LinearVarTransparencyGouraudmono1516K63D"},
    {0x610, "Texture8FastPerspectiveVarTransparencyGouraudmono1516K63D"},
    {0x610, "Texture8LinearVarTransparencyOpacityGouraudmono1516K63D"},
    {0x610, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5K63D"},
    {0x610, "Texture8Linear1516K63D"},
    {0x610, "Texture8FastPerspective1516K63D"},  // 180
    {0x610, "Texture8LinearOpacity1516K63D"},
    {0x610, "Texture8FastPerspectiveOpacity1516K63D"},
    {0x610, "Texture8LinearAddTransparencyGouraudmono1516K63D"},
    {0x610, "Texture8FastPerspectiveAddTransparencyGouraudmono1516K63D"},
    {0x610, "Texture8LinearSrcSubDestTransparency1516K63D"},
    {0x610, "Texture8FastPerspectiveSrcSubDestTransparency1516K63D"},
    {0x610, "Texture8LinearDestSubSrcTransparency1516K63D"},
    {0x610, "Texture8FastPerspectiveDestSubSrcTransparency1516K63D"},
    {0x610, "Zi32Texture16LinearGouraudmono1516K63D"},
    {0x610, "Zi32Texture16FastPerspectiveGouraudmono1516K63D"},  // 190
    {0x610, "Zi32Texture16LinearOpacityGouraudmono1516K63D"},
    {0x610, "Zi32Texture16FastPerspectiveOpacityGouraudmono1516K63D"},
    {0x610, "Zi32Texture16LinearAddTransparency1516K63D"},
    {0x610, "Zi32Texture16FastPerspectiveAddTransparency1516K63D"},
    {0x610, "Zi32Texture16LinearVarTransparencyGouraudmono1516K63D"},
    {0x610, "Zi32Texture16FastPerspectiveVarTransparencyGoudmono1516K63D"},
    {0x610, "Zi32Texture16LinearVarTransparencyOpacityGouraudmono1516II"},
    {0x610, "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156K6"},
    {0x610, "Zi32Texture16Linear1516K63D"},
    {0x610, "Zi32Texture16FastPerspective1516K63D"},  // 200
    {0x610, "Zi32Texture16LinearOpacity1516K63D"},
    {0x610, "Zi32Texture16FastPerspectiveOpacity1516K63D"},
    {0x610, "Zi32Texture16LinearAddTransparencyGouraudmono1516K63D"},
    {0x610, "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516II"},
    {0x610, "Zi32Texture16LinearSrcSubDestTransparency1516K63D"},
    {0x610, "Zi32Texture16FastPerspectiveSrcSubDestTransparency1516K63D"},
    {0x610, "Zi32Texture16LinearDestSubSrcTransparency1516K63D"},
    {0x610, "Zi32Texture16FastPerspectiveDestSubSrcTransparency1516K63D"},
    {0x610, "Zi32Texture16LinearAddVarTransparency1516K63D"},
    {0x610, "Zi32Texture16FastPerspectiveAddVarTransparency1516K63D"},  // 210
    {0x610, "Zi32Texture16LinearSrcSubDestVarTransparency1516K63D"},
    {0x610, "Zi32Texture16FastPerspectiveSrcSubDestVarTransparency1516K6"},
    {0x610, "Zi32Texture16LinearDestSubSrcVarTransparency1516K63D"},
    {0x610, "Zi32Texture16FastPerspectiveDestSubSrcVarTransparency1516K6"},
    {0x610, "Texture16LinearAddVarTransparency1516K63D"},
    {0x610, "Texture16FastPerspectiveAddVarTransparency1516K63D"},
    {0x610, "Texture16LinearSrcSubDestVarTransparency1516K63D"},
    {0x610, "Texture16FastPerspectiveSrcSubDestVarTransparency1516K63D"},
    {0x610, "Texture16LinearDestSubSrcVarTransparency1516K63D"},
    {0x610, "Texture16FastPerspectiveDestSubSrcVarTransparency1516K63D"},  // 220
    {0x610, "Texture16LinearGouraudmono1516K63D"},
    {0x610, "Texture16FastPerspectiveGouraudmono1516K63D"},
    {0x610, "Texture16LinearGouraudmonoOpacity1516K63D"},
    {0x610, "Texture16FastPerspectiveOpacityGouraudmono1516K63D"},
    {0x610, "Texture16LinearAddTransparency1516K63D"},
    {0x610, "Texture16FastPerspectiveAddTransparency1516K63D"},
    {0x610, "Texture16LinearVarTransparencyGouraudmono1516K63D"},
    {0x610, "Texture16FastPerspectiveVarTransparencyGouraudmono1516K63D"},
    {0x610, "Texture16LinearVarTransparencyOpacityGouraudmono1516K63D"},
    {0x610, "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5K63D"},  // 230
    {0x610, "Texture16Linear1516K63D"},
    {0x610, "Texture16FastPerspective1516K63D"},
    {0x610, "Texture16LinearOpacity1516K63D"},
    {0x610, "Texture16FastPerspectiveOpacity1516K63D"},
    {0x610, "Texture16LinearAddTransparencyGouraudmono1516K63D"},
    {0x610, "Texture16FastPerspectiveAddTransparencyGouraudmono1516K63D"},
    {0x610, "Texture16LinearSrcSubDestTransparency1516K63D"},
    {0x610, "Texture16FastPerspectiveSrcSubDestTransparency1516K63D"},
    {0x610, "Texture16LinearDestSubSrcTransparency1516K63D"},
    {0x610, "Texture16FastPerspectiveDestSubSrcTransparency1516K63D"},  // 240
    {0x1010, "Texture32Linear32AsmK63D"},
    {0x1010, "Texture32LinearOpacity32AsmK63D"},
    {0x1010, "Texture32LinearGouraudmono32AsmK63D"},
    {0x1010, "Texture32LinearOpacityGouraudmono32AsmK63D"},
    {0x1010, "Texture32FastPerspective32AsmK63D"},
    {0x1010, "Texture32FastPerspectiveOpacity32AsmK63D"},
    {0x1010, "Texture32FastPerspectiveGouraudmono32AsmK63D"},
    {0x1010, "Texture32FastPerspectiveOpacityGouraudmono32AsmK63D"},
    {0x1010, "Zi32Texture32Linear32AsmK63D"},
    {0x1010, "Zi32Texture32LinearOpacity32AsmK63D"},  // 250
    {0x1010, "Zi32Texture32LinearGouraudmono32AsmK63D"},
    {0x1010, "Zi32Texture32LinearOpacityGouraudmono32AsmK63D"},
    {0x1010, "Zi32Texture32FastPerspective32AsmK63D"},
    {0x1010, "Zi32Texture32FastPerspectiveOpacity32AsmK63D"},
    {0x1010, "Zi32Texture32FastPerspectiveGouraudmono32AsmK63D"},
    {0x1010, "Zi32Texture32FastPerspectiveOpacityGouraudmono32AsmK63D"},
    {0x810, "Texture32Linear24AsmK63D"},
    {0x810, "Texture32LinearOpacity24AsmK63D"},
    {0x810, "Texture32LinearGouraudmono24AsmK63D"},
    {0x810, "Texture32LinearOpacityGouraudmono24AsmK63D"},  // 260
    {0x810, "Texture32FastPerspective24AsmK63D"},
    {0x810, "Texture32FastPerspectiveOpacity24AsmK63D"},
    {0x810, "Texture32FastPerspectiveGouraudmono24AsmK63D"},
    {0x810, "Texture32FastPerspectiveOpacityGouraudmono24AsmK63D"},
    {0x810, "Zi32Texture32Linear24AsmK63D"},
    {0x810, "Zi32Texture32LinearOpacity24AsmK63D"},
    {0x810, "Zi32Texture32LinearGouraudmono24AsmK63D"},
    {0x810, "Zi32Texture32LinearOpacityGouraudmono24AsmK63D"},
    {0x810, "Zi32Texture32FastPerspective24AsmK63D"},
    {0x810, "Zi32Texture32FastPerspectiveOpacity24AsmK63D"},  // 270
    {0x810, "Zi32Texture32FastPerspectiveGouraudmono24AsmK63D"},
    {0x810, "Zi32Texture32FastPerspectiveOpacityGouraudmono24AsmK63D"},
    {0x2020, "ShadowFlatP!!!"},
    {0x628, "Zi32b15AsmMMX3"},
    {0x628, "Zi32b32AsmMMX3"},
    {0x2008, "ShadowFlatPII"},
    {0x628, "Zi32Texture8LinearGouraudmono1516II"},
    {0x628, "Zi32Texture8FastPerspectiveGouraudmono1516II"},
    {0x628, "Zi32Texture8LinearOpacityGouraudmono1516II"},
    {0x628, "Zi32Texture8FastPerspectiveOpacityGouraudmono1516II"},  // 280
    {0x628, "Zi32Texture8LinearAddTransparency1516II"},
    {0x628, "Zi32Texture8FastPerspectiveAddTransparency1516II"},
    {0x628, "Zi32Texture8LinearVarTransparencyGouraudmono1516II"},
    {0x628, "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516II"},
    {0x628, "Zi32Texture8LinearVarTransparencyOpacityGouraudmono1516II"},
    {0x628, "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156II"},
    {0x628, "Zi32Texture8Linear1516II"},
    {0x628, "Zi32Texture8FastPerspective1516II"},
    {0x628, "Zi32Texture8LinearOpacity1516II"},
    {0x628, "Zi32Texture8FastPerspectiveOpacity1516II"},  // 290
    {0x628, "Zi32Texture8LinearAddTransparencyGouraudmono1516II"},
    {0x628, "Zi32Texture8FastPerspectiveAddTransparencyGoudmono1516II"},
    {0x628, "Zi32Texture8LinearSrcSubDestTransparency1516II"},
    {0x628, "Zi32Texture8FastPerspectiveSrcSubDestTransparency1516II"},
    {0x628, "Zi32Texture8LinearDestSubSrcTransparency1516II"},
    {0x628, "Zi32Texture8FastPerspectiveDestSubSrcTransparency1516II"},
    {0x628, "Zi32Texture8LinearAddVarTransparency1516II"},
    {0x628, "Zi32Texture8FastPerspectiveAddVarTransparency1516II"},
    {0x628, "Zi32Texture8LinearSrcSubDestVarTransparency1516II"},
    {0x628, "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516II"},  // 300
    {0x628, "Zi32Texture8LinearDestSubSrcVarTransparency1516II"},
    {0x628, "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516II"},
    {0x628, "Texture8LinearAddVarTransparency1516II"},
    {0x628, "Texture8FastPerspectiveAddVarTransparency1516II"},
    {0x628, "Texture8LinearSrcSubDestVarTransparency1516II"},
    {0x628, "Texture8FastPerspectiveSrcSubDestVarTransparency1516II"},
    {0x628, "Texture8LinearDestSubSrcVarTransparency1516II"},
    {0x628, "Texture8FastPerspectiveDestSubSrcVarTransparency1516II"},
    {0x628, "Texture8LinearGouraudmono1516II"},
    {0x628, "Texture8FastPerspectiveGouraudmono1516II"},  // 310
    {0x628, "Texture8LinearGouraudmonoOpacity1516II"},
    {0x628, "Texture8FastPerspectiveOpacityGouraudmono1516II"},
    {0x628, "Texture8LinearAddTransparency1516II"},
    {0x628, "Texture8FastPerspectiveAddTransparency1516II"},
    {0x628, "Texture8LinearVarTransparencyGouraudmono1516II"},
    {0x628, "Texture8FastPerspectiveVarTransparencyGouraudmono1516II"},
    {0x628, "Texture8LinearVarTransparencyOpacityGouraudmono1516II"},
    {0x628, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5II"},
    {0x628, "Texture8Linear1516II"},
    {0x628, "Texture8FastPerspective1516II"},  // 320
    {0x628, "Texture8LinearOpacity1516II"},
    {0x628, "Texture8FastPerspectiveOpacity1516II"},
    {0x628, "Texture8LinearAddTransparencyGouraudmono1516II"},
    {0x628, "Texture8FastPerspectiveAddTransparencyGouraudmono1516II"},
    {0x628, "Texture8LinearSrcSubDestTransparency1516II"},
    {0x628, "Texture8FastPerspectiveSrcSubDestTransparency1516II"},
    {0x628, "Texture8LinearDestSubSrcTransparency1516II"},
    {0x628, "Texture8FastPerspectiveDestSubSrcTransparency1516II"},
    {0x628, "Zi32Texture16LinearGouraudmono1516II"},
    {0x628, "Zi32Texture16FastPerspectiveGouraudmono1516II"},  // 330
    {0x628, "Zi32Texture16LinearOpacityGouraudmono1516II"},
    {0x628, "Zi32Texture16FastPerspectiveOpacityGouraudmono1516II"},
    {0x628, "Zi32Texture16LinearAddTransparency1516II"},
    {0x628, "Zi32Texture16FastPerspectiveAddTransparency1516II"},
    {0x628, "Zi32Texture16LinearVarTransparencyGouraudmono1516II"},
    {0x628, "Zi32Texture16FastPerspectiveVarTransparencyGoudmono1516II"},
    {0x628, "Zi32Texture16LinearVarTransparencyOpacityGouraudmono1516II"},
    {0x628, "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156II"},
    {0x628, "Zi32Texture16Linear1516II"},
    {0x628, "Zi32Texture16FastPerspective1516II"},  // 340
    {0x628, "Zi32Texture16LinearOpacity1516II"},
    {0x628, "Zi32Texture16FastPerspectiveOpacity1516II"},
    {0x628, "Zi32Texture16LinearAddTransparencyGouraudmono1516II"},
    {0x628, "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516II"},
    {0x628, "Zi32Texture16LinearSrcSubDestTransparency1516II"},
    {0x628, "Zi32Texture16FastPerspectiveSrcSubDestTransparency1516II"},
    {0x628, "Zi32Texture16LinearDestSubSrcTransparency1516II"},
    {0x628, "Zi32Texture16FastPerspectiveDestSubSrcTransparency1516II"},
    {0x628, "Zi32Texture16LinearAddVarTransparency1516II"},
    {0x628, "Zi32Texture16FastPerspectiveAddVarTransparency1516II"},  // 350
    {0x628, "Zi32Texture16LinearSrcSubDestVarTransparency1516II"},
    {0x628, "Zi32Texture16FastPerspectiveSrcSubDestVarTransparency1516II"},
    {0x628, "Zi32Texture16LinearDestSubSrcVarTransparency1516II"},
    {0x628, "Zi32Texture16FastPerspectiveDestSubSrcVarTransparency1516II"},
    {0x628, "Texture16LinearAddVarTransparency1516II"},
    {0x628, "Texture16FastPerspectiveAddVarTransparency1516II"},
    {0x628, "Texture16LinearSrcSubDestVarTransparency1516II"},
    {0x628, "Texture16FastPerspectiveSrcSubDestVarTransparency1516II"},
    {0x628, "Texture16LinearDestSubSrcVarTransparency1516II"},
    {0x628, "Texture16FastPerspectiveDestSubSrcVarTransparency1516II"},  // 360
    {0x628, "Texture16LinearGouraudmono1516II"},
    {0x628, "Texture16FastPerspectiveGouraudmono1516II"},
    {0x628, "Texture16LinearGouraudmonoOpacity1516II"},
    {0x628, "Texture16FastPerspectiveOpacityGouraudmono1516II"},
    {0x628, "Texture16LinearAddTransparency1516II"},
    {0x628, "Texture16FastPerspectiveAddTransparency1516II"},
    {0x628, "Texture16LinearVarTransparencyGouraudmono1516II"},
    {0x628, "Texture16FastPerspectiveVarTransparencyGouraudmono1516II"},
    {0x628, "Texture16LinearVarTransparencyOpacityGouraudmono1516II"},
    {0x628, "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5II"},  // 370
    {0x628, "Texture16Linear1516II"},
    {0x628, "Texture16FastPerspective1516II"},
    {0x628, "Texture16LinearOpacity1516II"},
    {0x628, "Texture16FastPerspectiveOpacity1516II"},
    {0x628, "Texture16LinearAddTransparencyGouraudmono1516II"},
    {0x628, "Texture16FastPerspectiveAddTransparencyGouraudmono1516II"},
    {0x628, "Texture16LinearSrcSubDestTransparency1516II"},
    {0x628, "Texture16FastPerspectiveSrcSubDestTransparency1516II"},
    {0x628, "Texture16LinearDestSubSrcTransparency1516II"},
    {0x628, "Texture16FastPerspectiveDestSubSrcTransparency1516II"},  // 380
    {0x1028, "Texture32Linear32AsmPII"},
    {0x1028, "Texture32LinearOpacity32AsmPII"},
    {0x1028, "Texture32LinearGouraudmono32AsmPII"},
    {0x1028, "Texture32LinearOpacityGouraudmono32AsmPII"},
    {0x1028, "Texture32FastPerspective32AsmPII"},
    {0x1028, "Texture32FastPerspectiveOpacity32AsmPII"},
    {0x1028, "Texture32FastPerspectiveGouraudmono32AsmPII"},
    {0x1028, "Texture32FastPerspectiveOpacityGouraudmono32AsmPII"},
    {0x1028, "Zi32Texture32Linear32AsmPII"},
    {0x1028, "Zi32Texture32LinearOpacity32AsmPII"},  // 390
    {0x1028, "Zi32Texture32LinearGouraudmono32AsmPII"},
    {0x1028, "Zi32Texture32LinearOpacityGouraudmono32AsmPII"},
    {0x1028, "Zi32Texture32FastPerspective32AsmPII"},
    {0x1028, "Zi32Texture32FastPerspectiveOpacity32AsmPII"},
    {0x1028, "Zi32Texture32FastPerspectiveGouraudmono32AsmPII"},
    {0x1028, "Zi32Texture32FastPerspectiveOpacityGouraudmono32AsmPII"},
    {0x828, "Texture32Linear24AsmPII"},
    {0x828, "Texture32LinearOpacity24AsmPII"},
    {0x828, "Texture32LinearGouraudmono24AsmPII"},
    {0x828, "Texture32LinearOpacityGouraudmono24AsmPII"},  // 400
    {0x828, "Texture32FastPerspective24AsmPII"},
    {0x828, "Texture32FastPerspectiveOpacity24AsmPII"},
    {0x828, "Texture32FastPerspectiveGouraudmono24AsmPII"},
    {0x828, "Texture32FastPerspectiveOpacityGouraudmono24AsmPII"},
    {0x828, "Zi32Texture32Linear24AsmPII"},
    {0x828, "Zi32Texture32LinearOpacity24AsmPII"},
    {0x828, "Zi32Texture32LinearGouraudmono24AsmPII"},
    {0x828, "Zi32Texture32LinearOpacityGouraudmono24AsmPII"},
    {0x828, "Zi32Texture32FastPerspective24AsmPII"},
    {0x828, "Zi32Texture32FastPerspectiveOpacity24AsmPII"},  // 410
    {0x828, "Zi32Texture32FastPerspectiveGouraudmono24AsmPII"},
    {0x828, "Zi32Texture32FastPerspectiveOpacityGouraudmono24AsmPII"},
    {0x604, "Zi32b15AsmMMX3"},
    {0x604, "Zi32Texture8LinearGouraudmono1516MX"},
    {0x604, "Zi32Texture8FastPerspectiveGouraudmono1516MX"},
    {0x604, "Zi32Texture8LinearOpacityGouraudmono1516MX"},
    {0x604, "Zi32Texture8FastPerspectiveOpacityGouraudmono1516MX"},
    {0x604, "Zi32Texture8LinearAddTransparency1516MX"},
    {0x604, "Zi32Texture8FastPerspectiveAddTransparency1516MX"},
    {0x604, "Zi32Texture8LinearVarTransparencyGouraudmono1516MX"},  // 420
    {0x604, "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516MX"},
    {0x604, "Zi32Texture8LinearVarTransparencyOpacityGouraudmono1516MX"},
    {0x604, "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156MX"},
    {0x604, "Zi32Texture8Linear1516MX"},
    {0x604, "Zi32Texture8FastPerspective1516MX"},
    {0x604, "Zi32Texture8LinearOpacity1516MX"},
    {0x604, "Zi32Texture8FastPerspectiveOpacity1516MX"},
    {0x604, "Zi32Texture8LinearAddTransparencyGouraudmono1516MX"},
    {0x604, "Zi32Texture8FastPerspectiveAddTransparencyGoudmono1516MX"},
    {0x604, "Zi32Texture8LinearSrcSubDestTransparency1516MX"},  // 430
    {0x604, "Zi32Texture8FastPerspectiveSrcSubDestTransparency1516MX"},
    {0x604, "Zi32Texture8LinearDestSubSrcTransparency1516MX"},
    {0x604, "Zi32Texture8FastPerspectiveDestSubSrcTransparency1516MX"},
    {0x604, "Zi32Texture8LinearAddVarTransparency1516MX"},
    {0x604, "Zi32Texture8FastPerspectiveAddVarTransparency1516MX"},
    {0x604, "Zi32Texture8LinearSrcSubDestVarTransparency1516MX"},
    {0x604, "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516MX"},
    {0x604, "Zi32Texture8LinearDestSubSrcVarTransparency1516MX"},
    {0x604, "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516MX"},
    {0x604, "Texture8LinearAddVarTransparency1516MX"},  // 440
    {0x604, "Texture8FastPerspectiveAddVarTransparency1516MX"},
    {0x604, "Texture8LinearSrcSubDestVarTransparency1516MX"},
    {0x604, "Texture8FastPerspectiveSrcSubDestVarTransparency1516MX"},
    {0x604, "Texture8LinearDestSubSrcVarTransparency1516MX"},
    {0x604, "Texture8FastPerspectiveDestSubSrcVarTransparency1516MX"},
    {0x604, "Texture8LinearGouraudmono1516MX"},
    {0x604, "Texture8FastPerspectiveGouraudmono1516MX"},
    {0x604, "Texture8LinearGouraudmonoOpacity1516MX"},
    {0x604, "Texture8FastPerspectiveOpacityGouraudmono1516MX"},
    {0x604, "Texture8LinearAddTransparency1516MX"},  // 450
    {0x604, "Texture8FastPerspectiveAddTransparency1516MX"},
    {0x604, "Texture8LinearVarTransparencyGouraudmono1516MX"},
    {0x604, "Texture8FastPerspectiveVarTransparencyGouraudmono1516MX"},
    {0x604, "Texture8LinearVarTransparencyOpacityGouraudmono1516MX"},
    {0x604, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5MX"},
    {0x604, "Texture8Linear1516MX"},
    {0x604, "Texture8FastPerspective1516MX"},
    {0x604, "Texture8LinearOpacity1516MX"},
    {0x604, "Texture8FastPerspectiveOpacity1516MX"},
    {0x604, "Texture8LinearAddTransparencyGouraudmono1516MX"},  // 460
    {0x604, "Texture8FastPerspectiveAddTransparencyGouraudmono1516MX"},
    {0x604, "Texture8LinearSrcSubDestTransparency1516MX"},
    {0x604, "Texture8FastPerspectiveSrcSubDestTransparency1516MX"},
    {0x604, "Texture8LinearDestSubSrcTransparency1516MX"},
    {0x604, "Texture8FastPerspectiveDestSubSrcTransparency1516MX"},
    {0x604, "Zi32Texture16LinearGouraudmono1516MX"},
    {0x604, "Zi32Texture16FastPerspectiveGouraudmono1516MX"},
    {0x604, "Zi32Texture16LinearOpacityGouraudmono1516MX"},
    {0x604, "Zi32Texture16FastPerspectiveOpacityGouraudmono1516MX"},
    {0x604, "Zi32Texture16LinearAddTransparency1516MX"},  // 470
    {0x604, "Zi32Texture16FastPerspectiveAddTransparency1516MX"},
    {0x604, "Zi32Texture16LinearVarTransparencyGouraudmono1516MX"},
    {0x604, "Zi32Texture16FastPerspectiveVarTransparencyGoudmono1516MX"},
    {0x604, "Zi32Texture16LinearVarTransparencyOpacityGouraudmono1516MX"},
    {0x604, "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156MX"},
    {0x604, "Zi32Texture16Linear1516MX"},
    {0x604, "Zi32Texture16FastPerspective1516MX"},
    {0x604, "Zi32Texture16LinearOpacity1516MX"},
    {0x604, "Zi32Texture16FastPerspectiveOpacity1516MX"},
    {0x604, "Zi32Texture16LinearAddTransparencyGouraudmono1516MX"},  // 480
    {0x604, "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516MX"},
    {0x604, "Zi32Texture16LinearSrcSubDestTransparency1516MX"},
    {0x604, "Zi32Texture16FastPerspectiveSrcSubDestTransparency1516MX"},
    {0x604, "Zi32Texture16LinearDestSubSrcTransparency1516MX"},
    {0x604, "Zi32Texture16FastPerspectiveDestSubSrcTransparency1516MX"},
    {0x604, "Zi32Texture16LinearAddVarTransparency1516MX"},
    {0x604, "Zi32Texture16FastPerspectiveAddVarTransparency1516MX"},
    {0x604, "Zi32Texture16LinearSrcSubDestVarTransparency1516MX"},
    {0x604, "Zi32Texture16FastPerspectiveSrcSubDestVarTransparency1516MX"},
    {0x604, "Zi32Texture16LinearDestSubSrcVarTransparency1516MX"},  // 490
    {0x604, "Zi32Texture16FastPerspectiveDestSubSrcVarTransparency1516MX"},
    {0x604, "Texture16LinearAddVarTransparency1516MX"},
    {0x604, "Texture16FastPerspectiveAddVarTransparency1516MX"},
    {0x604, "Texture16LinearSrcSubDestVarTransparency1516MX"},
    {0x604, "Texture16FastPerspectiveSrcSubDestVarTransparency1516MX"},
    {0x604, "Texture16LinearDestSubSrcVarTransparency1516MX"},
    {0x604, "Texture16FastPerspectiveDestSubSrcVarTransparency1516MX"},
    {0x604, "Texture16LinearGouraudmono1516MX"},
    {0x604, "Texture16FastPerspectiveGouraudmono1516MX"},
    {0x604, "Texture16LinearGouraudmonoOpacity1516MX"},  // 500
    {0x604, "Texture16FastPerspectiveOpacityGouraudmono1516MX"},
    {0x604, "Texture16LinearAddTransparency1516MX"},
    {0x604, "Texture16FastPerspectiveAddTransparency1516MX"},
    {0x604, "Texture16LinearVarTransparencyGouraudmono1516MX"},
    {0x604, "Texture16FastPerspectiveVarTransparencyGouraudmono1516MX"},
    {0x604, "Texture16LinearVarTransparencyOpacityGouraudmono1516MX"},
    {0x604, "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5MX"},
    {0x604, "Texture16Linear1516MX"},
    {0x604, "Texture16FastPerspective1516MX"},
    {0x604, "Texture16LinearOpacity1516MX"},  // 510
    {0x604, "Texture16FastPerspectiveOpacity1516MX"},
    {0x604, "Texture16LinearAddTransparencyGouraudmono1516MX"},
    {0x604, "Texture16FastPerspectiveAddTransparencyGouraudmono1516MX"},
    {0x604, "Texture16LinearSrcSubDestTransparency1516MX"},
    {0x604, "Texture16FastPerspectiveSrcSubDestTransparency1516MX"},
    {0x604, "Texture16LinearDestSubSrcTransparency1516MX"},
    {0x604, "Texture16FastPerspectiveDestSubSrcTransparency1516MX"},
};
// clang-format on

// Generic records whose span routines do other than their names say.
struct FlagsException {
  // Index into kDriverRows of the record whose flags are replaced. The index is the row's
  // position, not anything in its name or mask.
  std::size_t record;
  // Replaces the name-derived flags outright rather than adding bits to them. It is applied before
  // the tuned-perspective bit and before routines are chosen.
  std::uint32_t flags;
};
// Every listed record is a generic record, with a mask that IsTuned1516Block does not match, so
// none of them gains the tuned-perspective bit. Their spans are still found by name, so only the
// stored flags change. Each index appears once; if one appeared twice, the later entry would win,
// as BuildTable assigns on every match.
constexpr FlagsException kFlagsExceptions[] = {
    {52, 0x1030810E}, {53, 0x1070810E},                    // Gouraudmono as well
    {61, 0x12000008}, {62, 0x14000008}, {63, 0x18000008},  // no Gouraudmono
    {73, 0x1220000A}, {74, 0x1420000A}, {75, 0x1820000A}, {85, 0x1200010E}, {86, 0x1400010E},
    {87, 0x1800010E}, {97, 0x1220010E}, {98, 0x1420010E}, {99, 0x1820010E},
};

// Exact equality on the whole mask, not a bit test. Rows with other masks that share a family's
// class byte never gain kTunedPerspective, even with perspective flags. Example: a FastPerspective
// row with the first listed mask gains it if its flags have kPerspective, but a row with mask
// 0x1010 does not.
constexpr bool IsTuned1516Block(std::uint32_t mask) {
  return mask == 0x610 || mask == 0x628 || mask == 0x604;
}

// For each row, in this order: take flags from the name, let an exception replace them, add the
// tuned-perspective bit, choose routines from the final flags, then store the record. Changing
// this order changes which flags Tuned sees.
constexpr RasterDriverArray BuildTable() {
  // Value-initialised so every member is set, as a constant evaluation requires. Each element is
  // then overwritten by the loop.
  RasterDriverArray table{};
  // Runs over kRasterDriverCount entries, the declared size of kDriverRows, so table and rows stay
  // index-aligned. A record's index is the same as its row's position, which kFlagsExceptions and
  // the record 0 test rely on.
  for (std::size_t i = 0; i < kRasterDriverCount; ++i) {
    const DriverRow& row = kDriverRows[i];
    // Must be usable in a constant expression, since the whole table is built during compilation
    // from these name-derived flags.
    std::uint32_t flags = DriverNameFlags(row.name);
    // Scans the whole exception list for every row. An exception therefore overrides the name
    // however DriverNameFlags reads it.
    for (const FlagsException& exception : kFlagsExceptions)
      if (exception.record == i) flags = exception.flags;
    // Applied after exceptions so the test sees the final perspective bit. It comes before
    // RoutinesOf so that Tuned's pair and span choice can depend on kTunedPerspective.
    if (IsTuned1516Block(row.mask) && (flags & RenderState::kPerspective))
      flags |= RenderState::kTunedPerspective;
    // Passes the row's own index, which is how record 0 is recognised as wireframe.
    const FamilyRoutines routines = RoutinesOf(i, row.mask, flags, row.name);
    // The stored flags are the ones the routines were chosen with, so a record's flags and
    // routines always agree.
    table[i] = {row.mask, flags, routines.polygon, routines.triangle, routines.span, row.name};
  }
  // Returned by value, which RasterDriverTable copies into its constant.
  return table;
}

}  // namespace

// Built entirely by constant evaluation, so no code runs at startup to fill it. Any row whose
// generic name matches no span is reported as a compile error here.
constexpr RasterDriverArray RasterDriverTable = BuildTable();
