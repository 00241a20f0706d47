/*
 * Lets the sprites of one character hand animations to each other, and keeps sprite animation
 * state in the decor. ChooseTransition picks a due transition, starts its target on a matching
 * sprite and stores the animation it left. ReturnFromTransition takes that entry out and plays the
 * source again, and IsItemActive reads the same map. SaveAnimState and RestoreAnimState copy a
 * sprite's animation, frame, loop count and visibility to and from the decor's table under its key
 * text.
 */
#include "world/sprite_anim_map.h"

#include <vector>

#include "core/engine_interface.h"
#include "platform/system/crt_random.h"
#include "world/decor.h"
#include "world/scene.h"
#include "world/spw_item.h"

// Example: "lvl\ABxC_body.spw" has the base "ABxC_body", so the prefix is "AB" and the letter "C";
// the third character is skipped. A base "AB" gives the prefix "AB" and no letter.
SpriteKey SpriteKeyOf(const std::string& spriteFile) {
  const std::size_t slash = spriteFile.find_last_of("\\/");
  std::string base = slash == std::string::npos ? spriteFile : spriteFile.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  SpriteKey key;
  key.m_Prefix = base.substr(0, 2);
  if (base.size() >= 4) key.m_Letter = base.substr(3, 1);
  return key;
}

std::map<std::string, CSpriteAnimMap::Entry>& CSpriteAnimMap::Entries() {
  static std::map<std::string, Entry> entries;
  return entries;
}

void CSpriteAnimMap::Clear() { Entries().clear(); }

void ClearSpriteAnimMap() { CSpriteAnimMap::Clear(); }

bool CSpriteAnimMap::IsItemActive(const CSpwItem& item) {
  const std::string* current = item.CurrentAnimName();
  if (current == nullptr) return true;
  auto it = Entries().find(item.GetSpriteKey() + *current);
  // Inactive only when the entry under this sprite and its current animation names that same
  // animation as its source, which is a transition from an animation to itself. With no current
  // animation the item counts as active.
  return it == Entries().end() || it->second.m_Source != *current;
}

bool CSpriteAnimMap::ChooseTransition(CSpwItem& item, std::int32_t now) {
  SpwTransitionList* list = item.Transitions();
  const std::string* current = item.CurrentAnimName();
  if (list == nullptr || list->empty() || current == nullptr) return false;
  std::vector<SpwTransition*> candidates;
  for (SpwTransition& transition : *list) {
    if (*transition.m_Source != *current) continue;
    // A transition is stamped the first time it is checked, so its delay runs from then, and the
    // unsigned subtraction stays right when the clock wraps. The roll of 0 to 100 passes when it
    // is at most the probability, so 100 always passes.
    if (transition.m_TimeStamp == -1) transition.m_TimeStamp = now;
    if (std::uint32_t(now) - std::uint32_t(transition.m_TimeStamp) >=
            std::uint32_t(transition.m_Delay) &&
        platform::CrtRand() % 101 <= transition.m_Probability)
      candidates.push_back(&transition);
  }
  if (candidates.empty()) return false;
  SpwTransition& chosen = *candidates[std::size_t(platform::CrtRand()) % candidates.size()];
  // The target is a letter, one skipped character, then the animation: "D_walk" starts "walk" on
  // sprite D of the same character.
  const std::string letter = chosen.m_Target.substr(0, 1);
  const std::string animation = chosen.m_Target.size() > 2 ? chosen.m_Target.substr(2) : "";
  const SpriteKey& key = item.GetKeyParts();
  // The sprites of the scene being played: the engine's current scene, else the item's own.
  CEngineInterface* engine = InstalledEngine();
  CScene* scene = engine != nullptr ? engine->GetCurScenePtr() : nullptr;
  if (scene == nullptr) scene = item.GetScene();
  if (scene == nullptr) return false;
  CSpwItem* target = nullptr;
  for (CSpwItem* sprite : scene->Sprites()) {
    const SpriteKey& other = sprite->GetKeyParts();
    if (other.m_Prefix == key.m_Prefix && other.m_Letter == letter &&
        sprite->Animations() != nullptr && sprite->Animations()->count(animation) != 0) {
      target = sprite;
      break;
    }
  }
  if (target == nullptr) return false;
  Entries()[key.m_Prefix + letter + animation] = Entry{&chosen, *current};
  target->StopAnim();
  target->PlayAnimKeepTimer(animation.c_str(), -1, true);
  return true;
}

bool CSpriteAnimMap::ReturnFromTransition(CSpwItem& item, std::int32_t now) {
  const std::string* current = item.CurrentAnimName();
  if (current == nullptr) return true;
  auto it = Entries().find(item.GetSpriteKey() + *current);
  if (it == Entries().end()) return false;
  // The entry is copied before the erase, which would free the stored source. Stamping the
  // transition at now starts its delay again from the return.
  const Entry entry = it->second;
  Entries().erase(it);
  if (entry.m_Transition != nullptr) entry.m_Transition->m_TimeStamp = now;
  item.StopAnim();
  item.PlayAnimKeepTimer(entry.m_Source.c_str(), -1, false);
  return true;
}

void CSpwItem::SaveAnimState(CDecor* decor) {
  if (decor == nullptr) return;
  SpriteStateTable& table = decor->m_SpriteStates;
  if (const SpwAnimRecord* record = CurrentAnim()) {
    SpwStateRecord& state = table[m_Key.Text()];
    state.m_Animation = m_Current->first;
    const SpwPart part = record->m_Mode;
    // The frame is saved relative to the first frame of the part being played. The restore sets
    // the mode first and then adds the offset back to that part's first frame.
    state.m_Frame = record->m_Frame - (IsPart(part) ? record->PartFirst(part) : 0);
    state.m_Loop = record->m_LoopCounter;
    state.m_Mode = static_cast<std::int32_t>(part);
  }
  // Every sprite of the character takes this one's visibility.
  for (auto& [key, state] : table) {
    if (key.compare(0, m_Key.m_Prefix.size(), m_Key.m_Prefix) == 0) state.m_Visible = IsVisible();
  }
}

void CSpwItem::RestoreAnimState(CDecor* decor) {
  if (decor == nullptr || m_Animations == nullptr) return;
  auto found = decor->m_SpriteStates.find(m_Key.Text());
  if (found == decor->m_SpriteStates.end()) return;
  const SpwStateRecord& state = found->second;
  auto it = m_Animations->find(state.m_Animation);
  if (it == m_Animations->end()) return;
  m_Current = it;
  SpwAnimRecord& record = it->second;
  record.m_LoopCounter = state.m_Loop;
  record.m_Mode = static_cast<SpwPart>(state.m_Mode);
  m_Visible = state.m_Visible;
  const SpwPart part = record.m_Mode;
  record.m_Frame = (IsPart(part) ? record.PartFirst(part) : 0) + state.m_Frame;
}
