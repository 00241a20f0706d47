#pragma once
// Placeholder for the movie item until the pages-and-items subsystem brings it.
#include "ui/item.h"

class CVideoItem : public CItem {
 public:
  virtual void Stop() {}
};
