#pragma once
// A mouse cursor: a sprite item of its own class, one per sprite file, owned by the engine's
// registry of objects.
#include "ui/vyx_item.h"

class CCursorItem : public CVyxItem {};
