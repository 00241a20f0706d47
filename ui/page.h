#pragma once
// One page of the menu screen: a full-screen JPEG background, the items its initialisation
// script builds each time the page opens, and a persistent script loaded with the page. Closing
// the page deletes the background and the items and keeps the script.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/retire.h"

class CDirectDrawWindow;
class CItem;
class CJpegItem;
class CModule;
class CScriptManager;

class CPage : public CRetirable {
 public:
  static constexpr char kBackgroundName[] = "Background";
  static constexpr std::int32_t kCursorOverrideSlot = 14;

  CPage();
  ~CPage() override;

  virtual void Update(std::int32_t milliseconds);
  // The background, then the items in the order they were added.
  virtual void Draw();
  virtual void RestoreDisplay();
  virtual void ReleaseDisplay();
  // Clears the page and creates it again with the stored parameters.
  virtual void Reload();

  // The display is required but not read. A non-empty script file is loaded under a new
  // handle with the owner and initialised. False, with nothing loaded, when the old script's
  // "UnInitialize" ended the page.
  bool Create(const char* name, const char* backgroundFile, CDirectDrawWindow* display,
              const char* initScriptFile, const char* scriptFile, CModule* owner);
  // Makes the background and runs the initialisation script, which builds the items. False when
  // the background or the script cannot be made, or when the script ended the page.
  bool Open();
  void Close();
  // An empty name leaves the page without a script and the old one filed, without its owner,
  // until the host closes.
  void ChangeScript(const char* scriptFile);
  // False when a live item or an empty entry of exactly that name is on the page. A null item
  // makes an empty entry, which holds the name until the page's items go. The page owns the
  // item, unless it is registered with the engine, whose registry may end it first; a registered
  // item may be on several pages, and the first page that closes ends it.
  bool AddItem(const char* name, CItem* item);
  CItem* FindItemPtr(const char* name) const;

  std::int32_t GetScriptId() const { return m_ScriptId; }
  bool IsOpen() const { return m_Open; }
  const std::string& GetName() const { return m_Name; }
  CJpegItem* GetBackground() const { return m_Background.get(); }
  // The live items, in the order they were added.
  std::vector<CItem*> GetItems() const;

 protected:
  void OnRetire() override { Clear(); }

 private:
  // Runs `operation` on every live item in order.
  template <typename Operation>
  void ForEachItem(Operation operation) const {
    for (const CWeak<CItem>& held : m_Items) {
      if (CItem* item = held.Get()) operation(*item);
    }
  }
  void Clear();
  // Makes the background anew from its file; false, with its line, when it cannot.
  bool MakeBackground();
  CItem* FindItem(const char* name) const;
  void DeleteItems();
  // Loads the persistent script under the page's handle and initialises it.
  bool LoadScript();
  // Releases the persistent script; the handle becomes -1.
  void ReleaseScript();
  // Ends the script under the handle; meanwhile the page refuses a new script and a reload.
  void EndScript(std::int32_t handle);

  std::string m_BackgroundFile;
  RetiredPtr<CJpegItem> m_Background;
  std::vector<CWeak<CItem>> m_Items;
  std::vector<std::string> m_EmptyEntries;  // names added without an item
  // Every change of the item list, so that an update sees a script change it.
  CChangeCount m_ItemsChanges;
  CModule* m_Owner = nullptr;
  std::string m_Name;
  std::int32_t m_ScriptId = -1;
  CScriptManager* m_ScriptManager = nullptr;
  std::string m_InitScriptFile;
  std::string m_ScriptFile;
  bool m_Open = false;
  bool m_Releasing = false;  // the persistent script's "UnInitialize" runs
  CDirectDrawWindow* m_Display = nullptr;
};
