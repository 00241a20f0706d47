#include "framework/input_recorder.h"

#include <algorithm>
#include <bitset>
#include <cstdio>

#include "framework/input.h"
#include "framework/log.h"
#include "platform/files/data_path.h"
#include "platform/files/partial_file.h"
#include "platform/system/byte_order.h"
#include "platform/system/monotonic_clock.h"

namespace {

CDataFileAccess& Access() {
  static CDataFileAccess access;
  return access;
}

std::function<std::uint32_t()>& Clock() {
  static std::function<std::uint32_t()> clock;
  return clock;
}

std::uint32_t Now() { return Clock() ? Clock()() : platform::TimeGetTime(); }

// A replayed position moves inside the replay area.
std::int32_t MoveWithin(std::int32_t position, std::int32_t movement, std::int32_t size) {
  const std::int64_t moved = std::int64_t(position) + movement;
  return std::int32_t(std::clamp<std::int64_t>(moved, 0, size - 1));
}

// Sets the state of a key index's key; false for a code that is no key index.
bool SetKey(std::uint8_t index, std::int32_t pressed) {
  if (index >= kKeyIndexCount) return false;
  KeyState[KeyIndexTable[index] & 0xff] = pressed != 0 ? 1 : 0;
  return true;
}

}  // namespace

void InputEvent::Store(std::uint8_t* bytes) const {
  bytes[0] = m_Type;
  bytes[1] = m_Code;
  bytes[2] = bytes[3] = 0;
  WriteLe32(bytes + 4, std::uint32_t(m_X));
  WriteLe32(bytes + 8, std::uint32_t(m_Y));
  WriteLe32(bytes + 12, m_Time);
}

InputEvent InputEvent::Load(const std::uint8_t* bytes) {
  InputEvent event;
  event.m_Type = bytes[0];
  event.m_Code = bytes[1];
  event.m_X = std::int32_t(ReadLe32(bytes + 4));
  event.m_Y = std::int32_t(ReadLe32(bytes + 8));
  event.m_Time = ReadLe32(bytes + 12);
  return event;
}

void SetDataFileAccess(CDataFileAccess access) { Access() = std::move(access); }

void SetRecorderClock(std::function<std::uint32_t()> clock) { Clock() = std::move(clock); }

std::uint32_t CInputRecorder::Elapsed() const { return Now() - m_StartTime; }

void CInputRecorder::Append(InputEvent event) {
  event.m_Time = Elapsed();
  m_Events.push_back(event);
}

void CInputRecorder::TakeSnapshot() {
  for (std::int32_t index = 0; index < kKeyIndexCount; ++index) {
    m_KeySnapshot[index] = IsKeyDown(index) ? 1 : 0;
  }
  m_ReplayX = m_DelayedX = MousePosition.x;
  m_ReplayY = m_DelayedY = MousePosition.y;
  m_LastButtons = MouseButtons;
}

void CInputRecorder::StartRecording(bool recordMouse) {
  if (m_Recording) return;
  TakeSnapshot();
  m_RecordMouse = recordMouse;
  m_Events.clear();
  m_StartTime = Now();
  m_Recording = true;
  m_Playing = false;
}

void CInputRecorder::PlaySequence(const char* name) {
  if (m_Playing) return;
  m_Recording = false;
  m_ReplayIndex = 0;
  m_ReplayX = MousePosition.x;
  m_ReplayY = MousePosition.y;
  m_ReplayButtons = MouseButtons;
  if (name == nullptr) return;
  const CDataFileAccess& access = Access();
  std::uint32_t handle = 0;
  if (!access.open || !access.read || !access.open(handle, name, "rb")) return;
  m_Events.clear();
  std::uint8_t record[InputEvent::kSize];
  // Up to and including the closing record, or up to the end of the file when it has none.
  while (access.read(handle, record, InputEvent::kSize) == InputEvent::kSize) {
    m_Events.push_back(InputEvent::Load(record));
    if (m_Events.back().m_Type == InputEvent::kEnd) break;
  }
  if (access.close) access.close(handle);
  m_StartTime = Now();
  m_Playing = true;
}

void CInputRecorder::StartDelay(bool recordMouse, std::uint32_t delay) {
  if (m_Recording && m_Playing) return;
  TakeSnapshot();
  m_RecordMouse = recordMouse;
  m_Events.clear();
  m_StartTime = Now();
  m_ReplayIndex = 0;
  m_Recording = true;
  m_Playing = true;
  m_Delay = delay;
}

void CInputRecorder::Update(std::int32_t) {
  if (m_Recording) {
    for (std::int32_t index = 0; index < kKeyIndexCount; ++index) {
      const std::uint8_t down = IsKeyDown(index) ? 1 : 0;
      if (down == m_KeySnapshot[index]) continue;
      m_KeySnapshot[index] = down;
      InputEvent event;
      event.m_Type = InputEvent::kKey;
      event.m_Code = std::uint8_t(index);
      event.m_X = down;
      Append(event);
    }
    const bool moved = MouseDelta.x != 0 || MouseDelta.y != 0;
    const bool due = (m_RecordMouse && moved) || MouseButtons != m_LastButtons;
    m_LastButtons = MouseButtons;
    if (due) {
      InputEvent event;
      event.m_Type = InputEvent::kMouse;
      event.m_Code = std::uint8_t(MouseButtons);
      event.m_X = MouseDelta.x;
      event.m_Y = MouseDelta.y;
      Append(event);
    }
  }

  if (m_Playing && !m_Recording) {
    // A key or button changes at most once a frame: on a slow frame a press and its release
    // both fall due, and the input step, which sees states, would miss the press. A second
    // change waits, with the records after it, for the next frame.
    std::bitset<256> changedKeys;  // by the state each key index sets
    std::uint32_t changedButtons = 0;
    while (m_Playing) {
      if (m_ReplayIndex >= m_Events.size()) {
        m_Playing = false;  // a sequence without its closing record ends with its events
        break;
      }
      const InputEvent& event = m_Events[m_ReplayIndex];
      if (Elapsed() < event.m_Time) break;
      if (event.m_Type == InputEvent::kKey && event.m_Code < kKeyIndexCount) {
        const std::size_t key = KeyIndexTable[event.m_Code] & 0xff;
        const bool changes = (KeyState[key] != 0) != (event.m_X != 0);
        if (changes && changedKeys[key]) break;
        if (changes) changedKeys[key] = true;
      } else if (event.m_Type == InputEvent::kMouse) {
        const std::uint32_t changes = event.m_Code ^ m_ReplayButtons;
        if ((changes & changedButtons) != 0) break;
        changedButtons |= changes;
      }
      switch (event.m_Type) {
        case InputEvent::kEnd:
          m_Playing = false;
          break;
        case InputEvent::kKey:
          SetKey(event.m_Code, event.m_X);
          break;
        case InputEvent::kMouse:
          m_ReplayButtons = event.m_Code;
          SetMouseButtons(m_ReplayButtons);
          m_ReplayX = MoveWithin(m_ReplayX, event.m_X, kReplayWidth);
          m_ReplayY = MoveWithin(m_ReplayY, event.m_Y, kReplayHeight);
          MousePosition = {m_ReplayX, m_ReplayY};
          MouseDelta = {event.m_X, event.m_Y};
          break;
        default:
          break;  // an unknown record is passed over
      }
      ++m_ReplayIndex;
    }
  }

  if (m_Playing && m_Recording) {
    MousePosition = {m_DelayedX, m_DelayedY};
    MouseDelta = {};
    while (!m_Events.empty() &&
           std::uint64_t(Elapsed()) >= std::uint64_t(m_Events.front().m_Time) + m_Delay) {
      const InputEvent event = m_Events.front();
      m_Events.pop_front();
      if (event.m_Type == InputEvent::kKey) {
        // The snapshot follows, so that the replayed change is not recorded again.
        if (SetKey(event.m_Code, event.m_X)) m_KeySnapshot[event.m_Code] = event.m_X != 0;
      } else if (event.m_Type == InputEvent::kMouse) {
        SetMouseButtons(event.m_Code);
        m_DelayedX = MoveWithin(m_DelayedX, event.m_X, kReplayWidth);
        m_DelayedY = MoveWithin(m_DelayedY, event.m_Y, kReplayHeight);
        MousePosition = {m_DelayedX, m_DelayedY};
        MouseDelta = {event.m_X, event.m_Y};
      }
    }
  }
}

void CInputRecorder::Stop() {
  m_Recording = false;
  m_Playing = false;
}

void CInputRecorder::StopAndSave(const char* name) {
  if (m_Recording) {
    m_Events.push_back(InputEvent{});
    if (name != nullptr) {
      // Written whole beside its place: a replay cut short would play another sequence.
      const std::filesystem::path target = platform::ResolveDataPath(name);
      // A recorder killed before its file was in place left it; nothing reads one.
      platform::RemoveLeftoversOf(target, platform::kPartialSuffix);
      platform::PartialFile file;
      if (!file.Create(target, platform::kPartialSuffix)) {
        WriteLog("Erreur( CInputRecorder \\ StopAndSave ) : creation de %s impossible !\n",
                 target.c_str());
        return;
      }
      bool written = true;
      std::uint8_t record[InputEvent::kSize];
      for (const InputEvent& event : m_Events) {
        event.Store(record);
        written = written && std::fwrite(record, 1, sizeof(record), file.File()) == sizeof record;
        if (event.m_Type == InputEvent::kEnd) break;
      }
      if (!written || !file.Commit()) {
        WriteLog("Erreur( CInputRecorder \\ StopAndSave ) : ecriture de %s impossible !\n",
                 target.c_str());
      }
    }
    m_Recording = false;
  }
  if (m_Playing) m_Playing = false;
}
