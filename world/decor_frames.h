#pragma once
// The frames and cameras a decor builds from its frame database (".db" file), and the one copy of
// them that the decors of a level share. A decor record of a few bytes may name a database of
// any size: built for each decor, a level's memory would follow what its decors name, not its
// file's bytes. While a level loads, each database its decors name is built once, known by its
// name as the file manager finds it (without regard to case, either separator) and, once read, by
// its bytes, so that a database named two ways is built once as well.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render3d/camera.h"
#include "render3d/frame.h"

// Frame names compare without regard to case, each character upper-cased.
struct FrameNameLess {
  bool operator()(const std::string& left, const std::string& right) const;
};

struct CDecorFrames {
  // By the record's name; a later record of a name replaces the earlier frame.
  std::map<std::string, C3DFrame, FrameNameLess> m_Frames;
  // In the records' order, each with the screen's centre and clip rectangle, near 50 and far 50000.
  std::vector<C3DCamera> m_Cameras;
};

// The databases read while one level loads; what cannot be read (a missing or refused file) is
// remembered as well, so each name is looked for once. It lives for the load alone: the decors
// hold what it built.
class CDecorFramesCache {
 public:
  // The frames of "db\" + name + ".db", built once for every name the file manager takes for one
  // file and for every file of the same body; null when the file cannot be read or is refused
  // (the reader says a refusal).
  std::shared_ptr<const CDecorFrames> Find(const std::string& name);

 private:
  std::unordered_map<std::string, std::shared_ptr<const CDecorFrames>> m_ByName;
  std::unordered_map<std::string, std::shared_ptr<const CDecorFrames>> m_ByBody;
};
