#pragma once
// Screen transitions: over a set time, the picture on the screen when the transition started is
// blended into what follows (the frames being drawn, a still of the first new frame, or black).
// The engine steps the one running transition after everything of a frame is drawn and before it
// is presented; the game's factory decides which object serves which kind. Pictures live in
// system-memory surfaces of the screen's size and format so that the blend kernels can read
// them; they move between surfaces, and to and from the back buffer, by whole-surface blits.
// When the kernels can walk the back buffer itself (same size, pitch and depth as the pictures)
// they blend straight onto it, which saves the frame its copies of the screen.
#include <cstdint>

#include "framework/directdraw_surface.h"

class CTransition {
 public:
  virtual ~CTransition() = default;
  virtual void Start() = 0;
  // Puts the transition at its end (progress 1).
  virtual void Finish() = 0;
  // Steps the clock with the engine's running time; answers whether the transition is active.
  virtual bool Update(std::int32_t now) = 0;
  // Blends the frame just drawn; true once the transition is done.
  virtual bool Draw() = 0;
  // Off, the frames show as drawn and the transition never ends.
  virtual void SetActive(bool active) = 0;
  // Entry 0 the duration in milliseconds; entry 1, for the fade to black, the script to tell.
  virtual void SetParams(const std::int32_t* params) = 0;
  virtual void ReleaseDisplay() = 0;
  virtual void RestoreDisplay() = 0;
};

// From the old picture to the frames being drawn.
class CFadeTransition : public CTransition {
 public:
  static constexpr std::int32_t kDefaultDuration = 1000;

  CFadeTransition();
  ~CFadeTransition() override;

  void Start() override;
  void Finish() override;
  bool Update(std::int32_t now) override;
  bool Draw() override;
  void SetActive(bool active) override { m_Active = active; }
  void SetParams(const std::int32_t* params) override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;
  virtual void TakeNewPicture();

  std::int32_t GetDuration() const { return m_Duration; }
  float GetProgress() const { return m_Progress; }
  bool IsFinished() const { return m_Finished; }
  bool IsActive() const { return m_Active; }

 protected:
  // The common beginning of Draw: whether the transition is done, finishing it when it is so
  // that the frame shows its end.
  bool CheckDone();
  // Blends `source` into `destination` with the factor, by the screen's green run; a picture
  // that cannot be locked blends nothing that frame. Answers whether the kernel ran.
  static bool Blend(CDirectDrawSurface& source, CDirectDrawSurface& destination,
                    std::uint32_t factor);
  // Puts the new picture on the back buffer before a blend straight onto it.
  virtual void TakeNewPictureOnScreen() {}
  // 255 at the start, 0 at the end: the weight of the old picture.
  std::uint32_t FadeFactor() const;
  static void MakePicture(CDirectDrawSurface& picture);

  std::int32_t m_Duration = kDefaultDuration;
  float m_Progress = 0.0f;
  std::int32_t m_StartTime = -1;  // -1: not stepped since Start
  bool m_Finished = true;
  bool m_Active = true;
  std::int32_t m_NewPictureCount = 0;  // the cross-fade's
  CDirectDrawSurface m_OldPicture;
  CDirectDrawSurface m_WorkPicture;
};

// From the old picture to a still of the first new frame.
class CCrossFadeTransition : public CFadeTransition {
 public:
  CCrossFadeTransition();
  ~CCrossFadeTransition() override;

  void Start() override;
  bool Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;
  virtual void TakeOldPicture();

 protected:
  // Every frame blends into the old picture, so an untouched copy starts the next one.
  CDirectDrawSurface m_SavedOldPicture;
};

// From the old picture to black; tells its script "Black" once black is reached.
class CBlackFadeTransition : public CFadeTransition {
 public:
  static constexpr char kItemName[] = "Fader";
  static constexpr char kEvent[] = "Black";

  bool Draw() override;
  void SetParams(const std::int32_t* params) override;
  void TakeNewPicture() override;

  std::int32_t GetScriptId() const { return m_ScriptId; }

 protected:
  void TakeNewPictureOnScreen() override;

  std::int32_t m_ScriptId = -1;
};
