// Cue notifications and streams. A buffer's cues are checked by a 5 ms periodic timer (or a
// polling thread) under the notification lock, one cue a tick; a long stream is a looping buffer
// of blocks whose end cues refill the block just played from the source, with one more cue that
// counts the laps. Ending a buffer's cues from the main thread kills its timer first (which waits
// for a running tick) and only then takes the lock, so the main thread never waits for a tick
// while holding what the tick needs, and a tick never waits for itself.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "media/sound/sound_manager.h"
#include "platform/files/count_rule.h"
#include "platform/system/monotonic_clock.h"
#include "platform/system/timer.h"

namespace {

constexpr std::uint32_t kStreamBlocks = 32;
constexpr std::uint64_t kMaxStreamBufferBytes = kCeilingStreamBufferBytes;

std::uint32_t TraceId(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// The stream a stream cue belongs to: the user pointer of the cue being handled.
CSMStream* StreamOfCue(CSMBuffer* buffer) {
  return static_cast<CSMStream*>(buffer->cues[buffer->cueIndex].user);
}

}  // namespace

int CSoundManager::SetNotifications(CSMBuffer* buffer, std::int32_t count, const SoundCue* cues) {
  SetLastError(kSmOk);
  if (buffer == nullptr || buffer->size != kSizeCSMBuffer) {
    SetLastError(kSmInvalidArgument, 1);
    return 0;
  }
  if (cues == nullptr) {
    SetLastError(kSmInvalidArgument, 3);
    return 0;
  }
  if (count < 1) {
    SetLastError(kSmInvalidArgument, 2);
    return 0;
  }
  std::vector<SoundCue> sorted;
  try {
    sorted.assign(cues, cues + count);
  } catch (const std::bad_alloc&) {
    SetLastError(kSmFatal);
    return 0;
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const SoundCue& a, const SoundCue& b) { return a.position < b.position; });
  for (SoundCue& cue : sorted) {
    cue.argument = cue.position;
    if (!(cue.flags & kSmCuePercent) || cue.position < 1) continue;
    if (buffer->sound == nullptr) {
      SetLastError(kSmPercentNotification);
      return 0;
    }
    const SmBufferDesc& desc = buffer->sound->desc;
    const std::uint64_t at = std::uint64_t{cue.position} * desc.bytes / 100;
    const std::uint32_t align = desc.format.BlockAlign();
    cue.position = static_cast<std::uint32_t>(at > align ? at - align : 0);
    cue.flags &= ~kSmCueAbsolute;
  }

  // Cues set again replace the running ones, never run beside them; the buffer plays on.
  if (buffer->notifying) EndNotifications(buffer, false);
  if (!buffer->stopEvent) buffer->stopEvent = std::make_unique<platform::Event>();
  if (!buffer->threadEnded) {
    buffer->threadEnded = std::make_unique<platform::Event>(platform::Event::Reset::kManual);
  }
  buffer->stopEvent->Clear();
  buffer->threadEnded->Clear();
  {
    std::lock_guard lock(m_NotificationLock);
    buffer->cues = std::move(sorted);
    buffer->cueIndex = 0;
    buffer->notifying = true;
  }
  // A buffer whose cues nobody checks would never refill: no timer or thread is a failure.
  auto drop = [&] {
    std::lock_guard lock(m_NotificationLock);
    buffer->cues.clear();
    buffer->notifying = false;
    SetLastError(kSmNotifyPositionsFailed);
    return 0;
  };
  if (m_Flags & kSmNoPollingThread) {
    if (m_Flags & kSmTimerNotifications) {
      const std::uint32_t id =
          platform::TimeSetEvent(m_NotificationPeriod, [this, buffer] { CueTick(buffer); });
      if (id == 0) return drop();
      buffer->timerId = id;
    }
    return 1;
  }
  if (!buffer->pollThread) buffer->pollThread = std::make_unique<platform::Thread>();
  buffer->pollThread->Join();  // a poll that ended on its own
  const bool started = buffer->pollThread->Start([this, buffer]() -> std::uint32_t {
    for (;;) {
      {
        std::lock_guard lock(m_NotificationLock);
        if (!buffer->notifying || buffer->cueIndex >= buffer->cues.size()) break;
      }
      if (buffer->stopEvent->IsSet()) break;
      CueTick(buffer);
      platform::SleepMilliseconds(m_NotificationPeriod);
    }
    buffer->threadEnded->Set();
    return 0;
  });
  if (!started) return drop();
  return 1;
}

void CSoundManager::CueTick(CSMBuffer* buffer) {
  std::lock_guard lock(m_NotificationLock);
  if (!buffer->buffer || !buffer->notifying || buffer->cueIndex >= buffer->cues.size()) return;
  std::uint32_t cursor = 0;
  buffer->buffer->GetCurrentPosition(&cursor, nullptr);
  const std::size_t index = buffer->cueIndex;
  const SoundCue& cue = buffer->cues[index];
  const SoundCue& previous = buffer->cues[index == 0 ? buffer->cues.size() - 1 : index - 1];
  const std::int64_t ahead = std::int64_t{cue.position} - cursor;
  const std::int64_t span = std::int64_t{cue.position} - previous.position;
  // Passed, or the cursor wrapped and now lies before the previous cue.
  if (!(ahead < 0 || (span > 0 && ahead > span))) return;
  if (cue.callback) {
    const CSMBuffer* outerBuffer = m_TickBuffer.exchange(buffer);
    const std::thread::id outerThread = m_TickThread.exchange(std::this_thread::get_id());
    cue.callback(this, buffer, cue.argument);
    m_TickBuffer = outerBuffer;
    m_TickThread = outerThread;
    if (!m_DoomedStreams.empty()) {
      // The callback destroyed its own stream: the buffer goes with it, now that nothing of
      // this tick runs on either.
      std::vector<CSMStream*> doomed;
      doomed.swap(m_DoomedStreams);
      for (CSMStream* stream : doomed) FreeStreamNow(stream);
      return;
    }
  }
  if (!buffer->notifying) return;  // the callback ended them
  if (++buffer->cueIndex < buffer->cues.size()) return;
  if ((buffer->flags & kSmPlayLoop) && !buffer->stopEvent->IsSet()) {
    buffer->cueIndex = 0;
    return;
  }
  if (m_Flags & kSmNoPollingThread) EndNotificationsLocked(buffer);
}

void CSoundManager::EndNotificationsLocked(CSMBuffer* buffer, bool stopPlaying) {
  // From inside the buffer's own tick the kill does not wait, which is what keeps it safe.
  if (const std::uint32_t id = buffer->timerId.exchange(0)) platform::TimeKillEvent(id);
  if (stopPlaying && buffer->buffer) buffer->buffer->Stop();
  buffer->cues.clear();
  buffer->cueIndex = 0;
  buffer->notifying = false;
  buffer->flags &= ~kSmBufferNotified;
}

int CSoundManager::StopNotifications(CSMBuffer* buffer) {
  SetLastError(kSmOk);
  if (buffer == nullptr) return 1;
  EndNotifications(buffer, true);
  return 1;
}

void CSoundManager::EndNotifications(CSMBuffer* buffer, bool stopPlaying) {
  if (buffer->stopEvent) buffer->stopEvent->Set();
  if (buffer->pollThread && !buffer->pollThread->IsCurrent()) buffer->pollThread->Join();
  if (const std::uint32_t id = buffer->timerId.exchange(0)) platform::TimeKillEvent(id);
  std::lock_guard lock(m_NotificationLock);
  EndNotificationsLocked(buffer, stopPlaying);
}

void CSoundManager::RefillHandler(CSoundManager* manager, CSMBuffer* buffer,
                                  std::uint32_t argument) {
  CSMStream* stream = StreamOfCue(buffer);
  // Every callback below may destroy the stream: the tick then only returns.
  if (stream->onRefill) stream->onRefill(manager, stream);
  if (stream->doomed) return;
  const std::uint32_t now = platform::TimeGetTime();
  // The buffer wrapped without a refill: play on from the block being refilled.
  if (now - stream->lastRefill > stream->bufferMs) manager->SetBufferPosition(buffer, argument);
  stream->lastRefill = now;

  const std::uint32_t size = stream->blockSize;
  std::uint8_t* block = stream->block.data();
  const std::uint32_t left =
      stream->dataBytes > stream->delivered ? stream->dataBytes - stream->delivered : 0;
  const std::uint32_t n = std::min(size, left);
  const bool read = n == 0 || stream->read(block, n, stream->user);
  if (stream->doomed) return;
  if (read) {
    if (n == size) {
      stream->delivered += n;
    } else if (stream->flags & kSmPlayLoopStream) {
      if (stream->onLoop) stream->onLoop(manager, stream);
      if (stream->doomed) return;
      stream->seek(stream->dataStart, kSmSeekStart, stream->user);
      const bool rest = !stream->doomed && stream->read(block + n, size - n, stream->user);
      if (stream->doomed) return;
      if (!rest) {
        buffer->stopEvent->Set();
        return;
      }
      stream->delivered = size - n;
    } else {
      stream->delivered += n;
      std::memset(block + n, buffer->buffer->Format().bits == 8 ? 0x80 : 0, size - n);
    }
    if (manager->WriteBuffer(buffer, argument + 1 - size, block, size)) return;
  }
  // The buffer plays out its lap; the cues end when their list wraps.
  buffer->stopEvent->Set();
}

void CSoundManager::EndHandler(CSoundManager* manager, CSMBuffer* buffer, std::uint32_t) {
  CSMStream* stream = StreamOfCue(buffer);
  if (stream->flags & kSmPlayLoopStream) return;
  if (--stream->lapsLeft >= 0) return;
  buffer->stopEvent->Set();
  buffer->buffer->Stop();
  if (stream->onEnd) stream->onEnd(manager, stream);
}

int CSoundManager::PlayStream2D(const char* name, std::uint32_t playFlags, CSMStream** stream,
                                SmOpenProc open, SmReadProc read, SmSeekProc seek,
                                SmCloseProc close, void* user) {
  return PlayStream(name, nullptr, playFlags, stream, open, read, seek, close, user);
}

int CSoundManager::PlayStream3D(const char* name, const CSM3DParams* params,
                                std::uint32_t playFlags, CSMStream** stream, SmOpenProc open,
                                SmReadProc read, SmSeekProc seek, SmCloseProc close, void* user) {
  SetLastError(kSmOk);
  if (params == nullptr || params->size != kSizeCSM3DParams) {
    SetLastError(kSmInvalidArgument, 2);
    return 0;
  }
  if (!Check3D(true)) return 0;
  return PlayStream(name, params, playFlags, stream, open, read, seek, close, user);
}

int CSoundManager::PlayStream(const char* name, const CSM3DParams* params, std::uint32_t playFlags,
                              CSMStream** out, SmOpenProc open, SmReadProc read, SmSeekProc seek,
                              SmCloseProc close, void* user) {
  SetLastError(kSmOk);
  if (!CheckOpen()) return 0;
  if (name == nullptr) {
    SetLastError(kSmInvalidArgument, 1);
    return 0;
  }
  if (out == nullptr || !open || !read || !seek || !close) {
    SetLastError(kSmInvalidArgument, 4);
    return 0;
  }
  auto stream = std::unique_ptr<CSMStream>(new (std::nothrow) CSMStream);
  if (!stream) {
    SetLastError(kSmOutOfMemory);
    return 0;
  }
  stream->size = kSizeCSMStream;
  stream->open = open;
  stream->read = read;
  stream->seek = seek;
  stream->close = close;
  stream->user = user;
  platform::PcmFormat format{};
  if (!OpenStream(name, playFlags, *stream, format)) return 0;
  // Shorter than one buffer: the whole sound, played as one.
  const bool whole = stream->dataBytes < stream->blockCount * stream->blockSize;
  if (whole ? !PlayWholeStream(name, params, playFlags, *stream)
            : !StartStreamBuffer(name, params, playFlags, *stream, format)) {
    return 0;
  }
  if (!whole) m_Streams.push_back(stream.get());
  *out = stream.release();
  return 1;
}

// Opens the source and sizes the stream's buffer from its header; the source is closed again on
// any refusal.
bool CSoundManager::OpenStream(const char* name, std::uint32_t playFlags, CSMStream& stream,
                               platform::PcmFormat& format) {
  std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  if (!stream.open(name, &bytes, &rate, &bits, &channels, stream.user)) {
    SetLastError(kSmUserInfoFailed);
    return false;
  }
  format = {static_cast<std::uint16_t>(channels), static_cast<std::uint16_t>(bits), rate};
  // A header the mixer cannot play never sizes a buffer, as a device would refuse it.
  if (bits != format.bits || channels != format.channels || !format.Mixable()) {
    stream.close(stream.user);
    SetLastError(kSmAllocateBuffer);
    return false;
  }
  if (playFlags & kSmPlayConfiguredBlocks) {
    stream.blockCount = m_StreamBlockCount;
    stream.blockSize = m_StreamBlockSize;
  } else {
    stream.blockCount = kStreamBlocks;
    stream.blockSize = ((bits / 8 * rate * channels + 31) / 32 + 3) / 4 * 4;
  }
  const std::uint64_t bufferBytes = std::uint64_t{stream.blockCount} * stream.blockSize;
  if (bufferBytes == 0 || bufferBytes > kMaxStreamBufferBytes) {
    stream.close(stream.user);
    SetLastError(kSmAllocateBuffer);
    return false;
  }
  stream.dataBytes = bytes;
  stream.bufferMs = static_cast<std::uint32_t>(bufferBytes * 1000 / (rate * format.BlockAlign()));
  return true;
}

// A sound shorter than the stream's buffer is loaded whole and played as a plain sound.
bool CSoundManager::PlayWholeStream(const char* name, const CSM3DParams* params,
                                    std::uint32_t playFlags, CSMStream& stream) {
  stream.close(stream.user);
  stream.sound = std::make_unique<CSMSound>();
  if (!LoadSoundUser(name, stream.sound.get(), stream.open, stream.read, stream.close, stream.user,
                     0)) {
    return false;
  }
  const std::uint32_t flags = playFlags | (playFlags & kSmPlayLoopStream ? kSmPlayLoop : 0);
  const int played = params ? PlaySound3D(stream.sound.get(), params, flags)
                            : PlaySound2D(stream.sound.get(), flags);
  if (!played) {
    const SoundManagerError code = static_cast<SoundManagerError>(LastErrorCode());
    const std::uint32_t detail = LastErrorDetail();
    ReleaseSound(stream.sound.get());
    SetLastError(code, detail);
    return false;
  }
  return true;
}

// A longer sound plays from a looping buffer of the stream's blocks, each refilled from the
// source at its cue; the end's cue counts the laps.
bool CSoundManager::StartStreamBuffer(const char* name, const CSM3DParams* params,
                                      std::uint32_t playFlags, CSMStream& stream,
                                      const platform::PcmFormat& format) {
  const std::uint32_t total = stream.blockCount * stream.blockSize;
  const std::uint32_t kind =
      params ? (m_Flags & kSmEmulate3D ? kSmSelect2D | kSmSelectEmulated : kSmSelect3D)
             : kSmSelect2D;
  CSMBuffer* buffer = CreateEmptyBuffer(total, format, kind | kSmSelectNotified);
  auto fail = [&](std::int32_t code, std::uint32_t detail) {
    const std::int32_t kept = code ? code : LastErrorCode();
    const std::uint32_t keptDetail = code ? detail : LastErrorDetail();
    stream.close(stream.user);
    if (buffer != nullptr) {
      ReleaseBuffer(buffer);
      FreeRecord(buffer);
    }
    SetLastError(kept, keptDetail);
    return false;
  };
  if (buffer == nullptr) return fail(0, 0);
  buffer->flags |= kSmBufferStream | kSmBufferReserved;
  stream.buffer = buffer;

  stream.dataStart = stream.seek(0, kSmSeekCurrent, stream.user);
  std::vector<std::uint8_t> first;
  try {
    first.resize(total);
    stream.block.resize(stream.blockSize);
  } catch (const std::bad_alloc&) {
    return fail(kSmOutOfMemory, 0);
  }
  if (!stream.read(first.data(), total, stream.user)) return fail(kSmReadFailed, 0);
  stream.delivered = total;

  std::vector<SoundCue> cues(stream.blockCount + 1);
  for (std::uint32_t i = 0; i < stream.blockCount; ++i) {
    cues[i] = {kSmCueAbsolute, stream.blockSize * (i + 1) - 1, &RefillHandler, &stream, 0};
  }
  std::uint32_t end = stream.dataBytes % total;
  if (end > 0 && (end + 1) % stream.blockSize == 0) --end;  // never on a block's cue
  cues.back() = {kSmCueAbsolute, end, &EndHandler, &stream, 0};
  stream.lapsLeft = static_cast<std::int32_t>(stream.dataBytes / total);
  if (!WriteBuffer(buffer, 0, first.data(), total)) return fail(0, 0);

  stream.flags = playFlags;
  if (playFlags & kSmPlayLoop) {
    stream.flags |= kSmPlayLoopStream;
    buffer->flags |= kSmPlayLoopStream;
  }
  if (params) {
    CommitListener();
    SetBuffer3D(buffer, *params);
  }
  stream.lastRefill = platform::TimeGetTime();
  {
    // The first tick may come at once: it sees the buffer playing with its flags whole.
    std::lock_guard lock(m_NotificationLock);
    if (!SetNotifications(buffer, static_cast<std::int32_t>(cues.size()), cues.data())) {
      return fail(0, 0);
    }
    // As a 3D sound's play, an emulated buffer keeps the volume and pan its placement gave it.
    PlayBuffer(buffer, playFlags | kSmPlayLoop, kind & kSmSelectEmulated ? 3 : 0);
  }
  if (!params) Trace("Streaming file %s : %x", name, TraceId(buffer));
  return true;
}

namespace {

bool ValidStream(CSoundManager& manager, const CSMStream* stream) {
  if (stream != nullptr && stream->size == kSizeCSMStream) return true;
  manager.SetLastError(kSmInvalidArgument, 1);
  return false;
}

}  // namespace

bool CSoundManager::LiveBuffer(const CSMStream* stream) {
  if (stream->buffer != nullptr) return true;
  SetLastError(kSmInstanceUnavailable);
  return false;
}

bool CSoundManager::InTickOf(const CSMBuffer* buffer) const {
  return buffer != nullptr && m_TickThread.load() == std::this_thread::get_id() &&
         m_TickBuffer.load() == buffer;
}

void CSoundManager::FreeStream(CSMStream* stream) {
  if (stream->sound) {
    if (stream->sound->size == kSizeCSMSound) ReleaseSound(stream->sound.get());
    delete stream;
    return;
  }
  if (std::erase(m_Streams, stream) == 0) {
    delete stream;
    return;
  }
  if (InTickOf(stream->buffer)) {
    StopNotifications(stream->buffer);
    std::lock_guard lock(m_NotificationLock);
    stream->doomed = true;
    m_DoomedStreams.push_back(stream);
    return;
  }
  FreeStreamNow(stream);
}

void CSoundManager::FreeStreamNow(CSMStream* stream) {
  // A closed device has released the buffer already; the source is still the stream's.
  if (CSMBuffer* buffer = stream->buffer) {
    StopNotifications(buffer);
    ReleaseBuffer(buffer);
    FreeRecord(buffer);
  }
  stream->close(stream->user);
  stream->block.clear();
  if (stream->flags & kSmSoundFreeUser) std::free(stream->user);
  delete stream;
}

int CSoundManager::DestroyStream(CSMStream* stream) {
  SetLastError(kSmOk);
  if (!ValidStream(*this, stream)) return 0;
  StopStream(stream);
  FreeStream(stream);
  SetLastError(kSmOk);
  return 1;
}

int CSoundManager::StopStream(CSMStream* stream) {
  SetLastError(kSmOk);
  if (!ValidStream(*this, stream)) return 0;
  if (stream->sound) return StopSound(stream->sound.get());
  return LiveBuffer(stream) && StopBuffer(stream->buffer) ? 1 : 0;
}

namespace {

// The stream setters: the whole sound of a short stream, else the stream's own buffer.
template <typename OnSound, typename OnBuffer>
int ForStream(CSoundManager& manager, CSMStream* stream, OnSound onSound, OnBuffer onBuffer) {
  manager.SetLastError(kSmOk);
  if (!ValidStream(manager, stream)) return 0;
  if (stream->sound) return onSound(stream->sound.get());
  return manager.LiveBuffer(stream) && onBuffer(stream->buffer) ? 1 : 0;
}

}  // namespace

int CSoundManager::PauseStream(CSMStream* stream) {
  return ForStream(
      *this, stream, [this](CSMSound* sound) { return PauseSound(sound); },
      [this](CSMBuffer* buffer) { return PauseBuffer(buffer); });
}

int CSoundManager::ResumeStream(CSMStream* stream) {
  return ForStream(
      *this, stream, [this](CSMSound* sound) { return ResumeSound(sound); },
      [this](CSMBuffer* buffer) { return ResumeBuffer(buffer); });
}

int CSoundManager::SetStreamVolume(CSMStream* stream, std::int32_t volume) {
  if (stream && stream->size == kSizeCSMStream && (volume < 0 || volume > 100)) {
    SetLastError(kSmInvalidArgument, 2);
    return 0;
  }
  return ForStream(
      *this, stream, [&](CSMSound* sound) { return SetSoundVolume(sound, volume); },
      [&](CSMBuffer* buffer) { return SetBufferVolume(buffer, volume); });
}

int CSoundManager::SetStreamPan(CSMStream* stream, std::int32_t pan) {
  if (stream && stream->size == kSizeCSMStream && (pan < -100 || pan > 100)) {
    SetLastError(kSmInvalidArgument, 2);
    return 0;
  }
  return ForStream(
      *this, stream, [&](CSMSound* sound) { return SetSoundPan(sound, pan); },
      [&](CSMBuffer* buffer) { return SetBufferPan(buffer, pan); });
}

int CSoundManager::SetStreamFrequency(CSMStream* stream, std::uint32_t frequency) {
  return ForStream(
      *this, stream, [&](CSMSound* sound) { return SetSoundFrequency(sound, frequency); },
      [&](CSMBuffer* buffer) { return SetBufferFrequency(buffer, frequency); });
}

int CSoundManager::SetStream3DParams(CSMStream* stream, const CSM3DParams* params) {
  if (stream && stream->size == kSizeCSMStream &&
      (params == nullptr || params->size != kSizeCSM3DParams)) {
    SetLastError(kSmInvalidArgument, 2);
    return 0;
  }
  return ForStream(
      *this, stream, [&](CSMSound* sound) { return SetSound3DParams(sound, params); },
      [&](CSMBuffer* buffer) { return SetBuffer3D(buffer, *params); });
}

int CSoundManager::IsStreamPlaying(CSMStream* stream) {
  return ForStream(
      *this, stream, [this](CSMSound* sound) { return IsSoundPlaying(sound); },
      [](CSMBuffer* buffer) {
        return (buffer->buffer->Status() & (platform::kBufferPlaying | platform::kBufferLooping)) !=
               0;
      });
}
