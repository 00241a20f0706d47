/*
 * Holds the installed and default service pointers; a lookup takes the installed one and otherwise
 * falls back to the default.
 */
#include "core/core_services.h"

namespace {

CCoreServices* s_Default = nullptr;
CCoreServices* s_Installed = nullptr;

}  // namespace

CCoreServices& CoreServices() { return s_Installed != nullptr ? *s_Installed : *s_Default; }

void SetCoreServices(CCoreServices* services) { s_Installed = services; }

void SetDefaultCoreServices(CCoreServices* services) { s_Default = services; }
