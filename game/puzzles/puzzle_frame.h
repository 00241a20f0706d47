#pragma once
// The frame every puzzle and menu page is built on. A page comes in one of two shapes:
//  - the page-only page puts its click zones into the root widget of whatever interface is
//    current and owns its picture and sprites itself;
//  - the interface page makes an interface of its own current over the one below and puts the
//    previous one back when it closes.
// The page-only page keeps every item it made in lists, so its teardown is one routine for all
// its classes: a class only says what it builds (BuildItems) and whether its picture goes last.
// Every interface of an interface page is a sprite panel (sprite_panel.h), whose teardown is
// likewise one. Items are registered with the core under the names the scripts use; those names
// are the contract with the scripts, which may end any of them by name, so the page holds them,
// and the zones it puts into another interface's root, weakly. Pages and interfaces are retired,
// never deleted: a page's update stops as soon as a script of one of its steps closed it.
#include <cstdint>
#include <vector>

#include "game/puzzles/puzzle_classes.h"
#include "ui/interface.h"
#include "ui/module.h"
#include "ui/widget.h"

class CContainerWidget;
class CItem;
class CJpegItem;
class CVyxItem;
class CWidget;

namespace puzzle {

// Pages are laid out on an 800 x 600 grid; pictures and sprites sit below the 37-pixel band.
inline constexpr float kTop = 37.0f / 600.0f;
inline constexpr float kModuleValue = 100.0f;
inline constexpr std::int32_t kSpritePeriod = 66;
inline constexpr std::int32_t kReferenceWidth = 800;
inline constexpr std::int32_t kReferenceHeight = 600;
inline constexpr std::int32_t kBackCursorSlot = 11;
inline constexpr char kGoBackCursor[] = "VYX\\C_qz_goback.VYX";
inline constexpr char kGoCloserCursor[] = "VYX\\C_qz_gocloser.VYX";
inline constexpr char kPuzzleZone[] = "PuzzleZone";
inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

// A visible picture at (0, kTop) on the core's display; its size comes from the file. A file
// that cannot be read leaves an item that shows nothing (the item logs why).
CJpegItem* MakePicture(const char* name, const char* file);
// A sprite at (0, kTop) stepping one frame per kSpritePeriod, or per the period given (-1: still).
CVyxItem* MakeSprite(const char* name, const char* file,
                     std::int32_t referenceHeight = kReferenceHeight,
                     std::int32_t period = kSpritePeriod);
// An enabled zone appended at the back of `root`, so it is hit before the zones added earlier.
CWidget* MakeZone(CContainerWidget& root, const char* name, float x, float y, float width,
                  float height);
// Every puzzle's widget teardown: off its parent (when it has one), retired with its children,
// the pointer nulled first. The interface that hovered it forgets it separately. Users include
// the widget classes.
template <class Container, class Widget>
void DeleteWidget(Container* parent, Widget*& widget) {
  if (widget == nullptr) return;
  Widget* gone = widget;
  widget = nullptr;
  if (parent != nullptr) parent->RemoveWidget(gone);
  Retire(gone);
}
// The cursor shown over a zone that leaves the page while one is open.
void SetBackCursor(bool pageOpen);
// The back buffer in opaque black.
void ClearScreen();
// A display rebuild's release or restore, for an item, a widget or an interface alike; null
// passes.
template <typename Thing>
void PassDisplay(Thing* thing, bool restore) {
  if (thing == nullptr) return;
  if (restore) {
    thing->RestoreDisplay();
  } else {
    thing->ReleaseDisplay();
  }
}
// A dialogue line of a puzzle interface: played by the interface below when the class passes
// lines and there is one below, refused otherwise.
bool PassDialog(CInterface* below, bool passes, const char* name, std::int32_t panel,
                std::int32_t line, std::uint32_t colour, CSoundManagerEx* sounds);
void PassStopDialog(CInterface* below, bool passes);
// The one way a page ends its interface: retired, so its teardown runs while the whole class is
// there to run its own steps. Nulls the pointer first.
void EndInterface(CInterface*& interface);

}  // namespace puzzle

// The page-only page: zones in the current interface's root, a picture either registered and
// drawn by the page or shown as the root widget's item, sprites registered and drawn by the page.
class CPagePuzzle : public CModule {
 public:
  using PictureHold = ::PictureHold;
  struct Shape {
    const char* m_ObjectName;
    const char* m_PageScript;
    PictureHold m_Picture = PictureHold::kRegistered;
    bool m_ClearsScreen = true;     // Draw starts from black
    bool m_KeepsRootItem = false;   // the root's item is left as the page found it
    bool m_ForwardsDisplay = true;  // display events reach the sprites
    bool m_PictureLast = false;     // Destroy lets the picture go after the zones and sprites
  };

  // Sets the back cursor: a page exists from here, even one that never opens.
  CPagePuzzle(const Shape& shape, std::int32_t variant);
  ~CPagePuzzle() override;

  bool Init() override;
  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;

  std::int32_t GetVariant() const { return m_Variant; }
  CContainerWidget* GetZoneRoot() const { return m_Root.Get(); }
  // The zones and sprites that are still there, in their order.
  std::vector<CWidget*> Zones() const;
  std::vector<CVyxItem*> Sprites() const;
  CJpegItem* GetPicture() const { return m_Picture.Get(); }

 protected:
  // The destructor's steps: the back cursor, then Destroy.
  void OnRetire() override;

  // The class's items, in its order, through the three calls below.
  virtual void BuildItems() = 0;
  // Takes the picture as the shape holds it.
  void AddPicture(const char* name, const char* file);
  CWidget* AddZone(const char* name, float x, float y, float width, float height);
  // Registered at the next of these calls or at the end of the build, so set its flags on the
  // answer before that.
  CVyxItem* AddSprite(const char* name, const char* file,
                      std::int32_t referenceHeight = puzzle::kReferenceHeight);

 private:
  Shape m_Shape;
  std::int32_t m_Variant;
  bool m_Initialised = false;  // the page script loaded: it gets UnInitialize
  bool m_RootSaved = false;
  CWidgetItem m_SavedRootItem;  // the root's item while the page is open, owned as the root held it
  CWeak<CContainerWidget> m_Root;  // the current interface's, which may be reloaded meanwhile
  CWeak<CJpegItem> m_Picture;      // registered, or the root's item while the page is open
  bool m_PictureRegistered = false;
  std::vector<CWeak<CWidget>> m_Zones;
  std::vector<CWeak<CVyxItem>> m_Sprites;
  std::size_t m_SpritesRegistered = 0;  // the first ones of m_Sprites
  void RegisterBuiltSprites();
  void DestroyPicture();
};

// The interface page: the page script, an interface of its own made current over the previous
// one. The page itself draws black; the interface does the rest.
class CInterfacePage : public CModule {
 public:
  struct Shape {
    const char* m_ObjectName;
    const char* m_PageScript;
    const char* m_InterfaceScript;
  };

  CInterfacePage(const Shape& shape, std::int32_t variant);
  ~CInterfacePage() override;

  // False when the page script does not load, and when the interface fails before it has a
  // root: an interface without one is never made current.
  bool Init() override;
  void Destroy() override;
  void Update(std::int32_t) override {}
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;

  std::int32_t GetVariant() const { return m_Variant; }
  CInterface* GetInterface() const { return m_Interface; }
  CInterface* GetPreviousInterface() const { return m_Previous.Get(); }

 protected:
  virtual CInterface* MakeInterface(CInterface* previous) = 0;

 private:
  Shape m_Shape;
  std::int32_t m_Variant;
  CWeak<CInterface> m_Previous;       // not owned
  CInterface* m_Interface = nullptr;  // owned
};
