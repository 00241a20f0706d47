/*
 * Checks the two error throwers, ThrowDirectDrawError and ThrowDirectInputError: the text each
 * builds from a label and an HResult, the result it keeps, and the exception type it raises. It
 * also checks the name tables the texts come from, read through DirectDrawErrorNames and
 * DirectInputErrorNames. A last test checks that two threads throwing at once each get their own
 * text. The helper Throw runs one thrower and catches both exception types, so every case can be
 * checked the same way.
 */
#include "framework/directx_errors.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>

#include "platform/display/directx_results.h"

namespace {

using platform::HResult;

enum class Kind { kInput, kDraw };

// Holds what one throw produced. If nothing was caught, the defaults stay: empty message, result 0
// and rightType false, so the EXPECT_TRUE on rightType fails when no exception escaped.
struct Thrown {
  std::string message;
  HResult result = 0;
  bool rightType = false;
};

Thrown Throw(Kind kind, const char* label, HResult result) {
  Thrown thrown;
  try {
    if (kind == Kind::kInput) ThrowDirectInputError(label, result);
    ThrowDirectDrawError(label, result);
  } catch (const Morwen::CDirectInputException& e) {
    // rightType is true only when the caught class matches the kind that was asked for; a display
    // exception raised for kInput leaves it false.
    thrown = {e.what(), e.GetResult(), kind == Kind::kInput};
  } catch (const Morwen::CDirectDrawException& e) {
    thrown = {e.what(), e.GetResult(), kind == Kind::kDraw};
  }
  return thrown;
}

// Lets the table rows be written as 32-bit literals passed through platform::MakeFailure; the rows
// with 0 and 3 skip it and pass the value raw.
HResult Code(std::uint32_t value) { return platform::MakeFailure(value); }

// Each row gives a kind, a label, a result and the exact expected text "Direct Draw|Input (NAME) :
// label\n". A result with no row in that kind's table yields an empty message, and the 0x80040205
// row expects empty parentheses.
TEST(DirectXErrors, MessagesNameTheResultAndTheOperation) {
  const struct {
    Kind kind;
    const char* label;
    HResult result;
    const char* message;
  } cases[] = {
      {Kind::kDraw, "Blit", Code(0x887601AE), "Direct Draw (DDERR_SURFACEBUSY) : Blit\n"},
      {Kind::kDraw, "CDirectDrawSurface::Lock", Code(0x887601C2),
       "Direct Draw (DDERR_SURFACELOST) : CDirectDrawSurface::Lock\n"},
      {Kind::kDraw, "Clear", 0, "Direct Draw (DD_OK) : Clear\n"},
      {Kind::kDraw, "x", Code(0x80004005), "Direct Draw (DDERR_GENERIC) : x\n"},
      {Kind::kDraw, "x", Code(0x80070057), "Direct Draw (DDERR_INVALIDPARAMS) : x\n"},
      {Kind::kDraw, "x", Code(0x800401F0), "Direct Draw (DDERR_NOTINITIALIZED) : x\n"},
      {Kind::kDraw, "x", Code(0x88760005), "Direct Draw (DDERR_ALREADYINITIALIZED) : x\n"},
      {Kind::kDraw, "x", Code(0x88760230), "Direct Draw (DDERR_XALIGN) : x\n"},
      {Kind::kDraw, "CDirect3D::Initialize", Code(0x887602BC),
       "Direct Draw (D3DERR_BADMAJORVERSION) : CDirect3D::Initialize\n"},
      {Kind::kDraw, "x", Code(0x88760836), "Direct Draw (D3DERR_NOTINBEGINSTATEBLOCK) : x\n"},
      {Kind::kDraw, "x", 3, ""},                 // no row: empty message
      {Kind::kDraw, "x", Code(0x8007001E), ""},  // an input code is not a display code
      {Kind::kInput, "DXDispatch, keyboard handling", Code(0x8007001E),
       "Direct Input (DIERR_INPUTLOST) : DXDispatch, keyboard handling\n"},
      // Shared codes: the last row wins.
      {Kind::kInput, "a", Code(0x80070005), "Direct Input (DIERR_HANDLEEXISTS) : a\n"},
      {Kind::kInput, "a", Code(0x80070002), "Direct Input (DIERR_OBJECTNOTFOUND) : a\n"},
      {Kind::kInput, "a", Code(0x80040205), "Direct Input () : a\n"},
      {Kind::kInput, "a", Code(0x80040206), "Direct Input (DIERR_NOTEXCLUSIVEACQUIRED) : a\n"},
      {Kind::kInput, "a", Code(0x80040208), "Direct Input (DIERR_EFFECTPLAYING) : a\n"},
      {Kind::kInput, "a", 0, "Direct Input (DI_OK) : a\n"},
      {Kind::kInput, "a", Code(0x887601C2), ""},
  };
  for (const auto& c : cases) {
    // Prints the result in hex and the label, so a failure inside the loop shows which row it came
    // from.
    SCOPED_TRACE(testing::Message() << std::hex << c.result << " " << c.label);
    const Thrown thrown = Throw(c.kind, c.label, c.result);
    EXPECT_TRUE(thrown.rightType);
    EXPECT_EQ(thrown.message, c.message);
    // The result is kept unchanged even when no name was found and the message is empty.
    EXPECT_EQ(thrown.result, c.result);
  }
}

TEST(DirectXErrors, NamedConstantsMatchTheirRows) {
  EXPECT_EQ(Throw(Kind::kDraw, "L", platform::DDERR_WRONGMODE).message,
            "Direct Draw (DDERR_WRONGMODE) : L\n");
  EXPECT_EQ(Throw(Kind::kDraw, "L", platform::D3DERR_NOCURRENTVIEWPORT).message,
            "Direct Draw (D3DERR_NOCURRENTVIEWPORT) : L\n");
  EXPECT_EQ(Throw(Kind::kInput, "L", platform::DIERR_NOTACQUIRED).message,
            "Direct Input (DIERR_NOTACQUIRED) : L\n");
}

// Expects 190 rows: DD_OK at index 0, 110 DDERR_ names at 1..110 in strictly rising string order,
// then 79 D3DERR_ rows at 111..189 in strictly rising code order. That gives 1 + 110 + 79 = 190,
// and no code appears twice.
TEST(DirectXErrors, DisplayTableOrder) {
  const auto table = DirectDrawErrorNames();
  ASSERT_EQ(table.size(), 190u);
  EXPECT_STREQ(table[0].name, "DD_OK");
  EXPECT_EQ(table[0].result, 0);
  // 110 display names in alphabetical order, then 79 3D names by increasing code.
  for (std::size_t i = 1; i <= 110; ++i) {
    EXPECT_EQ(std::string(table[i].name).rfind("DDERR_", 0), 0u) << i;
    if (i > 1) {
      EXPECT_LT(std::string(table[i - 1].name), table[i].name) << i;
    }
  }
  for (std::size_t i = 111; i < 190; ++i) {
    EXPECT_EQ(std::string(table[i].name).rfind("D3DERR_", 0), 0u) << i;
    if (i > 111) {
      // The comparison is done on uint32_t, so the order does not depend on whether HResult is
      // signed.
      EXPECT_LT(std::uint32_t(table[i - 1].result), std::uint32_t(table[i].result)) << i;
    }
  }
  EXPECT_EQ(std::uint32_t(table[111].result), 0x887602BCu);
  EXPECT_EQ(std::uint32_t(table[189].result), 0x88760836u);
  std::set<HResult> codes;
  // set::insert returns false for a duplicate, and the row name is added to the failure output.
  for (const auto& row : table) EXPECT_TRUE(codes.insert(row.result).second) << row.name;
}

// The input table has 30 rows. Exactly two codes repeat, one twice and one three times, which is
// why the shared-code cases above depend on which row wins.
TEST(DirectXErrors, InputTableSharesOnlyTheKnownCodes) {
  const auto table = DirectInputErrorNames();
  ASSERT_EQ(table.size(), 30u);
  EXPECT_STREQ(table[0].name, "DI_OK");
  EXPECT_STREQ(table[29].name, "DIERR_EFFECTPLAYING");
  std::map<HResult, int> uses;
  for (const auto& row : table) ++uses[row.result];
  std::map<HResult, int> shared;
  for (const auto& [code, count] : uses) {
    if (count > 1) shared[code] = count;
  }
  EXPECT_EQ(shared, (std::map<HResult, int>{{Code(0x80070002), 2}, {Code(0x80070005), 3}}));
}

// A display or input exception can be caught as CDirectXException, CException, std::runtime_error
// or std::exception. The two concrete types are siblings, so an input failure never lands in a
// CDirectDrawException handler. A plain CException returns its text unchanged from what().
TEST(DirectXErrors, Hierarchy) {
  try {
    ThrowDirectDrawError("Flip", platform::DDERR_SURFACELOST);
  } catch (const Morwen::CDirectXException& e) {
    EXPECT_EQ(e.GetResult(), platform::DDERR_SURFACELOST);
  }
  EXPECT_THROW(ThrowDirectDrawError("Flip", 3), Morwen::CException);
  EXPECT_THROW(ThrowDirectInputError("Flip", 3), Morwen::CDirectXException);
  EXPECT_THROW(ThrowDirectInputError("Flip", 3), std::runtime_error);
  EXPECT_THROW(ThrowDirectDrawError("Flip", 3), std::exception);
  // The two kinds stay apart.
  try {
    ThrowDirectInputError("x", 0);
  } catch (const Morwen::CDirectDrawException&) {
    ADD_FAILURE() << "an input failure caught as a display failure";
  } catch (const Morwen::CDirectInputException&) {
  }
  const Morwen::CException plain("Horloge");
  EXPECT_STREQ(plain.what(), "Horloge");
}

// Each thread throws 500 times with its own kind and code. Each thread writes only its own flag,
// and a flag is set if any message differs from that thread's expected text.
TEST(DirectXErrors, FailuresAtOnceKeepTheirOwnTexts) {
  bool mixed = false;
  bool mixedOther = false;
  auto run = [](Kind kind, HResult result, const std::string& expected, bool& flag) {
    for (int i = 0; i < 500; ++i) flag |= Throw(kind, "L", result).message != expected;
  };
  // std::ref makes the thread write into mixedOther itself instead of into a copy owned by the
  // thread.
  std::thread other(run, Kind::kInput, platform::DIERR_INPUTLOST,
                    "Direct Input (DIERR_INPUTLOST) : L\n", std::ref(mixedOther));
  run(Kind::kDraw, platform::DDERR_SURFACELOST, "Direct Draw (DDERR_SURFACELOST) : L\n", mixed);
  // The join must come before mixedOther is read, so that the other thread's writes are finished
  // and visible.
  other.join();
  EXPECT_FALSE(mixed || mixedOther);
}

}  // namespace
