#pragma once
// Placeholder for the item base until the pages-and-items subsystem brings it.

class CItem {
 public:
  virtual ~CItem() = default;
};
