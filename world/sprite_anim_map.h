#pragma once
// How the sprites of one character find each other and hand animations over. The sprite files
// of a character share a two-character prefix and differ by a letter (the fourth character of
// the base name), so "ABxC_body.spw" and "ABxD_head.spw" are the sprites C and D of character
// AB. A looping animation may start, at random, an animation of a sibling (or of itself); the
// process-wide animation map remembers where it came from, so that the animation left is taken
// up again when the other one ends. The decor keeps each sprite's animation state across its
// scenes in a table by sprite key.
#include <cstdint>
#include <map>
#include <string>

class CSpwItem;
struct SpwTransition;

struct SpriteKey {
  std::string m_Prefix;  // the first two characters of the base name
  std::string m_Letter;  // its fourth character; empty when it has none

  std::string Text() const { return m_Prefix + m_Letter; }
};

// The key of a sprite file path (folders with either slash, any extension). A base name shorter
// than four characters gives the characters it has.
SpriteKey SpriteKeyOf(const std::string& spriteFile);

// One sprite's animation state saved in its decor.
struct SpwStateRecord {
  std::string m_Animation;
  std::int32_t m_Frame = 0;  // frame minus the first frame of the part
  std::int32_t m_Loop = 0;   // loop rounds done
  std::int32_t m_Mode = 0;  // the part's number (SpwPart)
  bool m_Visible = true;
};

using SpriteStateTable = std::map<std::string, SpwStateRecord>;

class CSpriteAnimMap {
 public:
  struct Entry {
    SpwTransition* m_Transition = nullptr;  // in a level's loaded record, not owned
    std::string m_Source;                   // the animation it came from
  };

  // False while the item's current animation was started by a transition of that same
  // animation (the sprite is frozen).
  static bool IsItemActive(const CSpwItem& item);
  // At the end of a round of an endless loop: a due transition that passes its roll starts its
  // target on the first sprite of the scene with the target's letter and animation.
  static bool ChooseTransition(CSpwItem& item, std::int32_t now);
  // When an animation ends: the animation a transition left is played again.
  static bool ReturnFromTransition(CSpwItem& item, std::int32_t now);
  static void Clear();
  // Drops every entry whose transition is one of the list's, before the list is freed.
  template <class List>
  static void Forget(const List& transitions) {
    for (auto it = Entries().begin(); it != Entries().end();) {
      bool inside = false;
      for (const auto& transition : transitions)
        inside = inside || it->second.m_Transition == &transition;
      it = inside ? Entries().erase(it) : std::next(it);
    }
  }
  static std::map<std::string, Entry>& Entries();
};

// Empties the animation map; the game does it when it starts again.
void ClearSpriteAnimMap();
