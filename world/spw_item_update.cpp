// The sprite item's frame: steps through the parts of its animation as time allows, handles the
// end of each part (notifications, loops, transitions and their return, the default animation),
// follows its track, drives the animation's sounds and turns the mouse into cursor, hover and
// click events. Script handlers run inside, and may play or stop any sprite, so the current
// animation is looked at again after every notification.
#include "core/engine_interface.h"
#include "core/frame_input.h"
#include "framework/input.h"
#include "framework/program_clock.h"
#include "platform/system/monotonic_clock.h"
#include "platform/system/timer.h"
#include "ui/interface.h"
#include "world/decor.h"
#include "world/sprite_anim_sounds.h"
#include "world/spw_item.h"

namespace {

// The hover of the previous frame.
std::string HoverBefore(const CEngineInterface& engine) {
  return engine.Input().GetPreviousHover();
}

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
  CEngineInterface* engine = InstalledEngine();
  const std::string hoverName = "SPW" + GetName();
  if (!s_Enabled && engine != nullptr && HoverBefore(*engine) == hoverName && GetScriptId() != -1 &&
      !NotifySprite(GetName().c_str(), false, false)) {
    return;
  }
  const SpwAnimRecord* record = CurrentAnim();
  if (record == nullptr || record->m_Mode == SpwPart::kNone || m_Paused) return;
  m_StepTimer = m_StepTimer == -1 ? m_FramePeriod : m_StepTimer - GetElapsed();
  if (!Step()) return;
  HandleMouse();
}

bool CSpwItem::Step() {
  SpwAnimRecord* last = nullptr;
  const bool hadCurrent = CurrentAnim() != nullptr;
  while (m_StepTimer <= 0 && m_FramePeriod != 0 && CurrentAnim() != nullptr) {
    const SpwAnimMap::iterator anim = m_Current;
    last = &anim->second;
    m_StepTimer += m_FramePeriod;
    if (m_FirstStep)
      m_FirstStep = false;
    else
      anim->second.m_Frame += 1;
    PartStep step = PartStep::kGoOn;
    switch (anim->second.m_Mode) {
      case SpwPart::kStart:
        step = StepStart(anim);
        break;
      case SpwPart::kLoop:
        step = StepLoop(anim);
        break;
      case SpwPart::kEnd:
        step = StepEnd(anim);
        break;
      default:
        // A handler made an animation without parts current: nothing more this frame.
        return false;
    }
    if (step == PartStep::kUpdateEnds) return false;
    if (step != PartStep::kGoOn && !FinishAnimation(anim->second, step)) return false;
  }

  if (SpwAnimRecord* record = CurrentAnim()) {
    PlaceOnTrack(record->m_Frame);
    if (record->m_Sounds != nullptr) {
      record->m_Sounds->Update(SoundManager(), m_Position3D, UpdateNow());
    }
  } else if (hadCurrent && last != nullptr && last->m_Sounds != nullptr &&
             !last->m_Sounds->PlaysOnce()) {
    last->m_Sounds->StopSounds(SoundManager());
  }
  return true;
}

// At the end of the start part: its notifications (the end's too, for a start without more),
// then the loop or the end part, or the animation is done.
CSpwItem::PartStep CSpwItem::StepStart(SpwAnimMap::iterator anim) {
  SpwAnimRecord& record = anim->second;
  if (InPart(record, record.m_StartLast)) return PartStep::kGoOn;
  const std::string name = anim->first;
  if (record.m_NotifyStart && !Notify(name.c_str(), SpwPart::kStart)) return PartStep::kUpdateEnds;
  if (record.m_NotifyEnd && !Notify(name.c_str(), SpwPart::kEnd)) return PartStep::kUpdateEnds;
  if (!StillCurrent(anim)) return PartStep::kGoOn;
  if (record.m_HasLoop) {
    record.m_LoopCounter = 0;
    record.m_Frame = record.m_LoopFirst;
    record.m_Mode = SpwPart::kLoop;
  } else if (record.m_HasEnd) {
    record.m_Frame = record.m_EndFirst;
    record.m_Mode = SpwPart::kEnd;
  } else {
    return PartStep::kDoneInStart;
  }
  return PartStep::kGoOn;
}

// At the end of a loop round: an endless loop may hand over to a sibling (a transition) or
// notifies and goes round again; a counted one goes round until its count, then goes to the end
// part, stops (when it notifies) or falls back to the default animation.
CSpwItem::PartStep CSpwItem::StepLoop(SpwAnimMap::iterator anim) {
  SpwAnimRecord& record = anim->second;
  if (InPart(record, record.m_LoopLast)) return PartStep::kGoOn;
  const std::string name = anim->first;
  if (record.m_LoopCount == -1) {
    if (CSpriteAnimMap::ChooseTransition(*this, UpdateNow())) return PartStep::kGoOn;
    if (record.m_NotifyLoop && !Notify(name.c_str(), SpwPart::kLoop)) return PartStep::kUpdateEnds;
    if (StillCurrent(anim)) record.m_Frame = record.m_LoopFirst;
    return PartStep::kGoOn;
  }
  record.m_LoopCounter += 1;
  if (record.m_LoopCounter < record.m_LoopCount) {
    record.m_Frame = record.m_LoopFirst;
    if (record.m_NotifyLoop && !Notify(name.c_str(), SpwPart::kLoop)) return PartStep::kUpdateEnds;
    StopIfNoneCurrent();
    return PartStep::kGoOn;
  }
  if (record.m_HasEnd) {
    record.m_Frame = record.m_EndFirst;
    record.m_Mode = SpwPart::kEnd;
  } else if (record.m_NotifyLoop) {
    ClearCurrent();
  } else {
    FallBackToDefault();
  }
  return PartStep::kGoOn;
}

// At the end of the end part: its notification, and the animation is done.
CSpwItem::PartStep CSpwItem::StepEnd(SpwAnimMap::iterator anim) {
  SpwAnimRecord& record = anim->second;
  if (InPart(record, record.m_EndLast)) return PartStep::kGoOn;
  const std::string name = anim->first;
  if (record.m_NotifyEnd && !Notify(name.c_str(), SpwPart::kEnd)) return PartStep::kUpdateEnds;
  return StillCurrent(anim) ? PartStep::kDone : PartStep::kGoOn;
}

// A done animation returns from the transition that started it, stops when its end was notified,
// or falls back to the default animation.
bool CSpwItem::FinishAnimation(const SpwAnimRecord& anim, PartStep done) {
  if (CSpriteAnimMap::ReturnFromTransition(*this, UpdateNow())) {
    if (const SpwAnimRecord* back = CurrentAnim(); back != nullptr && back->m_NotifyLoop) {
      const std::string returned = m_Current->first;
      if (!Notify(returned.c_str(), SpwPart::kLoop)) return false;
    }
    StopIfNoneCurrent();
    return true;
  }
  if (anim.m_NotifyEnd || (done == PartStep::kDoneInStart && anim.m_NotifyStart)) {
    ClearCurrent();
  } else {
    FallBackToDefault();
  }
  return true;
}

bool CSpwItem::InPart(const SpwAnimRecord& anim, std::int32_t last) const {
  return std::uint32_t(anim.m_Frame) <= std::uint32_t(last) &&
         std::uint32_t(anim.m_Frame) < m_FrameCount;
}

bool CSpwItem::StillCurrent(SpwAnimMap::iterator anim) {
  StopIfNoneCurrent();
  return CurrentAnim() != nullptr && m_Current == anim;
}

void CSpwItem::StopIfNoneCurrent() {
  if (CurrentAnim() == nullptr) ClearCurrent();
}

std::int32_t CSpwItem::UpdateNow() const {
  return AdvanceMs(m_UpdateTime, platform::TimeGetTime() - m_UpdateStart);
}

void CSpwItem::ClearCurrent() {
  if (m_Animations != nullptr) m_Current = m_Animations->end();
  m_HasCurrent = false;
}

void CSpwItem::FallBackToDefault() {
  for (auto& [name, record] : *m_Animations) {
    if (record.m_Default) {
      const std::string copy = name;
      PlayAnim(copy.c_str(), -1, true);
      return;
    }
  }
  ClearCurrent();
}

void CSpwItem::HandleMouse() {
  CEngineInterface* engine = InstalledEngine();
  if (engine == nullptr || !engine->Input().CursorVisibility().m_Shown || !s_Enabled ||
      !m_Interactive)
    return;
  const std::string name = GetName();
  const std::string hoverName = "SPW" + name;
  const bool scripted = GetScriptId() != -1;
  if (!HitTest(MousePosition.x, MousePosition.y)) {
    if (scripted && HoverBefore(*engine) == hoverName)
      (void)NotifySprite(name.c_str(), false, false);
    return;
  }
  const bool press = engine->Input().LeftButton();
  if (!engine->Input().CursorOverActiveItem()) {
    std::int32_t cursor = -1;
    CInterface* interface = engine->GetCurInterface();
    if (m_Behaviour != 0 && interface != nullptr && interface->GetDraggedItem() != nullptr) {
      cursor = kDragCursor;
    } else {
      for (const BehaviourCursor& entry : kBehaviourCursors) {
        if (m_Behaviour == entry.behaviour) cursor = entry.cursor;
      }
    }
    if (cursor != -1) {
      if (!scripted)
        engine->SelectCursor(cursor);
      else
        NotifyScript("SetCursor", 0, std::uint32_t(cursor));
    }
    engine->SetCursorOverActiveItem(true);
  }
  if (engine->Input().HasHoverClaim()) return;
  engine->SetHoverClaim(hoverName);
  if (press && !engine->Input().PreviousLeftButton() && m_Behaviour != 0) {
    const bool kept = !scripted || NotifySprite(name.c_str(), true, true);
    // One press acts on one item, also when the handler deleted this one.
    engine->ConsumeLeftPress();
    if (!kept) return;
  }
  if (!scripted) return;
  const std::string before = HoverBefore(*engine);
  if (before == hoverName) return;
  if (!before.empty()) {
    const std::string rest = before.size() > 3 ? before.substr(3) : "";
    const bool sprite = before.compare(0, 3, "SPW") == 0;
    if (!(sprite ? NotifySprite(rest.c_str(), false, false) : NotifyZone(rest.c_str()))) return;
  }
  (void)NotifySprite(name.c_str(), true, false);
}
