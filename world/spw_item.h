#pragma once
// The sprite item of scenes: an animated picture standing in a place, from an SPW file painted
// into the panorama's faces or from a plain sprite bank drawn on the screen. It plays named
// animations of up to three parts (start, loop, end), notifies the scene's script as parts end,
// hands over at random to sibling sprites and comes back (sprite_anim_map.h), follows a keyframe
// track, plays the animations' sound events and reacts to the mouse by its behaviour. The
// animations, transitions and names live in the level's loaded record; the item only points
// into it, so a scene can make its items again from the same record.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "render3d/anim_track.h"
#include "render3d/frame.h"
#include "render3d/vector.h"
#include "ui/item.h"
#include "ui/vyx_sprite.h"
#include "world/sprite_anim_map.h"
#include "world/spw_anim.h"

class CDecor;
class CLevelFileReader;
class CScene;
class CSceneItem;
class CSoundManagerEx;
class CScriptManager;
class CSpriteAnimSounds;
struct CSM3DParams;

// The part of an animation that plays. Scripts set and read it as a number (SetAnimMode) and a
// decor keeps that number for the sprite's return; any other number is kept and plays no part.
enum class SpwPart : std::int32_t { kNone = 0, kStart = 1, kLoop = 2, kEnd = 3 };
constexpr bool IsPart(SpwPart part) { return part >= SpwPart::kStart && part <= SpwPart::kEnd; }

// One named animation of a sprite item, with its playing state.
struct SpwAnimRecord {
  bool m_Default = false;
  bool m_HasStart = false;
  bool m_HasLoop = false;
  bool m_HasEnd = false;
  std::int32_t m_StartFirst = 0;
  std::int32_t m_StartLast = 0;
  std::int32_t m_LoopFirst = 0;
  std::int32_t m_LoopLast = 0;
  std::int32_t m_LoopCount = 0;  // -1: until a transition fires
  std::int32_t m_EndFirst = 0;
  std::int32_t m_EndLast = 0;
  bool m_NotifyStart = false;
  bool m_NotifyLoop = false;
  bool m_NotifyEnd = false;
  SpwPart m_Mode = SpwPart::kNone;
  std::int32_t m_Frame = 0;
  std::int32_t m_LoopCounter = 0;
  CSpriteAnimSounds* m_Sounds = nullptr;  // owned by the loaded record

  // The first frame of that part; the current frame for no part.
  std::int32_t PartFirst(SpwPart part) const;
};

using SpwAnimMap = std::map<std::string, SpwAnimRecord>;

// A random hand-over from a looping animation to another animation of a sprite of the same
// character.
struct SpwTransition {
  std::string m_Target;  // sprite letter, one separator, animation name
  // The animation that owns the transition: the key of its record in the same loaded record's
  // map, so that a long name is kept once however many transitions it has.
  const std::string* m_Source = nullptr;
  std::int32_t m_Probability = 0;
  std::int32_t m_Delay = 0;       // ms
  std::int32_t m_TimeStamp = -1;  // -1: not yet eligible
};

using SpwTransitionList = std::list<SpwTransition>;

// The loaded record of a "CSpwItem" payload (world/spw_item_record.h, which only the loader and
// the code that reads a record include).
struct SpwItemLoadData;

class CSpwItem : public CItem {
 public:
  // Behaviour bits.
  static constexpr std::int32_t kTakable = 1;
  static constexpr std::int32_t kExaminable = 2;
  static constexpr std::int32_t kActionable = 4;
  static constexpr std::int32_t kTalkable = 8;
  static constexpr std::int32_t kBehaviour16 = 16;

  CSpwItem();
  ~CSpwItem() override;

  void Reset() override;
  void OnPaint() override;
  void Update(std::int32_t milliseconds) override;
  // Marks the face blocks the current frame will paint (SPW sprites).
  void Prepare() override;
  void PrepareDraw() { Prepare(); }
  void SetPosition(float x, float y) override;
  void SetVisible(bool visible) override;
  virtual bool Create(const char* name, const char* spriteFile, std::int32_t period);
  virtual bool HitTest(std::int32_t x, std::int32_t y);
  virtual std::int32_t SetAnimMode(const char* name, std::int32_t mode);
  virtual bool SetAnimFrame(const char* name, std::int32_t frame);

  void SetViewItem(CSceneItem* viewItem);
  void SetScene(CScene* scene) { m_Scene = scene; }
  CScene* GetScene() const { return m_Scene; }
  bool LoadFrameAndTrack();

  // The scenes' own hooks below are virtual so that scene tests can stand in for a sprite.
  virtual bool PlayAnim(const char* name, std::int32_t startFrame, std::int32_t resetCounter);
  bool PlayAnimKeepTimer(const char* name, std::int32_t startFrame, std::int32_t resetCounter);
  // The frame it stopped at within its part; 0 without a current animation.
  std::int32_t StopAnim();
  // The same, after the animation's notifications.
  virtual std::int32_t StopAnimNotify();
  std::int32_t GetCurrentAnimFrame() const;
  std::int32_t GetPartFirstFrame(const char* name, std::int32_t mode) const;
  virtual void GetFrame(C3DFrame& frame) const { frame = m_Frame; }
  const CSM3DParams* FindAnimSoundParams(const char* name) const;
  // The three-character key (prefix and letter), and its two parts.
  virtual std::string GetSpriteKey() const { return m_Key.Text(); }
  const SpriteKey& GetKeyParts() const { return m_Key; }
  virtual void SaveAnimState(CDecor* decor);
  virtual void RestoreAnimState(CDecor* decor);

  // The current animation's name and record; null without one.
  const std::string* CurrentAnimName() const;
  SpwAnimRecord* CurrentAnim() const;
  bool HasCurrent() const {
    return m_HasCurrent && m_Animations != nullptr && m_Current != m_Animations->end();
  }
  SpwAnimMap* Animations() const { return m_Animations; }
  SpwTransitionList* Transitions() const { return m_Transitions; }
  std::uint32_t FrameCount() const { return m_FrameCount; }
  std::int32_t FramePeriod() const { return m_FramePeriod; }
  void SetFramePeriod(std::int32_t period) { m_FramePeriod = period; }
  std::int32_t StepTimer() const { return m_StepTimer; }
  const C3DVector& Position3D() const { return m_Position3D; }
  CSpwAnim& Anim() { return m_Anim; }
  CVyxSprite& Bank() { return m_Bank; }

  // An SPW file (0) draws into the panorama; any other file is a sprite bank (1).
  bool m_UsesBank = true;
  bool m_Interactive = false;
  bool m_Paused = false;
  std::int32_t m_Behaviour = 0;

  // Registry entries of the type name "CSpwItem".
  static bool Register();
  static bool Loader(CLevelFileReader& reader, SpwItemLoadData& loadedRecord);
  static CItem* Creater(SpwItemLoadData& loadedRecord, CModule* owner);

  // Hover and click handling of every sprite item.
  static void SetSpritesEnabled(bool enabled) { s_Enabled = enabled; }
  static bool SpritesEnabled() { return s_Enabled; }
  // The rate sprite items made from now on step at; refused (false, rate kept) unless its low
  // byte, read as signed, is at least 1.
  static bool SetFPS(std::int32_t rate);
  static std::int32_t GetFPS() { return s_Rate; }
  // The frame period of a rate, 1000 / rate truncated.
  static std::int32_t PeriodOf(std::int32_t rate);

 private:
  friend class CSpriteAnimMap;

  // The track evaluated at the current frame, and the sounds' position with it.
  void PlaceOnTrack(std::int32_t frame);
  void StopCurrentSounds(SpwAnimRecord& record);
  CSoundManagerEx* SoundManager() const;
  CDecor* Decor() const;
  // Each answers false when the handler deleted this sprite: the caller then returns at once.
  // Notify tells the scene's script that a part of the animation ended.
  [[nodiscard]] bool Notify(const char* animation, SpwPart part);
  [[nodiscard]] bool NotifySprite(const char* name, bool a, bool b);
  [[nodiscard]] bool NotifyZone(const char* name);
  // Runs a script call; false when its handler deleted this sprite.
  template <class Call>
  bool Survives(Call call);
  void FallBackToDefault();
  // No animation is current.
  void ClearCurrent();
  // The frame steps of one update; false when the update ends there.
  bool Step();
  // One frame step of the current animation `anim` in each of its parts, and the end of an
  // animation whose last part ended. A step goes on (this or another animation plays), ends the
  // animation (its end part, or its start part when that was all of it), or ends the update (a
  // handler deleted the sprite).
  enum class PartStep { kGoOn, kDone, kDoneInStart, kUpdateEnds };
  PartStep StepStart(SpwAnimMap::iterator anim);
  PartStep StepLoop(SpwAnimMap::iterator anim);
  PartStep StepEnd(SpwAnimMap::iterator anim);
  [[nodiscard]] bool FinishAnimation(const SpwAnimRecord& anim, PartStep done);
  // Whether the step's frame is still in the part that ends at `last`.
  bool InPart(const SpwAnimRecord& anim, std::int32_t last) const;
  // After a handler: `anim` is still current; a handler that left none current stops the sprite.
  bool StillCurrent(SpwAnimMap::iterator anim);
  void StopIfNoneCurrent();
  // The time, as the time spent in this update so far moves it on.
  std::int32_t UpdateNow() const;
  void HandleMouse();

  CSpwAnim m_Anim;
  CVyxSprite m_Bank;
  std::uint32_t m_FrameCount = 0;
  std::int32_t m_FramePeriod = 0;
  std::int32_t m_StepTimer = -1;
  bool m_FirstStep = false;
  SpwAnimMap* m_Animations = nullptr;
  SpwAnimMap::iterator m_Current{};
  bool m_HasCurrent = false;
  C3DFrame m_Frame;
  C3DAnimTrack m_Track;
  CScene* m_Scene = nullptr;
  bool m_Positioned = false;
  SpwTransitionList* m_Transitions = nullptr;
  C3DVector m_Position3D;
  std::string m_File;
  SpriteKey m_Key;
  // The clock the update started at, so that a long update sees later times.
  std::uint32_t m_UpdateStart = 0;
  std::int32_t m_UpdateTime = 0;
  // Set while StopAnimNotify sends its notifications: a handler that stops the sprite again
  // stops it without notifying once more, rather than recursing without end.
  bool m_StopNotifying = false;

  static bool s_Enabled;
  static std::int32_t s_Rate;
};
