#pragma once
// The engine side of the script functions of the interfaces: the inventory of the root
// interface, and the drag, widgets, command hook, dialogue lines and message box of the current
// one; then the cursors and the mouse. Without the interface they need, the functions answer -1,
// nil or an empty text as their result type says; they write no log lines of their own. The
// binding layer wraps each one (script_api.cpp).
#include <cstdint>
#include <optional>
#include <string>

class CSoundManagerEx;

// The save store restores an inventory through this one too.
std::int32_t ScriptAddInventoryItem(const char* name);
std::int32_t ScriptSupInventoryItem(const char* name);
std::int32_t ScriptIsItemInInventory(const char* name);
std::int32_t ScriptSetDraggedItem(const char* name);
std::int32_t ScriptRemDraggedItem(const char* name);
std::int32_t ScriptIsDraggedItem(const char* name);
std::int32_t ScriptHasDraggedItem();
std::optional<std::string> ScriptGetDraggedItemName();
void ScriptUndoDrag();
std::string ScriptGetWidgetItem(const char* widget);
std::int32_t ScriptSetNotifyWidget(const char* widget, std::int32_t flag);
std::optional<std::string> ScriptSendCommandInterface(const char* command, const char* argument);
std::int32_t ScriptPlayDialog(const char* name, std::int32_t panel, std::int32_t line,
                              std::int32_t red, std::int32_t green, std::int32_t blue);
std::int32_t ScriptPlayMultipleChoiceDialog(const char* text, std::int32_t a, std::int32_t b,
                                            std::int32_t c, std::int32_t d, std::int32_t e,
                                            std::int32_t red1, std::int32_t green1,
                                            std::int32_t blue1, std::int32_t red2,
                                            std::int32_t green2, std::int32_t blue2);
std::int32_t ScriptStopDialog();
// Where dialogue lines play: the current scene's sound manager while the scene is in front and
// has one, else the current interface's; the skip key stops a line in the same one.
CSoundManagerEx* DialogSoundManager();
// A box id of -1, or no current interface, answers -1 and shows nothing.
std::int32_t ScriptShowMessageHBox(std::int32_t boxId, const char* background, std::int32_t textId,
                                   std::int32_t flag1, std::int32_t flag2);
std::int32_t ScriptShowMessageTBox(std::int32_t boxId, const char* background, const char* text,
                                   std::int32_t flag1, std::int32_t flag2);
std::int32_t ScriptCloseMessageBox();
std::int32_t ScriptSetCursor(std::int32_t slot, const char* file);
void ScriptReleaseCursor();
std::int32_t ScriptChangeCursor(std::int32_t index);
std::int32_t ScriptShowCursor(std::int32_t flag);
std::int32_t ScriptSetMousePos(std::int32_t x, std::int32_t y);
std::int32_t ScriptCenterMouse();
void ScriptCenterView(std::int32_t flag);
