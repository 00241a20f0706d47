/*
 * Builds, once for each database a level's decors name, the frames and cameras a decor shares.
 * Find looks the name up by its file-manager key, reads the file through the renderer, then looks
 * the bytes up, so Build runs only for a body no other name has produced. Build places each frame
 * record under RootFrame and gives each camera record the screen's size. A failed read leaves a
 * null entry under the name, so later lookups of that name return null without reading again.
 */
#include "world/decor_frames.h"

#include <cctype>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "framework/exceptions.h"
#include "render3d/renderer.h"
#include "world/frame_database.h"

namespace {

constexpr float kDecorFov = 1.3264502f;  // pi x 0.42222223
constexpr float kDecorNear = 50.0f;
constexpr float kDecorFar = 50000.0f;

// A data name as the file manager looks it up: case and separators do not tell files apart.
std::string NameKey(const std::string& name) {
  std::string key = name;
  // Only ASCII letters are upper-cased, so "lvl/Hall" and "LVL\HALL" give the same key "LVL\HALL".
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
  }
  return key;
}

std::shared_ptr<const CDecorFrames> Build(const CFrameDatabase& database) {
  auto made = std::make_shared<CDecorFrames>();
  for (const auto& [key, record] : database.Frames) {
    const C3DFrame frame(*RootFrame, record.Position, record.Orientation, record.Scale);
    made->m_Frames[record.Name] = frame;
  }
  const std::int32_t width = Engine().Display().m_ScreenWidth;
  const std::int32_t height = Engine().Display().m_ScreenHeight;
  // One camera is reused: centre, rectangle and field of view are set again on each pass before
  // the record is applied. Near and far come after SetFromDesc, so they are the values every
  // camera ends with.
  C3DCamera camera;
  made->m_Cameras.reserve(database.Cameras.size());
  for (const auto& [key, record] : database.Cameras) {
    // A 640 by 480 screen gives the centre (320, 240) and the rectangle (0, 0, 639, 479).
    camera.SetCenter(width * 0.5f, height * 0.5f);
    camera.SetScreenRect(CPixelRect(0, 0, width - 1, height - 1));
    camera.SetFov(kDecorFov, width, height, width, height);
    C3DCamera::SetFromDesc(record, camera);
    camera.SetNear(kDecorNear);
    camera.SetFar(kDecorFar);
    made->m_Cameras.push_back(camera);
  }
  return made;
}

}  // namespace

// "warp001" and "WARP001" are neither less than the other, so they share one map key; when one
// name is a prefix of the other, the shorter ("Warp" before "warp001") comes first.
bool FrameNameLess::operator()(const std::string& left, const std::string& right) const {
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int a = std::toupper(static_cast<unsigned char>(left[i]));
    const int b = std::toupper(static_cast<unsigned char>(right[i]));
    if (a != b) return a < b;
  }
  return left.size() < right.size();
}

std::shared_ptr<const CDecorFrames> CDecorFramesCache::Find(const std::string& name) {
  // The first lookup of a key adds a null entry, which stays when loading fails.
  const auto [named, added] = m_ByName.try_emplace(NameKey(name));
  if (!added) return named->second;
  CFrameDatabase database;
  std::string body;
  bool loaded = false;
  // A refused file would end the program; the decor goes on without frames instead.
  try {
    const C3DRenderer* renderer = Engine().Renderer();
    loaded = renderer != nullptr && LoadFrameDatabase(*renderer, name, database, &body);
  } catch (const Morwen::CException&) {
    loaded = false;
  }
  if (!loaded) return nullptr;
  // Keyed by the bytes the reader took, so two names of one body share one build.
  std::shared_ptr<const CDecorFrames>& same = m_ByBody[std::move(body)];
  if (same == nullptr) same = Build(database);
  named->second = same;
  return same;
}
