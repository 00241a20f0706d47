#pragma once
// The menu screen: named pages of which one is active and shown. Activating a page starts the
// engine's transition 30, closes the active page and opens the new one.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/page.h"
#include "ui/screen.h"

class CMenu : public CScreen {
 public:
  static constexpr std::int32_t kPageTransition = 30;

  CMenu() = default;
  ~CMenu() override;

  void Destroy() override;
  // The screen's sounds, then the active page.
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;
  void Reload() override;

  // Takes the page on success; a refused page stays the caller's.
  bool AddPage(const char* name, CPage* page);
  // A page refused for its name, already handed to a script: kept out of the table, neither
  // updated nor drawn, and deleted with the menu.
  void KeepRefusedPage(CPage* page);
  bool ActivePage(const char* name);
  CPage* FindPagePtr(const char* name) const;
  void ChangeScriptPage(const char* name, const char* scriptFile);
  // Stops the named sound of the screen's manager; resumes it at full volume for ever.
  virtual void PauseSound(const char* name);
  virtual void ResumeSound(const char* name);

  CPage* GetActivePage() const { return m_ActivePage; }

 private:
  // The page of that exact name, or null, without a word: each caller logs its own line.
  CPage* FindPage(const char* name) const;

  std::map<std::string, RetiredPtr<CPage>> m_Pages;  // exact names
  CPage* m_ActivePage = nullptr;
  std::vector<RetiredPtr<CPage>> m_RefusedPages;
};
