// The sprite item's frame: steps through the parts of its animation as time allows, handles the
// end of each part (notifications, loops, transitions and their return, the default animation),
// follows its track, drives the animation's sounds and turns the mouse into cursor, hover and
// click events. Script handlers run inside, and may play or stop any sprite, so the current
// animation is looked at again after every notification.
#include "core/core.h"
#include "framework/clock.h"
#include "framework/input.h"
#include "platform/system/clock.h"
#include "platform/system/timer.h"
#include "ui/interface.h"
#include "world/decor.h"
#include "world/sprite_anim_sounds.h"
#include "world/spw_item.h"

namespace {

// The core's hover claim of this frame and the hover of the previous frame.
std::string& HoverNow(CCore& core) { return core.m_FocusZone; }
const std::string& HoverBefore(const CCore& core) { return core.m_FocusItem; }

// The cursor slot of each behaviour; any other behaviour chooses none.
struct BehaviourCursor {
  std::int32_t behaviour;
  std::int32_t cursor;
};
constexpr BehaviourCursor kBehaviourCursors[] = {{CSpwItem::kTakable, 10},
                                                 {CSpwItem::kExaminable, 11},
                                                 {CSpwItem::kActionable, 12},
                                                 {CSpwItem::kTalkable, 13},
                                                 {CSpwItem::kBehaviour16, 9}};
constexpr std::int32_t kDragCursor = 12;

}  // namespace

void CSpwItem::Update(std::int32_t milliseconds) {
  if (!CSpriteAnimMap::IsItemActive(*this)) return;
  m_UpdateStart = platform::TimeGetTime();
  m_UpdateTime = milliseconds;
  CItem::Update(milliseconds);
  if (m_Animations == nullptr) return;
  CCore* core = CCore::Installed();
  const std::string hoverName = "SPW" + GetName();
  if (!s_Enabled && core != nullptr && HoverBefore(*core) == hoverName && GetScriptId() != -1 &&
      !NotifySprite(GetName().c_str(), false, false)) {
    return;
  }
  const SpwAnimRecord* record = CurrentAnim();
  if (record == nullptr || record->m_Mode == 0 || m_Paused) return;
  m_StepTimer = m_StepTimer == -1 ? m_FramePeriod : m_StepTimer - GetElapsed();
  if (!Step()) return;
  HandleMouse();
}

bool CSpwItem::Step() {
  // Now, as the time spent in this update so far moves it on.
  auto now = [this] {
    return AdvanceMs(m_UpdateTime, platform::TimeGetTime() - m_UpdateStart);
  };
  SpwAnimRecord* last = nullptr;
  const bool hadCurrent = CurrentAnim() != nullptr;
  auto stop = [this] {
    if (m_Animations != nullptr) m_Current = m_Animations->end();
    m_HasCurrent = false;
  };
  while (m_StepTimer <= 0 && m_FramePeriod != 0 && CurrentAnim() != nullptr) {
    const SpwAnimMap::iterator stepAnim = m_Current;
    const std::string name = stepAnim->first;
    SpwAnimRecord& anim = stepAnim->second;
    last = &anim;
    auto changed = [&] { return CurrentAnim() == nullptr || m_Current != stepAnim; };
    m_StepTimer += m_FramePeriod;
    if (m_FirstStep)
      m_FirstStep = false;
    else
      anim.m_Frame += 1;
    auto goesOn = [&](std::int32_t partLast) {
      return std::uint32_t(anim.m_Frame) <= std::uint32_t(partLast) &&
             std::uint32_t(anim.m_Frame) < m_FrameCount;
    };
    bool followUp = false;
    bool endedStart = false;
    switch (anim.m_Mode) {
      case 1:
        if (goesOn(anim.m_StartLast)) continue;
        if (anim.m_NotifyStart && !Notify(name.c_str(), true, false, false)) return false;
        if (anim.m_NotifyEnd && !Notify(name.c_str(), false, false, true)) return false;
        if (CurrentAnim() == nullptr) {
          stop();
          continue;
        }
        if (changed()) continue;
        if (anim.m_HasLoop) {
          anim.m_LoopCounter = 0;
          anim.m_Frame = anim.m_LoopFirst;
          anim.m_Mode = 2;
        } else if (anim.m_HasEnd) {
          anim.m_Frame = anim.m_EndFirst;
          anim.m_Mode = 3;
        } else {
          followUp = endedStart = true;
        }
        break;
      case 2:
        if (goesOn(anim.m_LoopLast)) continue;
        if (anim.m_LoopCount == -1) {
          if (CSpriteAnimMap::ChooseTransition(*this, now())) continue;
          if (anim.m_NotifyLoop && !Notify(name.c_str(), false, true, false)) return false;
          if (CurrentAnim() == nullptr) {
            stop();
            continue;
          }
          if (changed()) continue;
          anim.m_Frame = anim.m_LoopFirst;
          continue;
        }
        anim.m_LoopCounter += 1;
        if (anim.m_LoopCounter < anim.m_LoopCount) {
          anim.m_Frame = anim.m_LoopFirst;
          if (anim.m_NotifyLoop && !Notify(name.c_str(), false, true, false)) return false;
          if (CurrentAnim() == nullptr) stop();
          continue;
        }
        if (anim.m_HasEnd) {
          anim.m_Frame = anim.m_EndFirst;
          anim.m_Mode = 3;
        } else if (anim.m_NotifyLoop) {
          stop();
        } else {
          FallBackToDefault();
        }
        continue;
      case 3:
        if (goesOn(anim.m_EndLast)) continue;
        if (anim.m_NotifyEnd && !Notify(name.c_str(), false, false, true)) return false;
        if (CurrentAnim() == nullptr) {
          stop();
          continue;
        }
        if (changed()) continue;
        followUp = true;
        break;
      default:
        // A handler made an animation without parts current: nothing more this frame.
        return false;
    }
    if (!followUp) continue;
    if (CSpriteAnimMap::ReturnFromTransition(*this, now())) {
      if (const SpwAnimRecord* back = CurrentAnim(); back != nullptr && back->m_NotifyLoop) {
        const std::string returned = m_Current->first;
        if (!Notify(returned.c_str(), false, true, false)) return false;
      }
      if (CurrentAnim() == nullptr) stop();
      continue;
    }
    if (anim.m_NotifyEnd || (endedStart && anim.m_NotifyStart)) {
      stop();
      continue;
    }
    FallBackToDefault();
  }

  if (SpwAnimRecord* record = CurrentAnim()) {
    PlaceOnTrack(record->m_Frame);
    if (record->m_Sounds != nullptr) record->m_Sounds->Update(SoundManager(), m_Position3D, now());
  } else if (hadCurrent && last != nullptr && last->m_Sounds != nullptr &&
             !last->m_Sounds->PlaysOnce()) {
    last->m_Sounds->StopSounds(SoundManager());
  }
  return true;
}

void CSpwItem::FallBackToDefault() {
  for (auto& [name, record] : *m_Animations) {
    if (record.m_Default) {
      const std::string copy = name;
      PlayAnim(copy.c_str(), -1, true);
      return;
    }
  }
  m_Current = m_Animations->end();
  m_HasCurrent = false;
}

void CSpwItem::HandleMouse() {
  CCore* core = CCore::Installed();
  if (core == nullptr || !core->m_CursorVisibility.m_Shown || !s_Enabled || !m_Interactive) return;
  const std::string name = GetName();
  const std::string hoverName = "SPW" + name;
  const bool scripted = GetScriptId() != -1;
  if (!HitTest(MousePosition.x, MousePosition.y)) {
    if (scripted && HoverBefore(*core) == hoverName) (void)NotifySprite(name.c_str(), false, false);
    return;
  }
  const bool press = core->m_LeftButton;
  if (!core->m_CursorOverActiveItem) {
    std::int32_t cursor = -1;
    CInterface* interface = core->m_CurInterface;
    if (m_Behaviour != 0 && interface != nullptr && interface->GetDraggedItem() != nullptr) {
      cursor = kDragCursor;
    } else {
      for (const BehaviourCursor& entry : kBehaviourCursors) {
        if (m_Behaviour == entry.behaviour) cursor = entry.cursor;
      }
    }
    if (cursor != -1) {
      if (!scripted)
        core->SelectCursor(cursor);
      else
        NotifyScript("SetCursor", 0, std::uint32_t(cursor));
    }
    core->m_CursorOverActiveItem = true;
  }
  if (!HoverNow(*core).empty()) return;
  HoverNow(*core) = hoverName;
  if (press && !core->m_PreviousLeftButton && m_Behaviour != 0) {
    const bool kept = !scripted || NotifySprite(name.c_str(), true, true);
    // One press acts on one item, also when the handler deleted this one.
    core->m_LeftButton = false;
    if (!kept) return;
  }
  if (!scripted) return;
  const std::string before = HoverBefore(*core);
  if (before == hoverName) return;
  if (!before.empty()) {
    const std::string rest = before.size() > 3 ? before.substr(3) : "";
    const bool sprite = before.compare(0, 3, "SPW") == 0;
    if (!(sprite ? NotifySprite(rest.c_str(), false, false) : NotifyZone(rest.c_str()))) return;
  }
  (void)NotifySprite(name.c_str(), true, false);
}
