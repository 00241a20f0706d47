#pragma once
// A game folder for readers that take a data name: a scratch root made once a process, a core
// installed over its config.ini (installed mode, as a player's game runs), and a file manager
// prepared as the core's start-up prepares it, as is the core's own for the readers that go
// through the core. Each input is written as a loose file of the common folder under the name
// the reader asks for.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/core.h"
#include "core/file_manager.h"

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
    CCore::GetInstance()->m_FileManager.AddFile(name.c_str(), CFileManager::kLooseLocation, 0);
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
    std::atexit([] { std::filesystem::remove_all(Get().m_Root); });
    std::filesystem::create_directories(m_Root / "game");
    std::ofstream(m_Root / "config.ini") << "[OPTION]\r\nDEVMODE=0\r\n";
    CCore::SetInstance(new CCore(m_Root / "config.ini"));
    Prepare(m_Files);
    Prepare(CCore::GetInstance()->m_FileManager);
  }

  std::filesystem::path m_Root;
  CFileManager m_Files;
};

}  // namespace fuzz
