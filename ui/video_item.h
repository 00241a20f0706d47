#pragma once
// The movie on the screen: one HNM movie opened through the file manager, placed from its
// picture size (centred on request, enlarged from 640 pixels on wider screens), paced by the
// movie's frames in Update, drawn with black borders, with timed subtitles in a "SubTitle" text
// item. When the movie stops the item starts the closing transition and reports itself ended;
// the engine then stops it and tells the script "End".
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/window_system.h"
#include "ui/item.h"

class CSubTitleReader;
class CTxtItem;
namespace Morwen {
class CHnmMovie;
}

class CVideoItem : public CItem {
 public:
  enum Status : std::int32_t { kIdle = 0, kPlaying = 1, kFinished = 2, kNotCreated = 3 };
  static constexpr std::int32_t kClosingTransition = 35;

  CVideoItem();
  ~CVideoItem() override;

  void Reset() override;
  void OnPaint() override;
  void Update(std::int32_t milliseconds) override;

  // x and y in pixels, -1 centres; width and height in pixels. A movie that cannot be found or
  // read leaves the item without a picture: it ends at its first paint.
  virtual bool Create(const char* name, platform::WindowHandle window, const char* file, float x,
                      float y, float width, float height, std::int32_t subtitles,
                      std::int32_t borders);
  virtual std::int32_t GetState() { return m_State; }
  virtual bool Play();
  virtual bool Stop();
  // A given reader stays the caller's; without one a SubRip reader is made.
  virtual bool SetSubTitles(const char* file, std::int32_t font, CSubTitleReader* reader);

  Morwen::CHnmMovie* GetMovie() const { return m_Movie.get(); }
  CTxtItem* GetSubTitleItem() const { return m_SubTitleItem.get(); }
  const std::string& GetFileName() const { return m_FileName; }

 protected:
  void OnRetire() override;

 private:
  void FreeSubTitles();

  std::unique_ptr<Morwen::CHnmMovie> m_Movie;
  CSubTitleReader* m_Reader = nullptr;
  bool m_OwnsReader = false;
  RetiredPtr<CTxtItem> m_SubTitleItem;
  std::string m_FileName;
  std::int32_t m_State = kNotCreated;
  bool m_SubTitles = false;
  bool m_Borders = true;
};
