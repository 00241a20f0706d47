#pragma once
// A game folder for readers that take a data name: a scratch root made once a process and
// removed at its normal end, a core installed over its config.ini (installed mode, as a player's
// game runs), and a file manager prepared as the core's start-up prepares it, as is the core's
// own for the readers that go through the core. Each input is written under the name the reader
// asks for, as a loose file of the common folder or, in the archive form
// (fuzz/support/archive_input.h), as the one entry of an installed archive of disc 1 that the
// file managers' install tables list it in.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "core/bigfile/bigfile.h"
#include "core/file_manager.h"
#include "engine/core.h"
#include "fuzz/support/archive_input.h"
#include "tests/support/core_test_peer.h"
#include "tools/bigfile_writer.h"

namespace fuzz {

class CGameFolder {
 public:
  static CGameFolder& Get() {
    static CGameFolder folder;
    return folder;
  }

  CFileManager& Files() { return m_Files; }
  // Language FR, data set MED, data folder "datas", this root.
  void Prepare(CFileManager& files) const {
    files.SetLanguageIndex(0);
    files.SetDataSetIndex(CFileManager::kDataSetMed);
    files.SetDataFolder("datas");
    files.SetRoot((m_Root / "game").string().c_str());
  }
  std::filesystem::path Root() const { return m_Root; }

  // `name` is a data name with '\' ("MOVIES\Movie.srt").
  void Put(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::string relative = name;
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    const std::filesystem::path file = m_Root / "game/CMN/CMN" / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    m_Files.AddFile(name.c_str(), CFileManager::kLooseLocation, 0);
    CCore::GetInstance()->Files().AddFile(name.c_str(), CFileManager::kLooseLocation, 0);
  }
  // A reader's input under `name`, in the form it states; answers the entry's contents. Both
  // file managers forget the earlier inputs first, so that no name keeps an older place. Made
  // before the input's bounded run: the writer's work is not the reader's.
  InputEntry PutInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const InputEntry entry = ReadInputEntry(data, size);
    CFileManager& core = CCore::GetInstance()->Files();
    m_Files.Reset();
    core.Reset();
    if (!entry.archived) {
      Put(name, entry.data, entry.size);
      return entry;
    }
    const std::string_view contents(reinterpret_cast<const char*>(entry.data), entry.size);
    std::string stored(contents);
    if (entry.form == EntryForm::kCompressed) stored = LzssCompress(contents);
    if (entry.form == EntryForm::kStoredStream) stored = LzssStore(contents);
    CBigFileWriter writer;
    writer.AddStoredEntry(name, stored, entry.form != EntryForm::kPlain, entry.ListedSize());
    // Sorted after every input's folder, so its data comes after the entry's.
    if (entry.followed)
      writer.AddFile(kFollowingName, std::string(kFollowingEntrySize, 'f'), false);
    const std::string archive = writer.Build();
    std::filesystem::create_directories(ArchivePath().parent_path());
    std::ofstream(ArchivePath(), std::ios::binary | std::ios::trunc)
        .write(archive.data(), static_cast<std::streamsize>(archive.size()));
    for (CFileManager* files : {&m_Files, &core}) {
      files->AddBigFile(kArchiveName, 0, 1);
      files->AddFile(name.c_str(), 0, 1);
    }
    return entry;
  }
  // Where PutInput writes the archive form's archive.
  std::filesystem::path ArchivePath() const { return m_Root / "game/cd1" / kArchiveName; }
  // That archive opened on its own, for the readers that take an archive (the movie player's);
  // null when it does not open.
  std::unique_ptr<CBigFile> OpenArchive() const {
    auto archive = std::make_unique<CBigFile>(8);
    if (archive->Init(kBigFileLibraryVersion) != 1 ||
        archive->OpenArchive(ArchivePath().c_str(), 0) != 1) {
      return nullptr;
    }
    return archive;
  }

  // A file under the root, outside the data folders (saves, the install folder).
  void PutOutside(const std::filesystem::path& relative, const std::uint8_t* data,
                  std::size_t size) {
    const std::filesystem::path file = m_Root / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

 private:
  CGameFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzr-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    m_Root = pattern;
    std::filesystem::create_directories(m_Root / "game");
    std::ofstream(m_Root / "config.ini") << "[OPTION]\r\nDEVMODE=0\r\n";
    CCore::SetInstance(new CCore(m_Root / "config.ini"));
    Prepare(m_Files);
    Prepare(CCore::GetInstance()->Files());
  }

  // Run at the process's normal end, as the static is destroyed. (A handler registered with
  // atexit while the static is still being made runs after it is gone, and removed nothing.)
  ~CGameFolder() {
    std::error_code error;
    std::filesystem::remove_all(m_Root, error);
  }

  static constexpr char kArchiveName[] = "cmn_cmn.bf";
  static constexpr char kFollowingName[] = "ZZZ\\FOLLOWING.BIN";

  std::filesystem::path m_Root;
  CFileManager m_Files;
};

}  // namespace fuzz
