#pragma once
// Records the changes of the key and mouse state (input.h) as a timed list of events and plays
// such a list back into the state: as an input sequence file saved and replayed in development,
// and delayed, so that the panorama's view and cursor lag behind the mouse. Times come from the
// millisecond timer, not from the scheduler.
#include <cstdint>
#include <deque>
#include <functional>

// One event; 16 bytes little-endian, the same in a sequence file, which ends with a record of
// type 0 (all other fields 0).
struct InputEvent {
  enum Type : std::uint8_t { kEnd = 0, kKey = 1, kMouse = 2 };

  std::uint8_t m_Type = kEnd;
  std::uint8_t m_Code = 0;       // key: the key index; mouse: the buttons (as MouseButtons)
  std::uint16_t m_Reserved = 0;  // written as 0, ignored when read
  std::int32_t m_X = 0;          // key: 1 pressed, 0 released; mouse: x movement
  std::int32_t m_Y = 0;          // key: 0; mouse: y movement
  std::uint32_t m_Time = 0;      // milliseconds since the start of the recording

  static constexpr std::size_t kSize = 16;
  void Store(std::uint8_t* bytes) const;
  static InputEvent Load(const std::uint8_t* bytes);

  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// How the recorder reads a sequence file: through the program's data files (the engine hands its
// file manager's Open, Read and Close over). Without it nothing can be replayed.
struct CDataFileAccess {
  std::function<bool(std::uint32_t& handle, const char* name, const char* mode)> open;
  std::function<std::uint32_t(std::uint32_t handle, void* buffer, std::uint32_t count)> read;
  std::function<void(std::uint32_t handle)> close;

  // The access of any file manager that has Open, Read and Close.
  template <class Files>
  static CDataFileAccess Of(Files& files) {
    return {[&files](std::uint32_t& handle, const char* name, const char* mode) {
              return files.Open(handle, name, mode);
            },
            [&files](std::uint32_t handle, void* buffer, std::uint32_t count) {
              return std::uint32_t(files.Read(handle, buffer, count));
            },
            [&files](std::uint32_t handle) { files.Close(handle); }};
  }
};
void SetDataFileAccess(CDataFileAccess access);

// The millisecond timer of every recorder; an empty function restores the system's (tests).
void SetRecorderClock(std::function<std::uint32_t()> clock);

class CInputRecorder {
 public:
  // The replay area of mouse positions, whatever the display size.
  static constexpr std::int32_t kReplayWidth = 800;
  static constexpr std::int32_t kReplayHeight = 600;

  CInputRecorder() = default;

  // Starts recording (mouse movement too when recordMouse); ends a replay. Nothing while
  // recording.
  void StartRecording(bool recordMouse);
  // Replays a sequence file read through the data files. Nothing while playing; a file that
  // cannot be opened leaves the recorder idle. A file without its closing record replays what it
  // holds.
  void PlaySequence(const char* name);
  // Records and replays the input `delay` milliseconds late. Nothing while a delay runs.
  void StartDelay(bool recordMouse, std::uint32_t delay);
  // The per-frame step: records the changes, then applies the events that are due.
  void Update(std::int32_t frameTime);
  // Recording and replay off; nothing is written.
  void Stop();
  // While recording: appends the closing record and, with a name, writes the events to that file
  // on disk (not through the data files), whole or not at all; a file that cannot be made leaves
  // the recording on. Either failure is said in the log. A replay is stopped either way.
  void StopAndSave(const char* name);

  bool IsPlaying() const { return m_Playing; }
  bool IsRecording() const { return m_Recording; }
  const std::deque<InputEvent>& Events() const { return m_Events; }

 private:
  void TakeSnapshot();
  std::uint32_t Elapsed() const;
  void Append(InputEvent event);

  bool m_Playing = false;
  bool m_Recording = false;
  bool m_RecordMouse = false;
  std::uint8_t m_KeySnapshot[124] = {};
  std::uint32_t m_StartTime = 0;
  std::int32_t m_ReplayX = 0;
  std::int32_t m_ReplayY = 0;
  std::int32_t m_DelayedX = 0;
  std::int32_t m_DelayedY = 0;
  std::uint32_t m_LastButtons = 0;
  std::uint32_t m_ReplayButtons = 0;  // the buttons the replay last set, to count its changes
  std::size_t m_ReplayIndex = 0;
  std::uint32_t m_Delay = 0;
  std::deque<InputEvent> m_Events;
};
