#pragma once
// An input of the movie targets opened in a player: the movie in memory, in a block of exactly
// its length so that a read past it is caught; or, in the archive form, the archive's entry
// through the player's archive source.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/bigfile/bigfile.h"
#include "fuzz/support/game_folder.h"
#include "media/hnm/hnm_player.h"

namespace fuzz {

class CMovieInput {
 public:
  // Before the input's bounded run: writes the archive form's archive.
  CMovieInput(const std::uint8_t* data, std::size_t size) : m_Entry(ReadInputEntry(data, size)) {
    if (m_Entry.archived) CGameFolder::Get().PutInput(kName, data, size);
  }
  const InputEntry& Entry() const { return m_Entry; }

  // Within the run, as a player opens its file; the player is closed before this goes.
  bool Open(CHnmPlayer& player, std::int32_t pixelFormat) {
    const char* name = kName;
    if (m_Entry.archived) {
      m_Archive = CGameFolder::Get().OpenArchive();
      if (!m_Archive || !player.SetSource(1, m_Archive.get(), 0)) return false;
    } else {
      m_Movie.assign(m_Entry.data, m_Entry.data + m_Entry.size);
      if (!player.SetSource(2, nullptr, m_Movie.size())) return false;
      name = reinterpret_cast<const char*>(m_Movie.data());
    }
    return player.Open(name, pixelFormat) == kHnmOk;
  }

 private:
  static constexpr char kName[] = "MOVIES\\Test.hnm";

  InputEntry m_Entry;
  std::vector<std::uint8_t> m_Movie;
  std::unique_ptr<CBigFile> m_Archive;
};

}  // namespace fuzz
