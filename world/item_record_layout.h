#pragma once
// The fields of each item payload of a level file, in file order, said once: the loaders read a
// record by its description and the fixture writers of tools/ write one by it, so a field added
// here is read and written alike. A description walks a record with a walker whose calls name
// each field's kind; the walker reads or writes it:
//   Text(t)            length-prefixed text: an i32 byte count, then the bytes
//   I32(v), F32(v)     little-endian 32-bit numbers
//   Flag(b)            a byte that sets the flag only when it is exactly 1
//   Byte(b)            a byte kept as it is; answers it, so that later fields may hang on it
//   Count<N>(list)     the count (N: i32 or u32) of a list whose records come later; answers it
//   Each(n, list, f)   the list's records, each walked by f: the writer writes the records it
//                      holds, the reader reads while the count and the file's bytes last
//   Block(b, f)        a nested block walked by f, which the reader makes where it holds a pointer
// A description names the fields of the record it walks, so the loader's record and the writer's
// fixture bear the same names; the plain records are one template over the type of their texts.
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "core/level_file_reader.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"

// "CWarpItem": the item's name, then the JP6 file's.
template <class Text>
struct WarpItemFields {
  Text m_Name;
  Text m_File;
};
template <class Walk, class Record>
void WalkWarpItem(Walk& walk, Record& record) {
  walk.Text(record.m_Name);
  walk.Text(record.m_File);
}

// "CViewItem": the name, the orientation x, y, z, w, the position x, y, z and the field of view in
// radians.
template <class Text>
struct ViewItemFields {
  Text m_Name;
  CQuaternion m_Orientation;
  C3DVector m_Position;
  float m_Fov = 0.0f;
};
template <class Walk, class Record>
void WalkViewItem(Walk& walk, Record& record) {
  walk.Text(record.m_Name);
  walk.F32(record.m_Orientation.x);
  walk.F32(record.m_Orientation.y);
  walk.F32(record.m_Orientation.z);
  walk.F32(record.m_Orientation.w);
  walk.F32(record.m_Position.x);
  walk.F32(record.m_Position.y);
  walk.F32(record.m_Position.z);
  walk.F32(record.m_Fov);
}

// "CFixedViewItem": the name, the background picture and a third text nothing reads.
template <class Text>
struct FixedViewItemFields {
  Text m_Name;
  Text m_Picture;
  Text m_Unused;
};
template <class Walk, class Record>
void WalkFixedViewItem(Walk& walk, Record& record) {
  walk.Text(record.m_Name);
  walk.Text(record.m_Picture);
  walk.Text(record.m_Unused);
}

// "CZoneItem": the name, the quad's points P0 to P3 (x, y, z each), the destination decor, scene
// and view, the transition byte and, only when it is not 0, the movie and the approach view.
template <class Text>
struct ZoneItemFields {
  Text m_Name;
  std::array<C3DVector, 4> m_Quad{};
  Text m_Decor;
  Text m_Scene;
  Text m_View;
  std::uint8_t m_Transition = 0;
  Text m_Video;
  Text m_ApproachView;
};
template <class Walk, class Record>
void WalkZoneItem(Walk& walk, Record& record) {
  walk.Text(record.m_Name);
  for (auto& point : record.m_Quad) {
    walk.F32(point.x);
    walk.F32(point.y);
    walk.F32(point.z);
  }
  walk.Text(record.m_Decor);
  walk.Text(record.m_Scene);
  walk.Text(record.m_View);
  if (walk.Byte(record.m_Transition) != 0) {
    walk.Text(record.m_Video);
    walk.Text(record.m_ApproachView);
  }
}

// "CSpwItem": the name, the sprite file, the animation count, the interactive flag, the behaviour
// bits, the animations and the initial animation's name. An animation: its name, four flags
// (default, has start, loop, end), seven numbers (start first and last, loop first, last and count,
// end first and last), three notify flags, its sound events and its transitions (target,
// probability, delay) after their count. The sound events: volume, pitch, probability, the minimum
// and maximum distances, the delay, then the names after their count.
template <class Walk, class Sounds>
void WalkSpriteSounds(Walk& walk, Sounds& sounds) {
  walk.I32(sounds.m_Volume);
  walk.I32(sounds.m_Pitch);
  walk.I32(sounds.m_Probability);
  walk.F32(sounds.m_MinDistance);
  walk.F32(sounds.m_MaxDistance);
  walk.I32(sounds.m_Delay);
  const auto names = walk.template Count<std::int32_t>(sounds.m_Names);
  walk.Each(names, sounds.m_Names, [&](auto& name) { walk.Text(name); });
}
template <class Walk, class Animation>
void WalkSpriteAnimation(Walk& walk, Animation& animation) {
  walk.Text(animation.m_Name);
  walk.Flag(animation.m_Default);
  walk.Flag(animation.m_HasStart);
  walk.Flag(animation.m_HasLoop);
  walk.Flag(animation.m_HasEnd);
  walk.I32(animation.m_StartFirst);
  walk.I32(animation.m_StartLast);
  walk.I32(animation.m_LoopFirst);
  walk.I32(animation.m_LoopLast);
  walk.I32(animation.m_LoopCount);
  walk.I32(animation.m_EndFirst);
  walk.I32(animation.m_EndLast);
  walk.Flag(animation.m_NotifyStart);
  walk.Flag(animation.m_NotifyLoop);
  walk.Flag(animation.m_NotifyEnd);
  walk.Block(animation.m_Sounds, [&](auto& sounds) { WalkSpriteSounds(walk, sounds); });
  const auto transitions = walk.template Count<std::int32_t>(animation.m_Transitions);
  walk.Each(transitions, animation.m_Transitions, [&](auto& transition) {
    walk.Text(transition.m_Target);
    walk.I32(transition.m_Probability);
    walk.I32(transition.m_Delay);
  });
}
template <class Walk, class Record>
void WalkSpriteItem(Walk& walk, Record& record) {
  walk.Text(record.m_Name);
  walk.Text(record.m_File);
  const auto animations = walk.template Count<std::uint32_t>(record.m_Animations);
  walk.Flag(record.m_Interactive);
  walk.I32(record.m_Behaviour);
  walk.Each(animations, record.m_Animations,
            [&](auto& animation) { WalkSpriteAnimation(walk, animation); });
  walk.Text(record.m_InitialAnimation);
}

// Where a list's records read from the file go: a record made in `m_Element` (whose type the
// list's reader states), then filed in the list. A list of plain values takes each at its end;
// a list that files its records otherwise has a specialisation of its own.
template <class List>
struct ReadInto {
  typename List::value_type m_Element{};
  void File(List& list) { list.insert(list.end(), std::move(m_Element)); }
};

// The loaders' walker: each field read from the level file's reader as the reader reads values (a
// value the file does not hold whole leaves the field as it was, and nothing after it is read).
class CLevelFieldReader {
 public:
  explicit CLevelFieldReader(CLevelFileReader& reader) : m_Reader(reader) {}

  void Text(std::string& text) { m_Reader.ReadString(text); }
  void I32(std::int32_t& value) { m_Reader.ReadI32(value); }
  void F32(float& value) { m_Reader.ReadF32(value); }
  void Flag(bool& flag) { m_Reader.ReadFlag(flag); }
  std::uint8_t Byte(std::uint8_t& value) {
    m_Reader.ReadU8(value);
    return value;
  }
  // A missing count is 0; a negative one reads no record.
  template <class N, class List>
  std::int64_t Count(const List&) {
    if constexpr (std::is_signed_v<N>) {
      std::int32_t count = 0;
      m_Reader.ReadI32(count);
      return count;
    } else {
      std::uint32_t count = 0;
      m_Reader.ReadU32(count);
      return count;
    }
  }
  // Counts beyond the bytes: the records stop where the file ends, so no count reserves anything.
  template <class List, class Walk>
  void Each(std::int64_t count, List& list, Walk walk) {
    for (; count > 0 && m_Reader.More(); --count) {
      ReadInto<List> into;
      walk(into.m_Element);
      into.File(list);
    }
  }
  // A block whose object reads itself (`Load`, as the sound events do) is read by that call,
  // which walks the same description.
  template <class Nested, class Walk>
  void Block(Nested*& block, Walk walk) {
    block = new Nested();
    if constexpr (requires { block->Load(m_Reader); })
      block->Load(m_Reader);
    else
      walk(*block);
  }

 private:
  CLevelFileReader& m_Reader;
};
