#pragma once
// A decor's frame database (".db" file) in memory: seven tables of named records, of which the
// decor reads frames and cameras and a sprite item an animation; the rest is kept as read so the
// file can be walked to its end. The reader (frame_database.cpp) refuses any file it cannot read
// whole; a decor's file is opened through the renderer's file opener.
#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "framework/exceptions.h"
#include "render3d/frame_records.h"

class C3DRenderer;

// The highest file version the reader accepts.
inline constexpr std::uint32_t kFrameDbMaxVersion = 11;

// What bounds a file's memory is what its bytes can hold: every count and size is checked against
// the bytes left before anything is made for it, so each entry of a table stands on at least the
// bytes of the smallest one, and a load holds at most kFrameDbMemoryPerFileByte bytes for each
// byte of its file, beyond the reader's buffers. An honest file never meets a bound: every table
// of a file whose records are all there loads whole.
//
// A table's entry in memory: its key, its record and its map node (a colour and three links).
template <class Record>
inline constexpr std::uint64_t kFrameDbEntryMemory =
    sizeof(typename FrameDbTable<Record>::value_type) + 4 * sizeof(void*);
// The fewest bytes of a file that hold a text: its count, of no bytes.
inline constexpr std::uint64_t kFrameDbTextMin = 4;
// The fewest bytes that hold a table's value: a text of no bytes for the texts, a record's version
// alone for the versioned records (version 0 reads nothing more), two texts and the fixed fields
// for cameras and placements.
template <class Record>
inline constexpr std::uint64_t kFrameDbValueMin = 4;
template <>
inline constexpr std::uint64_t kFrameDbValueMin<FrameDbCamera> = 2 * kFrameDbTextMin + 44;
template <>
inline constexpr std::uint64_t kFrameDbValueMin<FrameDbPlacement> = 2 * kFrameDbTextMin + 64;
// A table's entry over the fewest bytes that make one (a key of no bytes and the smallest value):
// the memory a table of the smallest records under keys of their own holds per byte. Mesh 95,
// frame 41, name set 40, animation 41, text 12, camera 4, placement 3 on a 64-bit host.
template <class Record>
inline constexpr std::uint64_t kFrameDbEntryMemoryPerByte =
    (kFrameDbEntryMemory<Record> + kFrameDbTextMin + kFrameDbValueMin<Record> - 1) /
    (kFrameDbTextMin + kFrameDbValueMin<Record>);
// The most any byte of a file costs: the costliest table's entries; what a record holds beyond
// its entry costs less (a list of texts, the costliest, a string for each 4-byte text; arrays and
// keys their own bytes).
inline constexpr std::uint64_t kFrameDbMemoryPerFileByte = std::max(
    {kFrameDbEntryMemoryPerByte<std::string>, kFrameDbEntryMemoryPerByte<FrameDbMesh>,
     kFrameDbEntryMemoryPerByte<FrameDbFrame>, kFrameDbEntryMemoryPerByte<FrameDbNameSet>,
     kFrameDbEntryMemoryPerByte<FrameDbAnimation>, kFrameDbEntryMemoryPerByte<FrameDbCamera>,
     kFrameDbEntryMemoryPerByte<FrameDbPlacement>, sizeof(std::string) / kFrameDbTextMin});

// What Load throws for a file it refuses: the engine's exception with the reader's message, and
// why, naming the part of the file (its header, a table) that its bytes cannot hold.
class CFrameDbRefused : public Morwen::CException {
 public:
  explicit CFrameDbRefused(std::string why);
  const std::string& Why() const { return m_Why; }

 private:
  std::string m_Why;
};

struct CFrameDatabase {
  // Empties the tables and reads one file from the stream's position, leaving the stream after its
  // body; no byte after the body is read (they are not its own). Throws CFrameDbRefused ("Load,
  // invalid .db file") for a version above 11, a file that ends early or a count or size that
  // the rest of the file cannot hold; the tables are then empty and Version is what was read.
  // Nothing else is refused: a load that returns holds every table whole.
  void Load(std::istream& stream);

  std::uint32_t Version = 0;
  FrameDbTable<std::string> Texts;
  FrameDbTable<FrameDbMesh> Meshes;
  FrameDbTable<FrameDbFrame> Frames;
  FrameDbTable<FrameDbNameSet> NameSets;
  FrameDbTable<FrameDbAnimation> Animations;
  FrameDbTable<FrameDbCamera> Cameras;
  FrameDbTable<FrameDbPlacement> Placements;
};

// Reads "db\" + name + ".db", opened through the renderer's file opener, into the database; false,
// the database untouched, when the file cannot be opened. A file that is not a valid database
// is said in one log line naming the file and the part refused, and throws from
// CFrameDatabase::Load. With `body`, the file is read whole first and `body` holds the bytes
// the reader took (the file's body, none after it): what tells one database read under two names.
bool LoadFrameDatabase(const C3DRenderer& renderer, const std::string& name,
                       CFrameDatabase& database, std::string* body = nullptr);
