/*
 * Keeps the level view in script globals and brings it back. SaveWarpState writes the four names
 * and, for a panorama scene, eight camera numbers. RestaureWarpState loads the saved level file
 * and asks for the saved level, decor and scene. RestaureOrientation works on whatever scene is
 * current when it is called, so it gives the saved camera back only once a panorama is the current
 * scene. The two helpers turn every failed read into an empty text or 0.
 */
#include "engine/warp_state.h"

#include <iterator>
#include <string>

#include "engine/core.h"
#include "engine/script_globals.h"
#include "framework/input.h"
#include "framework/log.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"
#include "world/scene.h"

namespace {

// Globals never written read as empty texts and zeros.
std::string GlobalText(const char* name) {
  // A failed read (no host, no state) is ignored and leaves the empty text.
  std::string text;
  GetScriptGlobalString(name, text);
  return text;
}

float GlobalNumber(const char* name) {
  float value = 0.0f;
  GetScriptGlobalNumber(name, value);
  return value;
}

}  // namespace

std::int32_t SaveWarpState(CCore& core) {
  // The names are written before the scene check, so a missing or fixed scene still saves them.
  SetScriptGlobalString("CurLevelFile", core.GetCurLevelFileName());
  SetScriptGlobalString("CurLevel", core.GetCurLevelName());
  SetScriptGlobalString("CurDecor", core.GetCurDecorName());
  SetScriptGlobalString("CurScene", core.GetCurSceneName());
  CScene* scene = core.GetCurScenePtr();
  if (scene == nullptr) {
    WriteLog("Bad scene ptr : savewarpstate");
    return 0;
  }
  // A fixed scene stops here and leaves the earlier camera globals as they were.
  if (scene->m_Kind != CScene::kPanorama) return 0;
  CQuaternion orientation;
  scene->GetOrientation(orientation);
  C3DVector position;
  scene->GetTranslation(position);
  // values and kNames match by index: four quaternion parts, three position parts, then the field
  // of view.
  const float values[] = {orientation.x, orientation.y, orientation.z, orientation.w,
                          position.x,    position.y,    position.z,    scene->GetFOV()};
  static const char* const kNames[] = {
      "CurViewQuaternion0",  "CurViewQuaternion1",  "CurViewQuaternion2",  "CurViewQuaternion3",
      "CurViewTranslation0", "CurViewTranslation1", "CurViewTranslation2", "CurViewFOV"};
  for (std::size_t i = 0; i < std::size(kNames); ++i) SetScriptGlobalNumber(kNames[i], values[i]);
  return 0;
}

std::int32_t RestaureWarpState(CCore& core) {
  // The temporary text lives to the end of this full expression, so its pointer stays valid during
  // LoadLevel.
  if (!core.LoadLevel(GlobalText("CurLevelFile").c_str())) return -1;
  const std::string level = GlobalText("CurLevel");
  const std::string decor = GlobalText("CurDecor");
  const std::string scene = GlobalText("CurScene");
  // The three names are kept in locals so that their pointers outlive the call; the empty last
  // argument asks for no view.
  core.SetStateLevel(level.c_str(), decor.c_str(), scene.c_str(), "");
  return 0;
}

std::int32_t RestaureOrientation(CCore& core) {
  const CScene* scene = core.GetCurScenePtr();
  if (scene == nullptr) {
    WriteLog("Bad scene ptr : resaureorientation");
    return 0;
  }
  if (scene->m_Kind != CScene::kPanorama) return 0;
  CQuaternion orientation;
  // Globals never written read as 0, so an unsaved camera comes back as an all-zero quaternion.
  orientation.x = GlobalNumber("CurViewQuaternion0");
  orientation.y = GlobalNumber("CurViewQuaternion1");
  orientation.z = GlobalNumber("CurViewQuaternion2");
  orientation.w = GlobalNumber("CurViewQuaternion3");
  C3DVector position;
  position.x = GlobalNumber("CurViewTranslation0");
  position.y = GlobalNumber("CurViewTranslation1");
  position.z = GlobalNumber("CurViewTranslation2");
  // The camera goes through the core rather than the const scene pointer.
  core.SetCurCamera(orientation, position, GlobalNumber("CurViewFOV"));
  return 0;
}

std::int32_t CenterMouse(const CCore& core) {
  MousePosition.x = core.Display().m_ScreenWidth / 2;
  MousePosition.y = core.Display().m_ScreenHeight / 2;
  return 0;
}
