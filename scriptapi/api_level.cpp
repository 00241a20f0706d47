/*
 * Forwards the script functions of levels, places, the panorama camera, movies, transitions and
 * the mask to the core object and to the statics of CWarpItem, and turns their outcomes into the
 * script's 0 or -1, or 1 or 0, answers. A level load also undoes the drag of an object named in
 * kLevelDrops. The level display name comes from the fixed kLevelTexts table, which maps level
 * names to text ids. The functions that read the current scene check it for null before touching
 * it.
 */
#include "scriptapi/api_level.h"

#include <strings.h>

#include <array>
#include <cmath>
#include <numbers>

#include "core/string_manager.h"
#include "engine/core.h"
#include "engine/script_globals.h"
#include "engine/warp_state.h"
#include "framework/log.h"
#include "render3d/matrix.h"
#include "script/script_functions.h"
#include "scriptapi/api_interface.h"
#include "ui/interface.h"
#include "world/scene.h"
#include "world/spw_item.h"
#include "world/warp_item.h"

namespace {

// Compares while ignoring ASCII case, so "memphis" matches the row "Memphis"; the callers here
// pass only non-null texts.
bool SameText(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Dragged objects that a level load takes back.
constexpr std::array kLevelDrops = {"Mouchoir", "Vase",      "Oeil",  "Cobra",
                                    "Abeille",  "Oriflamme", "Filet", "Pluie"};

// One row of the display-name table: a level name matched without case against the current level,
// and the id of the text-bank text that ScriptGetLevelName answers for it.
struct LevelText {
  const char* m_Level;
  std::uint32_t m_TextId;
};
// Rows may share an id, so the three rows with 4529 give one and the same display name; a level
// missing from the table answers nil.
constexpr LevelText kLevelTexts[] = {{"TempleU", 4529},
                                     {"TempleT", 4529},
                                     {"Maison de Paser", 4529},
                                     {"Assouan-Carriere", 4530},
                                     {"Assouan-MaisonTouy", 4530},
                                     {"Assouan-Quartier", 4530},
                                     {"Memphis", 4531},
                                     {"Forge", 4532},
                                     {"Isis", 4533},
                                     {"Osiris", 4534},
                                     {"pzdalles", 4534}};

// 76 degrees in radians, about 1.3265: the field of view ScriptCenterCameraOn puts on the view it
// warps to.
constexpr float kCenterFov = 76.0f * std::numbers::pi_v<float> / 180.0f;

}  // namespace

std::int32_t ScriptLoadLevel(const char* file) {
  // A failed load answers -1 before the dragged object is looked at, so a drag is undone only
  // after a successful load.
  if (!Core().LoadLevel(file)) return -1;
  const std::optional<std::string> dragged = ScriptGetDraggedItemName();
  if (dragged) {
    // The break stops at the first match, so ScriptUndoDrag runs at most once per load.
    for (const char* drop : kLevelDrops) {
      if (SameText(dragged->c_str(), drop)) {
        ScriptUndoDrag();
        break;
      }
    }
  }
  return 0;
}

std::int32_t ScriptSetStateLevel(const char* level, const char* decor, const char* scene,
                                 const char* view) {
  // The interface command goes out with the text "1" before the core changes state, and the answer
  // is 0 whatever the core then does.
  ScriptSendCommandInterface("SetHandleIsolatedZone", "1");
  Core().SetStateLevel(level, decor, scene, view);
  return 0;
}

// A nil name is refused without a line: the level functions log only the core's own failures.
std::int32_t ScriptDestroyLevel(const char* name) {
  if (name == nullptr) return -1;
  return ScriptResult(Core().DestroyLevel(name));
}

std::int32_t ScriptDestroyAllLevel() {
  Core().DestroyAllLevel();
  return 0;
}

// Does nothing and always answers -1.
std::int32_t ScriptDestroyAllLevelIm() { return -1; }

const char* ScriptGetCurLevelName() { return Core().GetCurLevelName(); }
const char* ScriptGetCurLevelFileName() { return Core().GetCurLevelFileName(); }
const char* ScriptGetCurDecorName() { return Core().GetCurDecorName(); }
const char* ScriptGetCurSceneName() { return Core().GetCurSceneName(); }
std::string ScriptGetLastDecorName() { return Core().GetLastDecorName(); }
std::string ScriptGetLastSceneName() { return Core().GetLastSceneName(); }

std::optional<std::string> ScriptGetLevelName() {
  // Answers nil both without a current level and for a level absent from kLevelTexts; the first
  // row matching without case wins.
  const char* level = Core().GetCurLevelName();
  if (level == nullptr) return std::nullopt;
  for (const LevelText& entry : kLevelTexts) {
    if (SameText(level, entry.m_Level)) return Core().Texts().GetText(entry.m_TextId);
  }
  return std::nullopt;
}

void ScriptResetIgnoredItemsList() { Core().ResetIgnoredItemsList(); }

// The core's list ignores a nil name.
void ScriptAddIgnoredItem(const char* name) { Core().AddIgnoredItem(name); }
void ScriptRemoveIgnoredItem(const char* name) { Core().RemoveIgnoredItem(name); }

std::int32_t ScriptIsIgnoredItem(const char* name) {
  // A nil name answers 0 without asking the core.
  return name != nullptr && Core().IsIgnoredItem(name) ? 1 : 0;
}

std::int32_t ScriptSaveWarpState() { return SaveWarpState(Core()); }

std::int32_t ScriptSaveWarpStateOf(const char* levelFile, const char* level, const char* decor,
                                   const char* scene, CQuaternion* orientation, C3DVector* position,
                                   float fieldOfView) {
  // Copied before the first write, whose tag method may run a script.
  const CQuaternion q = orientation != nullptr ? *orientation : CQuaternion();
  // A nil orientation or position falls back to a default-constructed value, so neither pointer is
  // read when null.
  const C3DVector p = position != nullptr ? *position : C3DVector();
  SetScriptGlobalString("CurLevelFile", levelFile);
  SetScriptGlobalString("CurLevel", level);
  SetScriptGlobalString("CurDecor", decor);
  SetScriptGlobalString("CurScene", scene);
  // Quaternion parts go in as slots 0 to 3 in x, y, z, w order and the translation as slots 0 to
  // 2: eight numbers in all, each written through SetScriptGlobalNumber.
  const std::pair<const char*, float> values[] = {
      {"CurViewQuaternion0", q.x},  {"CurViewQuaternion1", q.y},  {"CurViewQuaternion2", q.z},
      {"CurViewQuaternion3", q.w},  {"CurViewTranslation0", p.x}, {"CurViewTranslation1", p.y},
      {"CurViewTranslation2", p.z}, {"CurViewFOV", fieldOfView}};
  for (const auto& [name, value] : values) SetScriptGlobalNumber(name, value);
  return 0;
}

std::int32_t ScriptRestaureWarpState() { return RestaureWarpState(Core()); }
std::int32_t ScriptRestaureOrientation() { return RestaureOrientation(Core()); }

std::int32_t ScriptSetCameraView(const char* view, std::int32_t flag) {
  // The transition of a smooth change starts before the name is looked at.
  const bool done = Core().SetCameraView(view, flag != 0);
  // A nil view still reaches the core but answers -1; otherwise the core's success gives 0 and its
  // failure -1.
  return view != nullptr && done ? 0 : -1;
}

std::int32_t ScriptCenterCameraOn(const char* sprite) {
  CScene* scene = Core().GetCurScenePtr();
  if (scene == nullptr || sprite == nullptr) return -1;
  // Only a sprite item has the frame the camera turns to.
  auto* item = dynamic_cast<CSpwItem*>(scene->FindItem(sprite));
  if (item == nullptr) return -1;
  // Both positions are taken in the root frame, so target minus eye is a world direction; an eye
  // at (0,0,0) and a target at (0,0,5) give (0,0,5).
  const C3DVector eye = scene->GetViewFrame()->GetPosition(*RootFrame);
  C3DFrame frame;
  item->GetFrame(frame);
  const C3DVector target = frame.GetPosition(*RootFrame);
  CWarpView view;
  // The matrix is built from the look direction and the vector (0, -1, 0), then turned into the
  // view's quaternion.
  view.m_Orientation = CQuaternion(C3DMatrix(target - eye, C3DVector(0, -1, 0)));
  view.m_Position = eye;
  view.m_Fov = kCenterFov;
  view.m_Extra[0] = 1;
  // Without a warp item nothing moves, yet the answer is still 0.
  if (CWarpItem* warp = scene->GetWarpItem()) warp->GoToView(view, false);
  return 0;
}

std::int32_t ScriptSetCurCamera(CScript* script, float qx, float qy, float qz, float qw, float px,
                                float py, float pz, float fieldOfView) {
  // Only the script pointer is checked; the numbers reach the core as given, with the quaternion
  // in x, y, z, w order.
  if (script == nullptr) return -1;
  Core().SetCurCamera(CQuaternion(qx, qy, qz, qw), C3DVector(px, py, pz), fieldOfView);
  return 0;
}

void ScriptSetPosPlayer(float x, float y) { CWarpItem::SetPosPlayer(x, y); }
void ScriptSetSpeed(float speed) { CWarpItem::SetSpeed(speed); }
void ScriptSetMouseVelocity(float factor) { CWarpItem::SetMouseVelocity(factor); }
void ScriptSetFocale(float degrees) { CWarpItem::SetFocale(degrees); }
void ScriptSetCameraScreen(float left, float right, float top, float bottom) {
  CWarpItem::SetCameraScreen(left, right, top, bottom);
}
void ScriptSetCameraDeadScreen(float left, float right, float top, float bottom) {
  CWarpItem::SetCameraDeadScreen(left, right, top, bottom);
}
void ScriptLockWarp() { CWarpItem::LockWarp(); }
void ScriptUnlockWarp() { CWarpItem::UnlockWarp(); }

void ScriptLockCamera(std::int32_t lock) {
  const CScene* scene = Core().GetCurScenePtr();
  // Outside a scene that has a warp item, the lock request is dropped even though LockCamera is a
  // static.
  if (scene != nullptr && scene->GetWarpItem() != nullptr) CWarpItem::LockCamera(lock != 0);
}

std::int32_t ScriptSetTimeSmoothView(std::int32_t milliseconds) {
  return ScriptResult(CWarpItem::SetSmoothViewTime(milliseconds));
}

std::int32_t ScriptIsSmoothChangingView() {
  CScene* scene = Core().GetCurScenePtr();
  // Without a scene it logs and answers 0, the same answer as a settled view, so a caller cannot
  // tell the two apart.
  if (scene == nullptr) {
    WriteLog("IsSmoothChangingView : bad scene ptr");
    return 0;
  }
  return scene->IsViewSettled() ? 0 : 1;
}

void ScriptStartShake(float amplitude, float duration) {
  CWarpItem::StartShake(amplitude, duration);
}
void ScriptStopShake() { CWarpItem::StopShake(); }
void ScriptStartRool(float maximum, float duration) { CWarpItem::StartRool(maximum, duration); }
void ScriptStopRool() { CWarpItem::StopRool(); }
void ScriptStartMouseDelay(std::int32_t delay) { CWarpItem::StartMouseDelay(delay); }
void ScriptStopMouseDelay() { CWarpItem::StopMouseDelay(); }
void ScriptStartSpaceMovement(std::int32_t period) { CWarpItem::StartSpaceMovement(period); }
void ScriptStopSpaceMovement() { CWarpItem::StopSpaceMovement(); }

std::int32_t ScriptStartVideo(const char* file, const char* subtitle) {
  // The four -1 values go to PlayVideo as given; the answer is 0 whether or not the movie starts.
  Core().PlayVideo(file, -1, -1, -1, -1, subtitle);
  return 0;
}

std::int32_t ScriptIsVideoPlaying() { return Core().IsVideoPlaying() ? 1 : 0; }
void ScriptStartTransition(std::int32_t kind) { Core().StartTransition(kind); }

std::int32_t ScriptSetStateTransition(std::int32_t flag) {
  // Only exactly 1 turns the state on; 0, 2 or any other value turns it off.
  Core().SetStateTransition(flag == 1);
  return 0;
}

std::int32_t ScriptIsTransitionRunning() { return Core().IsTransitionRunning() ? 1 : 0; }

// A nil file reaches the core, which drops the old mask and makes one of a missing picture.
void ScriptCreateMask(const char* file) { Core().CreateMask(file); }

void ScriptDestroyMask() { Core().DestroyMask(); }
