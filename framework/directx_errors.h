#pragma once
// Turns failed display, 3D and input calls into the engine's exceptions, naming the result by its
// constant name and the failed operation by a label ("CDirect3D::Initialize", "Blit").
#include <span>
#include <string_view>

#include "framework/exceptions.h"
#include "platform/display/directx_types.h"

struct DirectXErrorName {
  platform::HResult result;
  const char* name;
};

// The name tables, searched in order; when several rows share a code, the last one names it.
std::span<const DirectXErrorName> DirectInputErrorNames();  // 30 rows
std::span<const DirectXErrorName> DirectDrawErrorNames();   // 190 rows, the 3D results among them

// Throw Morwen::CDirectInputException / Morwen::CDirectDrawException with the message
// "Direct Input (NAME) : LABEL\n" / "Direct Draw (NAME) : LABEL\n", or an empty message when no
// row has the result; the result travels in the exception either way.
[[noreturn]] void ThrowDirectInputError(std::string_view label, platform::HResult result);
[[noreturn]] void ThrowDirectDrawError(std::string_view label, platform::HResult result);
