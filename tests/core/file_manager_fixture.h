#pragma once
// A game folder built at test time: loose files, archives and an install description under a
// scratch root, with an engine installed for the development flag and the game version where a
// test needs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/file_manager.h"
#include "support/engine_folder.h"
#include "support/temp_dir.h"
#include "tools/bigfile_writer.h"

namespace filetest {

// Data paths are written with '\' as the game writes them.
inline std::string Slashed(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

struct ArchiveFile {
  std::string path;  // inside the archive
  std::string data;
  bool compressed = false;
};

class GameFolderTest : public testing::Test {
 protected:
  void TearDown() override {
    m_Files.Reset();
    m_Engine.reset();
  }

  // Installs an engine with the given development flag and prepares the manager.
  void Prepare(bool devMode) {
    m_Engine.reset();  // the engine installs itself only over none
    m_Engine.emplace(devMode);
    PrepareFiles();
  }
  // Prepares the manager as the core's start-up does: language FR, data set MED, data folder
  // "datas", the root.
  void PrepareFiles() {
    m_Files.SetLanguageIndex(0);
    m_Files.SetDataSetIndex(CFileManager::kDataSetMed);
    m_Files.SetDataFolder("datas");
    m_Files.SetRoot(Root().c_str());
  }

  std::string Root() const { return (m_Dir / "game").string(); }

  // `relative` is under the root, written with '\'.
  std::filesystem::path Write(const std::string& relative, const std::string& contents) const {
    return m_Dir.Write("game/" + Slashed(relative), contents);
  }

  std::filesystem::path WriteArchiveAt(const std::filesystem::path& file,
                                       const std::vector<ArchiveFile>& entries) const {
    CBigFileWriter writer;
    for (const ArchiveFile& entry : entries) {
      EXPECT_TRUE(writer.AddFile(entry.path, entry.data, entry.compressed)) << entry.path;
    }
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(writer.WriteTo(file));
    return file;
  }
  std::filesystem::path WriteArchive(const std::string& relative,
                                     const std::vector<ArchiveFile>& entries) const {
    return WriteArchiveAt(m_Dir.path() / "game" / Slashed(relative), entries);
  }

  // An archive of the first disc, registered with `files` (prepared as Prepare does), holding
  // `name` (written with '\\') compressed from `data` but listed at `listed` bytes. The entry's
  // own stream carries a megabyte of trailing bytes past the codec's end, so that the listing
  // stays within what the stream could decode to, and another entry follows it.
  void InstallListedEntry(CFileManager& files, const std::string& name, const std::string& data,
                          std::int32_t listed) {
    CBigFileWriter writer;
    ASSERT_TRUE(
        writer.AddStoredEntry(name, LzssCompress(data) + std::string(1 << 20, 'p'), true, listed));
    ASSERT_TRUE(writer.AddFile("ZZ\\NEXT.BIN", std::string(64, 'n'), false));
    const std::string bytes = writer.Build();
    Write("cd1\\cmn_cmn.bf", bytes);
    files.SetLanguageIndex(0);
    files.SetDataSetIndex(CFileManager::kDataSetMed);
    files.SetDataFolder("datas");
    files.SetRoot(Root().c_str());
    ASSERT_TRUE(files.AddBigFile("cmn_cmn.bf", 0, 1));
    ASSERT_TRUE(files.AddFile(name.c_str(), 0, 1));
  }

  // The description in the common folder, where Init finds it last.
  void WriteInstall(const std::string& text) const { Write("CMN\\CMN\\INS\\Install.ins", text); }

  // The whole file through a handle, or "<missing>".
  std::string ReadAll(const char* name) {
    std::uint32_t handle = 0;
    if (!m_Files.Open(handle, name, "rb")) return "<missing>";
    std::string data(static_cast<std::size_t>(m_Files.GetSize(handle)), '\0');
    data.resize(m_Files.Read(handle, data.data(), static_cast<std::uint32_t>(data.size())));
    m_Files.Close(handle);
    return data;
  }

  testsupport::TempDir m_Dir;
  std::optional<testsupport::CFolderEngine> m_Engine;
  CFileManager m_Files;
};

}  // namespace filetest
