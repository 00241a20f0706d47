#pragma once
// The engine side of the script functions of screen items: creating the 2D items, which the
// core's registry of global items then owns, setting their texts, lines, colours, scripts and
// notification targets, showing, enabling and destroying them. Items are found by name in the
// registry without regard to case, or also in the current scene for the "any item" functions.
// A list, button or link-text function given the name of an item of another class answers -1,
// as does any function whose item is not found. A creation that fails deletes what it made and
// answers nil; one given nil for a text writes the log line of a wrong argument first. The binding
// layer wraps each one (script_api.cpp).
#include <cstdint>

class CItem;
class CMenu;

// The list box with its background sprite "lstspr", its margins and its scroll bar "ScrollBar";
// only the list box's own creation can fail.
CItem* ScriptCreateLstBoxItem(const char* name, const char* spriteFile, std::int32_t font, float x,
                              float y, float width, float height);
// Text id -1 makes a button without a label.
CItem* ScriptCreateButtonItem(const char* name, const char* spriteFile, std::int32_t textId,
                              std::int32_t font, float gap, float x, float y, float textOffset,
                              std::int32_t referenceWidth, std::int32_t referenceHeight);
// Text id -1 makes a single blank; an alignment keyword outside the table makes nothing.
CItem* ScriptCreateTextItem(const char* name, std::int32_t textId, std::int32_t font, float x,
                            float y, float width, float height, std::int32_t red,
                            std::int32_t green, std::int32_t blue, const char* horizontal,
                            const char* vertical);
CItem* ScriptCreateVerticalSliderItem(const char* name, const char* spriteFile, float x, float y,
                                      float width, float height);
// Nil while the core has no save-game store.
CItem* ScriptCreateSaveItem(const char* name, float x, float y);
CItem* ScriptCreateLinkTextItem(const char* name, const char* text, std::int32_t font, float x,
                                float y, float width, float height);
// With a width or a height of 0 the item keeps its file name for the display rebuild.
CItem* ScriptCreateJpegItem(const char* name, const char* file, float x, float y, float width,
                            float height);
CItem* ScriptCreateTgaItem(const char* name, const char* file, float x, float y, std::int32_t red,
                           std::int32_t green, std::int32_t blue);
// An item already registered under the name is answered and nothing is made.
CItem* ScriptCreateVyxItem(const char* name, const char* file, std::int32_t animation, float x,
                           float y, std::int32_t unused);

std::int32_t ScriptDestroyItem(CItem* item);
// The name is compared exactly, case included.
std::int32_t ScriptDestroyItemByName(const char* name);
// Nil for a nil item.
const char* ScriptGetItemName(CItem* item);

// The line count after the line is added.
std::int32_t ScriptAddLstLine(const char* list, const char* text);
std::int32_t ScriptClearLstLines(const char* list);
std::int32_t ScriptGetLstPos(const char* list);
std::int32_t ScriptSetLstPos(const char* list, std::int32_t line);

std::int32_t ScriptSetColorTxtButtonItem(const char* button, std::int32_t red1, std::int32_t green1,
                                         std::int32_t blue1, std::int32_t red2, std::int32_t green2,
                                         std::int32_t blue2, std::int32_t red3, std::int32_t green3,
                                         std::int32_t blue3);
// The plain-link colour becomes 0.
std::int32_t ScriptSetColorLinkTextItem(const char* linkText, std::int32_t red1,
                                        std::int32_t green1, std::int32_t blue1, std::int32_t red2,
                                        std::int32_t green2, std::int32_t blue2, std::int32_t red3,
                                        std::int32_t green3, std::int32_t blue3);
std::int32_t ScriptSetMemoSelectionLinkTextItem(const char* linkText, std::int32_t flag);

std::int32_t ScriptSetScriptItem(const char* name, std::int32_t script);
// The menu's address travels with each notification; -1 for a nil menu.
std::int32_t ScriptSetNotifyItem(const char* name, CMenu* menu, std::int32_t flag);
// The current scene's item, with the scene as target; enabled the same way.
std::int32_t ScriptSetNotifyZone(const char* name, std::int32_t flag);
std::int32_t ScriptSetVisibleItem(const char* name, std::int32_t flag);
// The set-visible operation runs only when the visibility changes.
std::int32_t ScriptSetVisibleItemCond(const char* name, std::int32_t flag);
std::int32_t ScriptEnableItem(const char* name, std::int32_t flag);
// The third description id becomes -1.
std::int32_t ScriptSetItemLocDescr(const char* name, std::int32_t first, std::int32_t second);
std::int32_t ScriptSetItemLocDescr2(const char* name, std::int32_t first, std::int32_t second,
                                    std::int32_t third);

// The colour builders of the functions: each component's low eight bits and opaque, or each
// component above 255 taken as 255 with the given alpha.
std::uint32_t ScriptMaskedColour(std::int32_t red, std::int32_t green, std::int32_t blue);
std::uint32_t ScriptClampedColour(std::int32_t red, std::int32_t green, std::int32_t blue,
                                  std::int32_t alpha);
// The alignment value of a keyword of CreateTextItem, compared exactly; false for another text.
bool ScriptHorizontalAlignment(const char* keyword, std::int32_t& value);
bool ScriptVerticalAlignment(const char* keyword, std::int32_t& value);
