/*
 * Widgets show an item, draw an optional outline and are hit-tested inside their own rectangle.
 * Containers keep their children's positions and sizes as fractions of the container and place
 * them by anchor rules. During a child's drawing, hit test or update, WithChildPlaced turns those
 * values into screen fractions and then puts them back. A container's update walks its children
 * from a single static list that nested container updates share as a stack, so that handlers may
 * end widgets while the walk runs. Layout sizes or spreads the children along one axis.
 */
#include "ui/widget.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/string_manager.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/draw2d.h"
#include "framework/pixel_buffer.h"
#include "framework/script_calls.h"
#include "framework/truncate.h"
#include "ui/item.h"

namespace {

// One side of a child's placement: where its edge goes inside the parent's span.
enum class Place : std::uint8_t { kRelative, kCentred, kStart, kEnd };

// One placement rule for each axis; PlaceChild picks it by the child's m_Anchor.
struct AnchorRule {
  Place horizontal;
  Place vertical;
};

using enum Place;
// Indexed by anchor. An index outside 0 to 16 falls back to entry 0. Entries 1 and 16 give the
// same placement.
constexpr std::array<AnchorRule, CWidget::kAnchorCount> kAnchors{{
    {kRelative, kRelative},  // 0
    {kCentred, kCentred},    // 1
    {kCentred, kRelative},   // 2
    {kCentred, kEnd},        // 3
    {kCentred, kStart},      // 4
    {kRelative, kCentred},   // 5
    {kStart, kCentred},      // 6
    {kEnd, kCentred},        // 7
    {kStart, kRelative},     // 8
    {kRelative, kStart},     // 9
    {kEnd, kRelative},       // 10
    {kRelative, kEnd},       // 11
    {kStart, kEnd},          // 12
    {kEnd, kEnd},            // 13
    {kStart, kStart},        // 14
    {kEnd, kStart},          // 15
    {kCentred, kCentred},    // 16
}};

// Sizes and offsets are fractions of the parent's span. Example: kCentred with parentStart 0.2,
// parentSize 0.5 and size 0.4 gives 0.2 + 0.6 × 0.5 × 0.5 = 0.35. kEnd with the same values gives
// 0.2 + 0.6 × 0.5 = 0.5.
float PlaceOn(Place rule, float parentStart, float parentSize, float offset, float size) {
  switch (rule) {
    case kRelative:
      return parentStart + offset * parentSize;
    case kCentred:
      return parentStart + (1.0f - size) * parentSize * 0.5f;
    case kStart:
      return parentStart;
    case kEnd:
      return parentStart + (1.0f - size) * parentSize;
  }
  // Reached only for a value outside the four enumerators.
  return parentStart;
}

// An item offset along one axis: widget size x w + item size x i + explicit offset x o.
struct OffsetTerms {
  float w, i, o;
};
// One alignment: the x and y terms for plain items, then for sprite-like ones.
struct ItemAlignRule {
  std::int32_t align;
  OffsetTerms plainX, plainY, spriteX, spriteY;
};
// Used for any align value that has no entry below, the default 16 included. It centres plain
// items and puts sprite-like ones at the widget's centre.
constexpr ItemAlignRule kOtherAlign{
    -1, {0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}};
constexpr std::array<ItemAlignRule, 5> kItemAligns{{
    {0, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
    {1, {0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}},
    {9, {0.5f, -0.5f, 0}, {0, 0, 0}, {0.5f, -1.0f, 0}, {0, -0.5f, 0}},
    {10, {1, -1, 0}, {0, 0, 0}, {1, -1.5f, 0}, {0, -0.5f, 0}},
    {11, {0, 0, 1}, {1, -1, 0}, {0.5f, 0, 0}, {1, -0.5f, 0}},
}};

// Example: align 1 with a plain item, widget 0.4 and item 0.1 gives 0.5 × 0.4 − 0.5 × 0.1 = 0.15.
// The clamp keeps an item wider than its widget at the widget's start edge.
float Offset(const OffsetTerms& terms, float widget, float item, float explicitOffset) {
  return std::max(0.0f, terms.w * widget + terms.i * item + terms.o * explicitOffset);
}

// Sprites are drawn from their centre, buttons from their sprite's.
bool IsSpriteLike(CItem& item) {
  return item.GetType() == kItemVyx || item.GetType() == kItemButton;
}

// Outline colours for an enabled widget and for a disabled one.
constexpr std::uint32_t kFrameEnabled = 0xFFFFFF00;
constexpr std::uint32_t kFrameDisabled = 0xFFFF0000;

}  // namespace

// The source is left empty and not owning, so its destructor never retires the item that was
// handed on.
CWidgetItem::CWidgetItem(CWidgetItem&& other) noexcept
    : m_Item(std::exchange(other.m_Item, {})), m_Owned(std::exchange(other.m_Owned, false)) {}

// Our own owned item ends first. The self check stops Reset from retiring the very item that would
// be kept.
CWidgetItem& CWidgetItem::operator=(CWidgetItem&& other) noexcept {
  if (this != &other) {
    Reset();
    m_Item = std::exchange(other.m_Item, {});
    m_Owned = std::exchange(other.m_Owned, false);
  }
  return *this;
}

CWidgetItem::~CWidgetItem() { Reset(); }

// A null item is never marked owned, so a later Reset has nothing to retire.
void CWidgetItem::Own(CItem* item) {
  Reset();
  m_Item = item;
  m_Owned = item != nullptr;
}

void CWidgetItem::Show(CItem* item) {
  Reset();
  m_Item = item;
}

// The fields are cleared before Retire runs, so this holder already reads empty while its item is
// being ended.
void CWidgetItem::Reset() {
  CItem* item = Get();
  const bool owned = m_Owned;
  m_Item = {};
  m_Owned = false;
  if (owned) Retire(item);
}

// A null name is stored as an empty string. m_TextId starts at 0, so a textId of 0 returns early
// in SetTextId and no hint text is loaded.
CWidget::CWidget(const char* name, float x, float y, float width, float height, std::int32_t anchor,
                 std::int32_t textId, bool resizable, bool frame)
    : m_Resizable(resizable),
      m_X(x),
      m_Y(y),
      m_Width(width),
      m_Height(height),
      m_Anchor(anchor),
      m_Name(name != nullptr ? name : ""),
      m_Frame(frame) {
  SetTextId(textId);
}

CWidget::~CWidget() { DeleteItem(); }

bool CWidget::DeleteItem() {
  if (m_Item == nullptr) return false;
  m_Item.Reset();
  return true;
}

// m_TextId is stored even when no engine is installed. A later call with the same id then returns
// early without loading the text.
void CWidget::SetTextId(std::int32_t id) {
  if (id == m_TextId) return;
  m_TextId = id;
  if (id == -1) {
    m_HintText.clear();
    m_HasHint = false;
    return;
  }
  CEngineInterface* engine = InstalledEngine();
  if (engine == nullptr) return;
  m_HintText = engine->Texts().GetText(static_cast<std::uint32_t>(id));
  m_HasHint = !m_HintText.empty();
}

// Alignment values match exactly, and the last matching entry wins. Sprite-like items take the
// sprite terms of the rule.
void CWidget::GetItemOffset(float& dx, float& dy) {
  dx = 0.0f;
  dy = 0.0f;
  if (m_Item == nullptr) return;
  const ItemAlignRule* rule = &kOtherAlign;
  for (const ItemAlignRule& candidate : kItemAligns) {
    if (candidate.align == m_ItemAlign) rule = &candidate;
  }
  const bool sprite = IsSpriteLike(*m_Item);
  const float itemWidth = m_Item->GetWidth();
  const float itemHeight = m_Item->GetHeight();
  dx = Offset(sprite ? rule->spriteX : rule->plainX, m_Width, itemWidth, m_ItemOffsetX);
  dy = Offset(sprite ? rule->spriteY : rule->plainY, m_Height, itemHeight, m_ItemOffsetY);
}

// The outline lies one pixel outside the widget. Example: a screen 641 pixels wide gives w = 640,
// so m_X 0.25 gives a left edge of 160 − 1 = 159. The item is placed again on every draw, from the
// widget position and its offset.
void CWidget::Draw() {
  if (!m_Visible) return;
  if (m_Frame) {
    const CEngineInterface* engine = InstalledEngine();
    const float w = float(engine->Display().m_ScreenWidth) - 1.0f;
    const float h = float(engine->Display().m_ScreenHeight) - 1.0f;
    const CPixelRect rect(TruncateToInt32(w * m_X - 1.0f), TruncateToInt32(h * m_Y - 1.0f),
                          TruncateToInt32(w * (m_X + m_Width) + 1.0f),
                          TruncateToInt32(h * (m_Y + m_Height) + 1.0f));
    // Without a display there is nothing to outline.
    if (BackBuffer.GetInterface() != nullptr) {
      // The back buffer stays locked only while the rectangle is drawn.
      CPixelBufferLock lock(BackBuffer, PixelBufferFlag::kLockedDestination);
      DrawRect(BackBuffer, rect, m_Enabled ? kFrameEnabled : kFrameDisabled);
    }
  }
  if (m_Item != nullptr) {
    float dx = 0.0f;
    float dy = 0.0f;
    GetItemOffset(dx, dy);
    m_Item->SetPosition(m_X + dx, m_Y + dy);
    m_Item->OnPaint();
  }
}

void CWidget::ReleaseDisplay() {
  if (m_Item != nullptr) m_Item->ReleaseDisplay();
}

void CWidget::RestoreDisplay() {
  if (m_Item != nullptr) m_Item->RestoreDisplay();
}

void CWidget::SetPosition(float x, float y) {
  if (x != m_X || y != m_Y) {
    m_X = x;
    m_Y = y;
  }
}

void CWidget::Move(float dx, float dy) {
  if (dx != 0.0f || dy != 0.0f) {
    m_X += dx;
    m_Y += dy;
  }
}

// Inside WithChildPlaced this turns a parent-relative size into screen fractions: a child width of
// 0.5 in a parent 0.4 wide becomes 0.2. A widget that is not resizable keeps its stored size.
bool CWidget::Scale(float sx, float sy) {
  if (!m_Resizable) return false;
  if (sx == 1.0f && sy == 1.0f) return true;
  m_Width *= sx;
  m_Height *= sy;
  if (m_Item != nullptr) m_Item->SetSize(m_Width, m_Height);
  return true;
}

bool CWidget::SetSize(float width, float height) {
  if (!m_Resizable) return false;
  if (width == m_Width && height == m_Height) return true;
  m_Width = width;
  m_Height = height;
  if (m_Item != nullptr) m_Item->SetSize(width, height);
  return true;
}

void CWidget::OnNotify(std::int32_t, std::uintptr_t) {}

CWidget* CWidget::HitTest(float x, float y) {
  const bool inside = x >= m_X && x < m_X + m_Width && y >= m_Y && y < m_Y + m_Height;
  return inside && m_Enabled ? this : nullptr;
}

void CWidget::SetVisible(bool visible) { m_Visible = visible; }

void CWidget::Reserved() {}

// A sprite-like item is centred in the widget's rectangle before its own update runs.
void CWidget::Update(std::int32_t milliseconds) {
  m_UpdateTime = milliseconds;
  if (m_Item == nullptr) return;
  if (IsSpriteLike(*m_Item)) {
    m_Item->SetPosition(m_X + (m_Width - m_Item->GetWidth()) * 0.5f,
                        m_Y + (m_Height - m_Item->GetHeight()) * 0.5f);
  }
  m_Item->Update(milliseconds);
}

void CWidget::SetEnabled(bool enabled) {
  if (enabled == m_Enabled) return;
  m_Enabled = enabled;
  if (m_Item != nullptr) m_Item->SetEnabled(enabled);
}

// A null name never matches.
CWidget* CWidget::FindByName(const char* name) {
  return name != nullptr && strcasecmp(m_Name.c_str(), name) == 0 ? this : nullptr;
}

bool CWidget::SetLayoutMode(std::int32_t mode) {
  m_LayoutMode = mode;
  return true;
}

// ---------------------------------------------------------------------------------------------

CContainerWidget::~CContainerWidget() { EndChildren(); }

// The children end before the base drops this container's own item.
void CContainerWidget::OnRetire() {
  EndChildren();
  CWidget::OnRetire();
}

// The swap empties m_Children before the first child is retired.
void CContainerWidget::EndChildren() {
  // Out of the list before they go: nothing walks a child that is being retired.
  std::deque<CWidget*> children;
  children.swap(m_Children);
  for (CWidget* child : children) Retire(child);
}

// The child's stored fractions are saved first. It is then moved to its placed position and scaled
// by the container's size.
template <typename Operation>
auto CContainerWidget::WithChildPlaced(CWidget& child, Operation operation) {
  const float x = child.m_X;
  const float y = child.m_Y;
  const float width = child.m_Width;
  const float height = child.m_Height;
  PlaceChild(child);
  child.SetPosition(child.m_PlacedX, child.m_PlacedY);
  child.Scale(m_Width, m_Height);
  // An update may end the child; only one that goes on gets its values back.
  auto restore = [&] {
    child.SetSize(width, height);
    child.SetPosition(x, y);
  };
  // A void operation returns nothing. Any other returns its result, or a value-initialised one
  // (null for a hit test) when the child ends during the operation.
  if constexpr (std::is_void_v<decltype(operation())>) {
    if (LivesOn(child, operation)) restore();
  } else {
    decltype(operation()) answer{};
    if (LivesOn(child, [&] { answer = operation(); })) restore();
    return answer;
  }
}

// Example with anchor 0: parent m_X 0.1 and width 0.5, child m_X 0.2, gives a placed x of 0.1 +
// 0.2 × 0.5 = 0.2.
void CContainerWidget::PlaceChild(CWidget& child) {
  const AnchorRule rule =
      child.m_Anchor >= 0 && child.m_Anchor < kAnchorCount ? kAnchors[child.m_Anchor] : kAnchors[0];
  child.m_PlacedX = PlaceOn(rule.horizontal, m_X, m_Width, child.m_X, child.m_Width);
  child.m_PlacedY = PlaceOn(rule.vertical, m_Y, m_Height, child.m_Y, child.m_Height);
}

// The item's largest size is divided by the container's size, making it a fraction of the
// container. Example: item 0.2 wide in a container 0.5 wide gives 0.4. A child that is not
// resizable keeps its negative size. Duplicates are not checked.
void CContainerWidget::AddWidget(CWidget* child, bool atFront) {
  if (child == nullptr) return;
  if (child->m_Item != nullptr && (child->m_Width < 0.0f || child->m_Height < 0.0f)) {
    float width = child->m_Width;
    float height = child->m_Height;
    if (width < 0.0f) width = child->m_Item->GetMaxWidth() / m_Width;
    if (height < 0.0f) height = child->m_Item->GetMaxHeight() / m_Height;
    child->SetSize(width, height);
  }
  PlaceChild(*child);
  if (atFront) {
    m_Children.push_front(child);
  } else {
    m_Children.push_back(child);
  }
}

// The child is not retired here.
void CContainerWidget::RemoveWidget(CWidget* child) {
  const auto found = std::find(m_Children.begin(), m_Children.end(), child);
  if (found != m_Children.end()) m_Children.erase(found);
}

// Depth first; dynamic_cast finds the nested containers to descend into.
bool CContainerWidget::Contains(const CWidget* widget) const {
  for (CWidget* child : m_Children) {
    if (child == widget) return true;
    if (const auto* container = dynamic_cast<const CContainerWidget*>(child);
        container != nullptr && container->Contains(widget)) {
      return true;
    }
  }
  return false;
}

// Answers from the first branch that holds the widget; a hidden container on the way gives false.
bool CContainerWidget::Shows(const CWidget* widget) const {
  if (!m_Visible) return false;
  if (widget == this) return true;
  for (CWidget* child : m_Children) {
    if (child == widget) return child->m_Visible;
    const auto* container = dynamic_cast<const CContainerWidget*>(child);
    if (container != nullptr && container->Contains(widget)) return container->Shows(widget);
  }
  return false;
}

// The children are drawn front to back after the container's own frame and item, so later children
// cover earlier ones.
void CContainerWidget::Draw() {
  if (!m_Visible) return;
  CWidget::Draw();
  for (CWidget* child : m_Children) {
    WithChildPlaced(*child, [child] { child->Draw(); });
  }
}

void CContainerWidget::ReleaseDisplay() {
  CWidget::ReleaseDisplay();
  for (CWidget* child : m_Children) child->ReleaseDisplay();
}

void CContainerWidget::RestoreDisplay() {
  CWidget::RestoreDisplay();
  for (CWidget* child : m_Children) child->RestoreDisplay();
}

// The container passes the event to every child and does not handle it itself.
void CContainerWidget::OnNotify(std::int32_t kind, std::uintptr_t value) {
  for (CWidget* child : m_Children) child->OnNotify(kind, value);
}

// Walking from the back tests the topmost drawn child first. Each child is tested in placed screen
// fractions.
CWidget* CContainerWidget::HitTest(float x, float y) {
  for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child) {
    CWidget& widget = **child;
    if (CWidget* hit = WithChildPlaced(widget, [&] { return widget.HitTest(x, y); })) return hit;
  }
  return CWidget::HitTest(x, y);
}

void CContainerWidget::SetVisible(bool visible) {
  CWidget::SetVisible(visible);
  for (CWidget* child : m_Children) child->SetVisible(visible);
}

// The container's own update comes first. If it ends the container, no child is touched.
void CContainerWidget::Update(std::int32_t milliseconds) {
  if (!LivesOn(*this, [&] { CWidget::Update(milliseconds); })) return;
  // The children as they were when the update began, on a list every container's update uses as
  // a stack: a nested update puts its own above and takes them back, and the list keeps its
  // storage from frame to frame. Every one stays valid memory until the frame's end. Not the
  // weak snapshot of retire.h: a frame allocates nothing, and a child moved to another container
  // meanwhile is passed over too.
  static std::vector<CWidget*> s_Children;
  // Its destructor shrinks the list back to this call's start on every return, early ones
  // included. A nested update therefore never leaves its entries behind.
  struct TakeBack {
    std::size_t m_First;
    ~TakeBack() { s_Children.resize(m_First); }
  } const takeBack{s_Children.size()};
  s_Children.insert(s_Children.end(), m_Children.begin(), m_Children.end());
  // end is fixed before the loop, so entries that nested updates push above it are never walked.
  // Indices stay valid when those pushes reallocate the list.
  const std::size_t end = s_Children.size();
  for (std::size_t i = takeBack.m_First; i < end; ++i) {
    CWidget* child = s_Children[i];
    // Skips children retired during an earlier child's update and children no longer in this
    // container.
    if (child->IsRetired() ||
        std::find(m_Children.begin(), m_Children.end(), child) == m_Children.end()) {
      continue;
    }
    const auto update = [child, milliseconds] { child->Update(milliseconds); };
    // Stops the walk when this container was ended during the child's update.
    if (!LivesOn(*this, [&] { WithChildPlaced(*child, update); })) return;
  }
}

// Unlike the base, this does not pass the change to the container's own item; it goes to every
// child. If the container already has the requested state, nothing changes.
void CContainerWidget::SetEnabled(bool enabled) {
  if (enabled == m_Enabled) return;
  m_Enabled = enabled;
  for (CWidget* child : m_Children) child->SetEnabled(enabled);
}

// Front to back and depth first; the first match wins.
CWidget* CContainerWidget::FindByName(const char* name) {
  for (CWidget* child : m_Children) {
    if (CWidget* found = child->FindByName(name)) return found;
  }
  return nullptr;
}

// Modes: 0 gives every child the tallest height, 1 the widest width, 2 both. 3 spreads the
// children down with equal gaps, 8 stacks them with m_Spacing, and 4 spreads them across. Any
// other mode, 5 to 7 included, returns false.
bool CContainerWidget::Layout(std::int32_t mode) {
  m_LayoutMode = mode;
  // The greatest width, even when every width is negative (-1 asks for the item's); the height
  // falls back to 0 when none is above it.
  float widest = m_Children.empty() ? 0.0f : -std::numeric_limits<float>::infinity();
  float tallest = 0.0f;
  float widths = 0.0f;
  float heights = 0.0f;
  for (const CWidget* child : m_Children) {
    widest = std::max(widest, child->m_Width);
    tallest = std::max(tallest, child->m_Height);
    widths += child->m_Width;
    // Only mode 8 adds one spacing for each child.
    heights += child->m_Height + (mode == 8 ? m_Spacing : 0.0f);
  }
  const float count = float(m_Children.size());
  switch (mode) {
    case 0:
      for (CWidget* child : m_Children) child->SetSize(child->m_Width, tallest);
      return true;
    case 1:
      for (CWidget* child : m_Children) child->SetSize(widest, child->m_Height);
      return true;
    case 2:
      for (CWidget* child : m_Children) child->SetSize(widest, tallest);
      return true;
    case 3:
    case 8: {
      // Example for mode 3: heights 0.2 and 0.3 leave free 0.5 and gap 0.5 / 3 ≈ 0.167. The
      // children land at y 0.167 and 0.167 + 0.2 + 0.167 ≈ 0.533. With no free space nothing
      // moves, and the result is still true.
      const float free = 1.0f - heights;
      if (free <= 0.0f) return true;
      const float gap = mode == 3 ? free / (count + 1.0f) : m_Spacing;
      float y = mode == 3 ? gap : 0.0f;
      for (CWidget* child : m_Children) {
        child->SetPosition(child->m_X, y);
        y += child->m_Height + gap;
      }
      return true;
    }
    case 4: {
      const float free = 1.0f - widths;
      if (free <= 0.0f) return true;
      const float gap = free / (count + 1.0f);
      float x = gap;
      for (CWidget* child : m_Children) {
        child->SetPosition(x, child->m_Y);
        x += child->m_Width + gap;
      }
      return true;
    }
    default:
      return false;
  }
}

// Modes 3 and 4 fit when the sizes sum to at most 1. Mode 8 needs the heights plus one spacing per
// child to stay strictly below 1, the same test that lets Layout move anything. Any other mode
// from 0 to 8 is accepted.
bool CContainerWidget::CanLayout(std::int32_t mode) {
  m_LayoutMode = mode;
  float widths = 0.0f;
  float heights = 0.0f;
  float stacked = 0.0f;
  for (const CWidget* child : m_Children) {
    widths += child->m_Width;
    heights += child->m_Height;
    stacked += child->m_Height + m_Spacing;
  }
  switch (mode) {
    case 3:
      return 1.0f - heights >= 0.0f;
    case 4:
      return 1.0f - widths >= 0.0f;
    case 8:
      return 1.0f - stacked > 0.0f;
    default:
      return mode >= 0 && mode <= 8;
  }
}
