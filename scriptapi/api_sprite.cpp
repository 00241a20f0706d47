/*
 * Finds an item by name, acts on it, and answers 0 or -1. Scene sprite items (CSpwItem) come from
 * one of two places: the scene that owns the calling script, reached through OwnerOf and then
 * SceneOf, or the core's current scene. 2D items (CVyxItem) come from the core's registry or its
 * search. The behaviour functions rewrite m_Behaviour through ChangeBehaviour, either replacing it
 * or switching one bit. The 3D and colour-filter functions ignore their arguments and return zero
 * or empty values.
 */
#include "scriptapi/api_sprite.h"

#include "engine/core.h"
#include "framework/input.h"
#include "framework/log.h"
#include "script/script.h"
#include "script/script_number.h"
#include "ui/module.h"
#include "ui/vyx_item.h"
#include "world/scene.h"
#include "world/spw_item.h"

namespace {

// A script's owner is the module that created it, or nothing.
CModule* OwnerOf(const CScript* script) {
  // Only an owner that is a CModule counts; any other owner type gives null through the
  // dynamic_cast.
  return script != nullptr ? dynamic_cast<CModule*>(script->GetOwner()) : nullptr;
}

// The scene a scene's script belongs to; null for the script of any other module.
CScene* SceneOf(const CScript* script) { return dynamic_cast<CScene*>(OwnerOf(script)); }

CScene* CurrentScene() {
  CCore* core = CCore::Installed();
  return core != nullptr ? core->GetCurScenePtr() : nullptr;
}

CSpwItem* SpriteOf(CScene* scene, const char* name) {
  // A null scene or name returns before FindItem; an item of another class under that name also
  // gives null.
  if (scene == nullptr || name == nullptr) return nullptr;
  return dynamic_cast<CSpwItem*>(scene->FindItem(name));
}

// The current scene's sprite, with the function's line for a missing scene.
CSpwItem* CurrentSprite(const char* function, const char* name) {
  CScene* scene = CurrentScene();
  if (scene == nullptr) {
    WriteLog("Erreur ( CScriptFunction \\ %s ) : la scene est invalide !", function);
    return nullptr;
  }
  // Only a missing scene is logged here; a missing sprite comes back as null with no line.
  return SpriteOf(scene, name);
}

// The first frame of the animation's only active part; -1 without one or with several.
std::int32_t AnimStartIndex(CSpwItem& sprite, const char* animation) {
  SpwAnimMap* animations = sprite.Animations();
  // A sprite without an animation map, or without this name in it, gives -1 with no log line.
  if (animations == nullptr) return -1;
  auto it = animations->find(animation);
  if (it == animations->end()) return -1;
  const SpwAnimRecord& record = it->second;
  // Example: a record with only m_HasLoop set answers m_LoopFirst; one with start and end both set
  // sums to 2, is logged, and answers -1.
  if (int(record.m_HasStart) + int(record.m_HasLoop) + int(record.m_HasEnd) >= 2) {
    WriteLog("Problème dans GetAnimStartIndex() anim : plusieurs sequence actives sur %s",
             animation);
    return -1;
  }
  if (record.m_HasStart) return record.m_StartFirst;
  if (record.m_HasLoop) return record.m_LoopFirst;
  if (record.m_HasEnd) return record.m_EndFirst;
  return -1;
}

std::int32_t PlayPart(CScript* script, const char* sprite, const char* animation,
                      std::int32_t mode) {
  // This plays only through the script's own scene, never through the module's PlayAnimSprite.
  if (script == nullptr || sprite == nullptr || animation == nullptr) return -1;
  CSpwItem* item = SpriteOf(SceneOf(script), sprite);
  if (item == nullptr) return -1;
  // The mode is set before PlayAnim is called; PlayAnimStart, PlayAnimLoop and PlayAnimEnd pass 1,
  // 2 and 3.
  item->SetAnimMode(animation, mode);
  item->PlayAnim(animation, -1, true);
  return 0;
}

// A 2D sprite item: the core's registry first, then the core's own search.
CVyxItem* VyxItemOf(const char* name) {
  CCore* core = CCore::Installed();
  if (core == nullptr || name == nullptr) return nullptr;
  CItem* item = core->GetRegisteredItem(name);
  // The registry is tried first, and the core's search only when the registry has no item of that
  // name; either hit must still be a CVyxItem.
  if (item == nullptr) item = core->GetItem(name);
  return dynamic_cast<CVyxItem*>(item);
}

// The behaviour functions: the current scene's sprite, with their two lines.
template <class Change>
std::int32_t ChangeBehaviour(const char* function, const char* name, Change change) {
  CScene* scene = CurrentScene();
  if (scene == nullptr) {
    WriteLog("Erreur ( CScriptFunction \\ %s ) : la scene est invalide !", function);
    return -1;
  }
  CSpwItem* sprite = SpriteOf(scene, name);
  if (sprite == nullptr) {
    WriteLog("Erreur ( CScriptFunction \\ %s ) : le sprite est invalide !", function);
    return -1;
  }
  // The change receives the current bits, and its result replaces them whole.
  sprite->m_Behaviour = change(sprite->m_Behaviour);
  return 0;
}

std::int32_t SetBit(const char* function, const char* name, std::int32_t bit, std::int32_t on) {
  return ChangeBehaviour(function, name, [&](std::int32_t behaviour) {
    // Any nonzero on sets the bit. Example: behaviour 5 with bit 2 on gives 7; behaviour 5 with
    // bit 4 off gives 1.
    return on != 0 ? behaviour | bit : behaviour & ~bit;
  });
}

}  // namespace

std::int32_t ScriptPlayAnimSprite(CScript* script, const char* sprite, const char* animation,
                                  std::int32_t start) {
  if (script == nullptr || sprite == nullptr || animation == nullptr) return -1;
  // Start -1 goes on unchanged; any other value is an offset from the first frame of the active
  // part.
  if (start != -1) {
    CScene* scene = SceneOf(script);
    if (scene == nullptr) {
      WriteLog("Erreur ( CScriptFunction \\ PlayAnimSprite ) :  scene est invalide !");
      return -1;
    }
    CSpwItem* item = SpriteOf(scene, sprite);
    // Example: start 2 with an active loop part starting at frame 10 becomes 12; start 0 on a
    // sprite whose AnimStartIndex answers -1 becomes -1.
    if (item == nullptr) return -1;
    // A sum beyond 32 bits lies outside every part's frames, where the part's first frame plays.
    start = ScriptInteger<std::int32_t>(double(start) + AnimStartIndex(*item, animation));
  }
  // The module plays the sprite whatever kind of module it is, but an owner that is not a scene
  // reaches this only with start -1.
  CModule* module = OwnerOf(script);
  if (module == nullptr) return -1;
  return module->PlayAnimSprite(sprite, animation, start) ? 0 : -1;
}

std::int32_t ScriptPlayAnimStart(CScript* script, const char* sprite, const char* animation) {
  return PlayPart(script, sprite, animation, 1);
}

std::int32_t ScriptPlayAnimLoop(CScript* script, const char* sprite, const char* animation) {
  return PlayPart(script, sprite, animation, 2);
}

std::int32_t ScriptPlayAnimEnd(CScript* script, const char* sprite, const char* animation) {
  return PlayPart(script, sprite, animation, 3);
}

std::int32_t ScriptStopAnimSprite(CScript* script, const char* sprite) {
  CModule* module = OwnerOf(script);
  if (module == nullptr || sprite == nullptr) return -1;
  // The module's answer is returned as it is, not mapped to 0 or -1.
  return module->StopAnimSprite(sprite);
}

std::int32_t ScriptPauseAnimSprite(CScript* script, const char* sprite, std::int32_t pause) {
  CModule* module = OwnerOf(script);
  if (module == nullptr || sprite == nullptr) return -1;
  return module->PauseAnimSprite(sprite, pause != 0) ? 0 : -1;
}

std::int32_t ScriptSetFPS(CScript* script, const char* sprite, std::int32_t rate) {
  CScene* scene = SceneOf(script);
  if (scene == nullptr) return -1;
  CSpwItem* item = SpriteOf(scene, sprite);
  // An owner that is not a scene answers -1, but an unknown sprite answers 0 and changes nothing.
  if (item == nullptr) return 0;
  // A rate below 1 has no period: the interval stays.
  const auto low = static_cast<std::int8_t>(rate & 0xFF);
  // Only the low byte of the rate counts, read as signed: 300 becomes 44, 200 becomes -56 and
  // fails, and 256 becomes 0 and fails.
  if (low < 1) return -1;
  item->SetFramePeriod(CSpwItem::PeriodOf(low));
  return 0;
}

// The rate goes to the class-wide setter with no range test.
void ScriptSetSpwFPS(std::int32_t rate) { CSpwItem::SetFPS(rate); }

std::string ScriptGetEntityCurrentAnim(const char* sprite) {
  CSpwItem* item = CurrentSprite("GetEntityCurrentAnim", sprite);
  const std::string* name = item != nullptr ? item->CurrentAnimName() : nullptr;
  // A missing scene, a missing sprite and a missing current animation all give the text "failed".
  return name != nullptr ? *name : "failed";
}

std::int32_t ScriptGetEntityCurrentAnimFrame(const char* sprite) {
  CSpwItem* item = CurrentSprite("GetEntityCurrentAnimFrame", sprite);
  return item != nullptr ? item->GetCurrentAnimFrame() : -1;
}

std::int32_t ScriptIsMouseCollision(const char* sprite) {
  CSpwItem* item = SpriteOf(CurrentScene(), sprite);
  if (item == nullptr) return -1;
  // A missing scene or sprite answers -1 with no log line; otherwise the answer is 1 for a hit and
  // 0 for a miss at the global mouse position.
  return item->HitTest(MousePosition.x, MousePosition.y) ? 1 : 0;
}

std::int32_t ScriptAnimSprite(const char* name, std::int32_t on) {
  CVyxItem* item = VyxItemOf(name);
  if (item == nullptr) return -1;
  item->AnimSprite(on != 0);
  return 0;
}

std::int32_t ScriptAnimPos(const char* name, std::int32_t frame) {
  CVyxItem* item = VyxItemOf(name);
  if (item == nullptr) return -1;
  // A frame out of range is ignored but still answers 0; with 8 frames, 8 or -1 leaves
  // m_CurrentFrame as it was.
  if (frame >= 0 && frame < item->m_FrameCount) item->m_CurrentFrame = frame;
  return 0;
}

std::int32_t ScriptGetAnimPos(const char* name) {
  CVyxItem* item = VyxItemOf(name);
  return item != nullptr ? item->m_CurrentFrame : -1;
}

std::int32_t ScriptGetAnimNbFrames(const char* name) {
  CVyxItem* item = VyxItemOf(name);
  return item != nullptr ? item->m_FrameCount : -1;
}

std::int32_t ScriptSetNoBehaviour(const char* sprite) {
  // This clears every bit; SetExaminable and SetActionable replace all the bits with their single
  // flag rather than adding it.
  return ChangeBehaviour("SetNoBehaviour", sprite, [](std::int32_t) { return 0; });
}

std::int32_t ScriptSetExaminable(const char* sprite) {
  return ChangeBehaviour("SetExaminable", sprite,
                         [](std::int32_t) { return CSpwItem::kExaminable; });
}

std::int32_t ScriptSetActionable(const char* sprite) {
  return ChangeBehaviour("SetActionable", sprite,
                         [](std::int32_t) { return CSpwItem::kActionable; });
}

std::int32_t ScriptTakableBehaviour(const char* sprite, std::int32_t on) {
  // The four toggle functions keep the other bits and change only their own flag.
  return SetBit("TakableBehaviour", sprite, CSpwItem::kTakable, on);
}

std::int32_t ScriptExaminableBehaviour(const char* sprite, std::int32_t on) {
  return SetBit("ExaminableBehaviour", sprite, CSpwItem::kExaminable, on);
}

std::int32_t ScriptActionableBehaviour(const char* sprite, std::int32_t on) {
  return SetBit("ActionableBehaviour", sprite, CSpwItem::kActionable, on);
}

std::int32_t ScriptTalkableBehaviour(const char* sprite, std::int32_t on) {
  return SetBit("TalkableBehaviour", sprite, CSpwItem::kTalkable, on);
}

// Every function from here to the end ignores its arguments; those that answer give zero, false,
// null or a default-constructed value.
void ScriptCreateColorFilter(std::int32_t, std::int32_t, std::int32_t) {}
void ScriptDestroyColorFilter() {}
void ScriptShowItemGame() {}
void ScriptMoveCharacter(const char*, const char*) {}
float ScriptDistance(Vector3D*, Vector3D*) { return 0.0f; }
Vector3D ScriptGetClic3D() { return {}; }
Vector3D ScriptGetPosition3D(const char*) { return {}; }
Quaternion3D ScriptGetRotation3D(const char*) { return {}; }
float ScriptGetAngle3D(const char*, Vector3D*) { return 0.0f; }
void ScriptSetPosition3D(const char*, Vector3D*) {}
void ScriptSetRotation3D(const char*, Quaternion3D*) {}
void ScriptGotoPosition3D(const char*, Vector3D*, const char*, const char*) {}
void ScriptGotoPositionRotation3D(const char*, Vector3D*, Quaternion3D*, const char*, const char*) {
}
void ScriptPlayAnim3D(const char*, const char*, std::int32_t) {}
void ScriptStopAnim3D(const char*) {}
void ScriptSetAnimSpeed3D(const char*, float) {}
float ScriptGetAnimSpeed3D(const char*) { return 0.0f; }
void ScriptPauseAnim3D(const char*, ScriptBool) {}
void ScriptSetAnimEvent3D(const char*, const char*) {}
void ScriptSetAnimBehavior3D(const char*, const char*) {}
const char* ScriptGetAnim3D(const char*) { return nullptr; }
void ScriptClearPath3D(const char*) {}
bool ScriptComputePathNextPosition3D(const char*, float) { return false; }
Vector3D ScriptGetPathNextPosition3D(const char*) { return {}; }
Vector3D ScriptGetPathEndPosition3D(const char*) { return {}; }
void ScriptSteerTowardsPosition3D(const char*, Vector3D*, float) {}
bool ScriptFinalizeInterpolation3D(const char*, float, float) { return false; }
void ScriptTriggerSwitchView(const char*) {}
