#pragma once
// The thumbnail of the save that the save-game store has selected, on the load and save pages.
// The item owns no picture: the store draws its current thumbnail at the item's place each frame,
// so selecting another save changes what shows without touching the item.
#include "ui/item.h"

class CSaveManager;

class CSaveItem : public CItem {
 public:
  CSaveItem();
  ~CSaveItem() override;

  // Drawn whether visible or not: its owner decides.
  void OnPaint() override;

  // Sized after the store's thumbnail over the screen size, once. False when the engine has no
  // save-game store.
  virtual bool Create(const char* name, float x, float y);

 private:
  CSaveManager* m_SaveManager = nullptr;  // not owned
};
