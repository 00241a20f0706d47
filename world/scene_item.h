#pragma once
// The common base of the two view items a scene shows its place through: the panorama item and
// the fixed view item. It adds nothing to the item; scenes keep their view item through it.
#include "ui/item.h"

class CSceneItem : public CItem {
 protected:
  explicit CSceneItem(std::int32_t type) : CItem(type) {}
};
