#pragma once
// A decor's frame database (".db" file) in memory: seven tables of named records, of which the
// decor reads frames and cameras and a sprite item an animation; the rest is kept as read so the
// file can be walked to its end. The reader (frame_database.cpp) refuses any file it cannot read
// whole; a decor's file is opened through the renderer's file opener.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "render3d/frame_records.h"

class C3DRenderer;

// The highest file version the reader accepts.
inline constexpr std::uint32_t kFrameDbMaxVersion = 11;

struct CFrameDatabase {
  // Empties the tables and reads one file from the stream's position, leaving the stream after its
  // body; no byte after the body is read (they are not its own). Throws Morwen::CException
  // "Load, invalid .db file" for a version above 11, a file that ends early or a count that
  // cannot fit in the rest of the file; the tables are then empty and Version is what was read.
  // A table whose entries would hold more memory than the stream's bytes back (CountFitsInMemory,
  // each byte backing one table) is read past and stays empty, and the load goes on.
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
// throws from CFrameDatabase::Load.
bool LoadFrameDatabase(const C3DRenderer& renderer, const std::string& name,
                       CFrameDatabase& database);
