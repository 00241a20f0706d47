#pragma once
// A JPEG picture on the screen: page backgrounds, puzzle pictures, illustrations. The file is
// decoded once into a surface in the screen's pixel format, which is copied to the target every
// frame: plainly when it covers the screen exactly, stretched into its rectangle otherwise. The
// item tells its script "Focus" the first time the mouse is over it and "Clic" while the button
// is down over it.
#include <cstdint>
#include <string>

#include "ui/picture_item.h"

class CDirectDrawWindow;

class CJpegItem : public CPictureItem {
 public:
  static constexpr char kFocusEvent[] = "Focus";
  static constexpr char kClickEvent[] = "Clic";

  CJpegItem() : CPictureItem(kItemJpeg) {}
  ~CJpegItem() override;

  void OnPaint() override;
  void Update(std::int32_t milliseconds) override;
  // Keeps the position and frees the picture; RestoreDisplay decodes it again in the new format.
  // The first release of a rebuild keeps the position, however many owners pass it on.
  void ReleaseDisplay() override;
  void RestoreDisplay() override;
  // The display and the two last values are not read.
  virtual bool Create(const char* name, const char* file, CDirectDrawWindow* display, float x,
                      float y, float unused1, float unused2);
  // The same, keeping the file name for the display rebuild.
  virtual bool Create(const char* name, const char* file, CDirectDrawWindow* display, float x,
                      float y);

  // Decodes the file into the picture; a missing or unreadable file leaves the checkerboard and
  // answers false.
  bool ReadPicture(const char* file);

  bool IsReady() const { return m_Ready; }
  bool IsWholeScreen() const { return m_WholeScreen; }
  std::int32_t GetPictureWidth() const { return m_PictureWidth; }
  std::int32_t GetPictureHeight() const { return m_PictureHeight; }
  const std::string& GetFileName() const { return m_FileName; }

 private:
  bool m_WholeScreen = false;
  bool m_Ready = false;
  bool m_Focused = false;
  bool m_Released = false;  // the position is kept until the restore
  std::string m_FileName;
  float m_KeptX = 0.0f;
  float m_KeptY = 0.0f;
  std::int32_t m_PictureWidth = 0;
  std::int32_t m_PictureHeight = 0;
};
