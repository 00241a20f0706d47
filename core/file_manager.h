#pragma once
// The program's file system. Every data file is opened by a name relative to the data root
// ("SCP\GLOBAL.SCP") and found either as a loose file in one of four language and data-set
// folders, or as an entry of a BigFile archive; callers then read it through an integer handle.
// In installed mode the install description "INS\Install.ins" says where each file lives; in
// development mode every file is looked up as a loose file.
//
// Loose-file folders, in search order (R the root or a disc's data path, L the language folder,
// S the set folder): R LOC\L S, R LOC\L CMN\, R CMN\S, R CMN\CMN\.
// Archives of a disc, in search order (P the language's prefix, s the set word):
// P_s.bf, P_cmn.bf, cmn_s.bf, cmn_cmn.bf; installed ones under R cdN\, the others on the disc.
// The patch archive is R LOC\L patch.bf.
//
// Every path goes through the platform's data-path service, so '\' and any case work on disk,
// and a name stays inside the folder it is looked for in: one that climbs out of it by ".."
// ("..\..\etc\hostname") names no file, wherever it comes from (a caller, a script, the install
// description's file and archive names).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CBigFile;

class CFileManager {
 public:
  // Locations of a data file in the install description: discs 0 to 2, the patch archive, or a
  // loose file under the root.
  static constexpr std::uint8_t kPatchLocation = 254;
  static constexpr std::uint8_t kLooseLocation = 255;
  // The longest file name an install description line may give: the path buffers the data was
  // made for.
  static constexpr std::size_t kMaxName = 259;
  static constexpr int kDiscCount = 3;
  static constexpr int kLanguageCount = 9;  // FR UK US RU JP GE IT SP HU
  static constexpr std::int32_t kDataSetMed = 2;

  struct FileEntry {
    std::uint8_t m_InArchive = 0;
    std::vector<std::uint8_t> m_Locations;  // in the order the description gave them
    bool operator==(const FileEntry&) const = default;
  };
  struct ArchiveEntry {
    std::uint8_t m_Installed = 0;
    std::shared_ptr<CBigFile> m_Archive;  // opened on first use
  };

  CFileManager();
  virtual ~CFileManager();
  CFileManager(const CFileManager&) = delete;
  CFileManager& operator=(const CFileManager&) = delete;

  // Both get a backslash appended when they lack one; null changes nothing.
  void SetRoot(const char* root);
  void SetDataFolder(const char* folder);
  const std::string& GetRoot() const { return m_Root; }
  const std::string& GetDataFolder() const { return m_DataFolder; }

  // 0 CMN, 1 LOW, 2 MED, 3 HIG; any other index counts as CMN.
  void SetDataSetIndex(std::int32_t index) { m_DataSet = index; }
  std::int32_t GetDataSetIndex() const { return m_DataSet; }
  // 0 FR, 1 UK, 2 US, 3 RU, 4 JP, 5 GE, 6 IT, 7 SP, 8 HU; any other index counts as FR.
  void SetLanguageIndex(std::int32_t index) { m_Language = index; }
  std::int32_t GetLanguageIndex() const { return m_Language; }
  const char* GetSetFolder() const;
  const char* GetLanguageFolder() const;

  // Where disc 1 to 3 is mounted: its data files are under `folder` + the data folder. An empty
  // folder forgets the disc; a disc recorded on the same folder loses its record first.
  // Answers the disc number, 0 for a disc outside 1 to 3.
  int SetDiscDrive(int disc, std::string_view folder);

  // Takes the installed engine's development flag; in development mode nothing is read. Otherwise
  // reads the install description `name` (a loose file in the four folders under the root,
  // read as install_description.h says), handing its game version to the engine. False when it
  // cannot be read, when a statement is refused (an archive on a disc above 2, a file at an
  // unknown location), or when a description was already read. Nothing is logged here: what the
  // reading lost or refused is kept, one line each naming the description and the line, for the
  // caller to say (DescriptionProblems).
  bool Init(const char* name);
  bool AddBigFile(const char* name, std::uint8_t disc, std::uint8_t installed);
  bool AddFile(const char* name, std::uint8_t location, std::uint8_t inArchive);
  // Why AddBigFile refuses a disc (one above 2), or AddFile a location (one neither a disc, the
  // patch archive nor loose); null for one it takes.
  static const char* DiscRefusal(std::uint8_t disc);
  static const char* LocationRefusal(std::uint8_t location);
  // What the last reading of the install description lost or refused, one line each.
  std::vector<std::string> DescriptionProblems() const;
  // What the statements registered: the data files, and each disc's archives with their
  // installed flag.
  struct Registration {
    std::map<std::string, FileEntry> files;
    std::array<std::map<std::string, std::uint8_t>, kDiscCount> archives;
    bool operator==(const Registration&) const = default;
  };
  Registration Registered() const;

  // Opens a data file. The handle number is taken even when the open fails (numbers count up
  // from 1 and are not reused until Reset). The mode is fopen's for loose files, which must be
  // regular files (a folder, a FIFO or a link of the name is passed over, never waited on); a
  // writing mode ("wb") writes a new file in the first candidate folder that exists, put in
  // place whole when the handle is closed. Archive entries are read as bytes whatever the mode.
  //
  // A handle that only reads (a loose file opened by "r" or "rb", any archive entry) reads in
  // reads of 64 KB into a buffer of its own, so that a small read, a seek within what was read
  // and the position cost no system call. A loose file's size is asked at each GetSize, and again
  // when a read reaches the size last asked or a seek counts from the end: bytes another program
  // appends later are read, a file cut after the open ends where it is cut, and bytes changed in
  // place are read as they stand when their part of the file is read (what the buffer holds keeps
  // what was read). The game's own writers put a new file in place whole, so a handle open on the
  // old one reads the old one to its end.
  bool Open(std::uint32_t& handle, const char* name, const char* mode);
  // Bytes delivered; 0 for an unknown handle, a null buffer or a count of 0. A read that
  // delivers fewer bytes than asked sets the end (IsEof) until the next seek.
  std::uint32_t Read(std::uint32_t handle, void* buffer, std::uint32_t count);
  // Bytes written to a loose file; 0 for a handle that only reads, a null buffer or a count of 0;
  // -1 for an unknown handle.
  std::int32_t Write(std::uint32_t handle, const void* buffer, std::uint32_t count);
  // Origin 0 start, 1 current, 2 end. For an archive entry origin 2 counts the offset back from
  // the end (size - offset) and any other origin stands at the start, as the archive does; for a
  // loose file the offset is added to the end and another origin fails, as fseek does.
  bool Seek(std::uint32_t handle, std::int32_t offset, int origin);
  std::int32_t Tell(std::uint32_t handle);     // -1 for an unknown handle
  std::int32_t GetSize(std::uint32_t handle);  // 0 for an unknown handle
  bool IsEof(std::uint32_t handle);            // also true for an unknown handle
  // The name the handle was opened by, for log lines; empty for an unknown handle.
  std::string NameOf(std::uint32_t handle);
  void Close(std::uint32_t handle);

  // The real path of a loose data file; false when it is not a loose file that exists (then
  // `path` holds the last path tried, if any). In installed mode a name written with '/' is not
  // found here.
  bool FindFile(std::string& path, const char* name);
  // The data file as a new input stream: a file stream for a loose file, a CBigFileStream for
  // an archive entry. Input is always added for loose files; without std::ios::binary a
  // compressed entry does not open. In installed mode a name written with '/' is not found.
  std::unique_ptr<std::istream> OpenStream(const char* name, std::ios::openmode mode);

  // Closes every handle and archive and forgets the description and the discs; the root and the
  // data folder stay.
  void Reset();

  // While one lives, a name that a reading open ("r", "rb") found as a loose file opens again
  // where it was found, without the folders' search: for a span in which no data file appears or
  // goes, a level's load, whose scenes may each name one script. A name no longer there is
  // searched for again. The outermost of nested ones keeps the names; Reset forgets them.
  class CFoundNames {
   public:
    explicit CFoundNames(CFileManager& files);
    ~CFoundNames();
    CFoundNames(const CFoundNames&) = delete;
    CFoundNames& operator=(const CFoundNames&) = delete;

   private:
    CFileManager& m_Files;
    bool m_Outermost;
  };

 private:
  struct HandleRecord;
  using RecordPtr = std::shared_ptr<HandleRecord>;
  using ArchiveTable = std::map<std::string, ArchiveEntry>;

  // Hands each place that may hold the installed data file `name` to `loose` (a real path) or
  // `entry` (an archive), in search order, until one answers true. `slashes` also matches a name
  // written with '/'.
  template <class LooseAttempt, class EntryAttempt>
  bool Locate(const char* name, bool slashes, LooseAttempt loose, EntryAttempt entry);
  // `loose` on `name` under `base` + each loose-file folder, in search order (ResolveDataName).
  template <class LooseAttempt>
  bool SearchFolders(const std::string& base, const char* name, LooseAttempt loose) const;
  bool AddBigFileLocked(const char* name, std::uint8_t disc, std::uint8_t installed);
  bool AddFileLocked(const char* name, std::uint8_t location, std::uint8_t inArchive);
  int SetIndex() const;       // 0 to 3
  int LanguageIndex() const;  // 0 to 8
  const FileEntry* FindEntry(const std::string& key) const;
  std::uint8_t ChooseLocation(const FileEntry& entry) const;
  // The disc's data path, or empty when no folder is recorded for it.
  std::string DiscPath(int disc) const;
  std::shared_ptr<CBigFile> PatchArchive();
  RecordPtr FindRecord(std::uint32_t handle) const;
  std::uint32_t TakeHandle();

  // The two locks below, kept out of this header so that its includers do not take <mutex>.
  struct Locks;

  std::unique_ptr<Locks> m_Locks;
  std::string m_Root;
  std::string m_DataFolder;
  // The description's tables, the archives and the discs: under the table lock, taken by every
  // open, so that a reader thread may open files too.
  std::map<std::string, FileEntry> m_Files;
  std::vector<std::string> m_DescriptionProblems;
  std::array<ArchiveTable, kDiscCount> m_Archives;
  std::shared_ptr<CBigFile> m_PatchArchive;
  std::array<std::string, kDiscCount> m_DiscFolders;
  bool m_DevMode = false;
  // While a CFoundNames lives: each name's real path, as a reading open found it.
  std::unique_ptr<std::map<std::string, std::string>> m_FoundNames;
  std::int32_t m_DataSet = kDataSetMed;
  std::int32_t m_Language = 0;

  // A reader thread (the sound refill) looks handles up while the main thread opens and closes
  // others, under the handle lock. Records are shared, so one closed under a running read is
  // freed after the read. The lock is held for a lookup alone, never across a read: a plain mutex
  // costs a small read far less than a shared one.
  std::map<std::uint32_t, RecordPtr> m_Handles;
  std::uint32_t m_NextHandle = 1;
};
