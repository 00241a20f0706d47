/*
 * Plays one HNM movie: Open reads and checks the header, and Play builds a ring of frame slots,
 * starts a decode thread that fills them, sets up the output, waits for frame 0 and starts a
 * clock. The clock is the movie's sound when it has any, otherwise a periodic frame timer. Each
 * tick calls PresentFrame, which takes the slot for m_PlayIndex, outputs it, frees it and gives a
 * free count back through m_FreeSlots. The decode thread, the clock and the owner share the
 * running event, m_Busy and m_Closing. Close stops them in a fixed order before freeing the ring,
 * the source and the decoders.
 */
#include "media/hnm/hnm_player.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "framework/directdraw_surface.h"
#include "media/hnm/dd_library.h"
#include "media/sound/adpcm.h"
#include "media/sound/sound_manager.h"
#include "platform/files/count_rule.h"
#include "platform/files/growing_read.h"
#include "platform/system/debug_output.h"
#include "platform/system/format_text.h"
#include "platform/system/timer.h"

namespace {

// Bytes after each frame record that stay readable: the MPEG-4 decoder reads ahead.
constexpr std::size_t kSlotPadding = platform::kMpeg4ReadPadding;

// Clears a flag on every way out of a scope.
struct ClearOnExit {
  std::atomic<bool>& m_Flag;
  // PresentFrame uses this so that m_Busy drops on every early return as well as the normal one.
  ~ClearOnExit() { m_Flag = false; }
};

}  // namespace

CHnmPlayer::CHnmPlayer() { Reset(); }

// Destroy first closes a running movie or a live display thread, then deletes only the objects
// that Init made.
CHnmPlayer::~CHnmPlayer() {
  Destroy();
  // Whatever is still open is released, so no thread or timer outlives the player.
  Close();
}

// Returns every setting to its idle value but leaves the ring, the source, the threads and the
// events alone. It nulls the sound manager and display library without deleting them, so Init runs
// Destroy before it.
void CHnmPlayer::Reset() {
  std::fill(std::begin(m_Header), std::end(m_Header), 0);
  m_Width = m_Height = 0;
  m_WindowX = m_WindowY = 0;
  m_OutputX = m_OutputY = 0;
  m_FrameCount = 0;
  m_ReadIndex = 0;
  m_PlayIndex = 0;
  m_BytesPerPixel = 2;
  m_FramesPerSecond = hnm::kDefaultFramesPerSecond;
  m_Layout = hnm::kPixelLayouts[hnm::kPixel555];
  m_Loops = 0;
  m_OutputMode = kHnmOutputMemory;
  m_UserValue = 0;
  m_OutputWidth = m_OutputHeight = 0;
  m_Busy = false;
  m_Audio = false;
  m_Open = false;
  m_SoundThroughLibrary = false;
  m_Windowed = false;
  m_UseLibraries = 255;
  m_LoopState = 0;
  m_Owned = 0;
  m_SelectedTrack = 0;
  m_TrackCount = 0;
  m_JpegRgb = false;
  m_RingSize = 0;
  m_Scale = 0;
  m_Target = nullptr;
  m_Surface = nullptr;
  m_Error = kHnmOk;
  m_DecodeError = kHnmOk;
  m_Window = nullptr;
  m_Volume = 100;
  {
    std::lock_guard lock(m_NotifyLock);
    m_FrameCallback = nullptr;
    m_FrameEvent.reset();
  }
  m_ChunkCallback = nullptr;
  m_AlphaHook = nullptr;
  m_DisplayLibrary = nullptr;
  m_SoundManager = nullptr;
}

std::int32_t CHnmPlayer::Init(std::int32_t version, std::uint32_t flags,
                              CSoundManager* soundManager, CDDLibrary* displayLibrary) {
  // A wrong version returns before anything is torn down, so a player already set up keeps its
  // state.
  if (version != kHnmLibraryVersion) return kHnmBadVersion;
  Destroy();
  Reset();
  m_SoundManager = soundManager;
  // An object is made only when the caller passed none and set the flag. For example, flags 0x1
  // with a null manager make a new manager, set m_Owned to 1, and Destroy deletes it later.
  if (m_SoundManager == nullptr && (flags & kHnmOwnSoundManager) != 0) {
    m_SoundManager = new CSoundManager();
    m_SoundManager->Initialize(kSoundLibraryVersion, 0);
    m_Owned |= kHnmOwnSoundManager;
  }
  m_DisplayLibrary = displayLibrary;
  if (m_DisplayLibrary == nullptr && (flags & kHnmOwnDisplayLibrary) != 0) {
    m_DisplayLibrary = new CDDLibrary();
    m_DisplayLibrary->Init(kDDLibraryVersion, false);
    m_Owned |= kHnmOwnDisplayLibrary;
  }
  return kHnmOk;
}

// m_Owned ends at 0, so a second Destroy (for example the destructor's, after an explicit one)
// deletes nothing.
void CHnmPlayer::Destroy() {
  // A display thread outliving its movie may still reach the library about to be deleted.
  if (IsRunning() || m_DisplayThread.Joinable()) Close();
  if (m_Owned & kHnmOwnSoundManager) delete m_SoundManager;
  if (m_Owned & kHnmOwnDisplayLibrary) delete m_DisplayLibrary;
  m_SoundManager = nullptr;
  m_DisplayLibrary = nullptr;
  m_Owned = 0;
}

// The decode thread's error wins. An end-of-data 9 from it is reported even after a presented
// frame has reset m_Error to 0.
std::int32_t CHnmPlayer::GetError() const {
  const std::int32_t decodeError = m_DecodeError;
  return decodeError != kHnmOk ? decodeError : m_Error.load();
}

std::int32_t CHnmPlayer::Open(const char* name, std::int32_t pixelType) {
  // Waits out a Close running on another thread, then calls Close itself to drop whatever a
  // previous Play left behind.
  if (IsRunning() || m_Open) return kHnmOpenRefused;
  while (m_Closing) platform::YieldThread();
  Close();
  if ((m_Owned & kHnmOwnDisplayLibrary) && m_DisplayLibrary) m_DisplayLibrary->Close();
  if (!m_Source.Open(name)) return kHnmOpenRefused;
  m_Open = true;
  const std::int32_t error = ReadHeader(pixelType);
  // ReadHeader returns m_Error as it stands at its end, so an error left there by any step inside
  // it also makes Open close the source.
  if (error != kHnmOk) {
    Close();
    return error;
  }
  // These flags decide whether Close frees the JPEG state and destroys the MPEG-4 decoder.
  m_JpegReady = platform::JpegInit(m_Jpeg) == platform::kJpegOk;
  m_Mpeg4Ready = m_Mpeg4.Create();
  return m_Error;
}

std::int32_t CHnmPlayer::ReadHeader(std::int32_t pixelType) {
  m_Error = kHnmOk;
  m_DecodeError = kHnmOk;
  if (!m_Source.Read(m_Header, hnm::kHeaderSize)) {
    m_Error = kHnmReadFailure;
    return m_Error;
  }
  const hnm::HnmHeaderInfo info = hnm::ParseHeader(std::span<const std::uint8_t, 64>(m_Header));
  m_Width = info.m_Width;
  m_Height = info.m_Height;
  m_FrameCount = info.m_FrameCount;
  if (info.m_Audio) {
    m_Audio = true;
    InitSoundCodec();
    m_TrackCount = info.m_TrackCount;
    // By default the last track is used. SelectTrack maps its argument the other way round, so
    // SelectTrack(0) gives this same track.
    m_SelectedTrack = m_TrackCount - 1;
  }
  m_JpegRgb = info.m_JpegRgb;
  m_FramesPerSecond = info.m_FramesPerSecond;
  // The picture buffers are made from this size: the frames after the header must be able to
  // hold one picture of it, where every picture kind takes at least a bit for each 8 x 8 block.
  const std::uint64_t blocks = (std::uint64_t(std::max(m_Width, 0)) + 7) / 8 *
                               ((std::uint64_t(std::max(m_Height, 0)) + 7) / 8);
  // The product is taken in 64 bits: 50000 x 50000 is 2.5e9, which would overflow a 32-bit int
  // before the comparison.
  if (std::int64_t{m_Width} * m_Height > kMaxPixels ||
      !CountFits(blocks, 1, m_Source.Remaining() * 8)) {
    m_Error = kHnmOutOfMemory;
    return m_Error;
  }
  SetPixelFormat(pixelType);
  // The copy starts at the picture's origin and covers the whole picture.
  m_CopyRecord.m_SourceWidth = m_CopyRecord.m_CopyWidth = m_Width;
  m_CopyRecord.m_SourceHeight = m_CopyRecord.m_CopyHeight = m_Height;
  m_CopyRecord.m_SourceX = m_CopyRecord.m_SourceY = 0;
  return m_Error;
}

void CHnmPlayer::InitSoundCodec() {
  // On failure the movie stays open but silent, with the codec error kept in m_Error.
  if (Adpcm_Init(kAdpcmLibraryVersion) != kAdpcmOk) {
    m_Audio = false;
    m_Error = kHnmSoundDecoder;
  }
}

std::int32_t CHnmPlayer::Play(void* target, std::int32_t outputMode, void* window,
                              std::int32_t slots) {
  m_Error = kHnmOk;
  m_DecodeError = kHnmOk;
  if (IsRunning() || !m_Open) return kHnmReadFailure;
  while (m_Closing) platform::YieldThread();
  // Without a slot nothing could ever be read ahead; a refused Play leaves the player closed.
  if (slots < 1) {
    m_Error = kHnmInvalidArgument;
    Close();
    return kHnmInvalidArgument;
  }

  // The ring never holds more entries than the movie has frames: 8 slots for a 5-frame movie give
  // 5 entries. At least one entry is always allocated, even for a movie with no frames.
  m_RingSize = std::min(slots, m_FrameCount);
  m_Ring.reset(new (std::nothrow) RingEntry[std::size_t(std::max(m_RingSize, 1))]);
  if (!m_Ring) {
    m_Error = kHnmOutOfMemory;
    Close();
    return kHnmOutOfMemory;
  }

  m_OutputMode = outputMode;
  // Every entry starts free. Each ReadFrame pass takes one count and each presented frame gives
  // one back.
  m_FreeSlots = std::make_unique<platform::Semaphore>(m_RingSize, m_RingSize);
  m_PlayIndex = 0;
  m_ReadIndex = 0;
  m_Loops = 0;
  m_Busy = false;
  // Cleared before the thread starts, so the wait below sees this run's thread and not a previous
  // one.
  m_Started.Clear();

  // The thread starts before the output is set up, so reading overlaps that work. Every failure
  // from here on goes through Close, which joins the thread.
  if (!m_DecodeThread.Start([this] { return DecodeThread(); })) {
    platform::OutputDebugText(FormatText("Erreur Thread no %d,%d,%d\n", errno, 0, 0));
    m_Error = kHnmThread;
    Close();
    return kHnmThread;
  }

  m_Window = window;
  const std::int32_t outputError = SetUpOutput(target, outputMode);
  if (outputError != kHnmOk) {
    m_Error = outputError;
    Close();
    return outputError;
  }

  m_Started.Wait();
  // Spins until entry 0 holds a slot, or until the thread has stopped on a read error or at the
  // end of a movie with no frames.
  while (!(m_RingSize > 0 && m_Ring[0].m_Slot.load() != nullptr) && m_Running.IsSet()) {
    platform::YieldThread();
  }
  if (m_Running.IsSet()) {
    const HnmFrameSlot* first = m_Ring[0].m_Slot.load();
    while (first->m_Busy && m_Running.IsSet()) platform::SleepMilliseconds(1);
  }
  if (!m_Running.IsSet()) {
    Close();
    return GetError();
  }

  // The sound is set up from frame 0's chunks, which are already in memory.
  if (m_Audio) {
    std::int32_t soundError = SetUpSound(*m_Ring[0].m_Slot.load());
    // A decoder or device failure leaves the movie on its frame timer; a Sound-library failure
    // with sound still on ends it.
    if (soundError == kHnmOk && m_Audio) soundError = StartSound();
    if (soundError != kHnmOk && m_Audio) {
      m_Error = soundError;
      Close();
      return soundError;
    }
    if (soundError != kHnmOk) m_Error = soundError;
  }
  if (!m_Audio) {
    // The period is truncated to whole milliseconds: 25 fps gives 40 ms and 12 fps gives 83 ms.
    // StartFrameTimer's result is not checked here.
    StartFrameTimer(static_cast<std::uint32_t>(1000.0f / m_FramesPerSecond));
  }
  return GetError();
}

std::uint32_t CHnmPlayer::DecodeThread() {
  m_Running.Set();
  m_Started.Set();
  // With looping on, PresentFrame wraps m_PlayIndex back to 0, so the loop runs until an error or
  // until running is cleared.
  while (m_PlayIndex < m_FrameCount && m_DecodeError == kHnmOk && m_Running.IsSet()) {
    if (m_ReadIndex < m_FrameCount) {
      // Blocks until a slot is free; Close releases one count so that this wait wakes once running
      // is cleared.
      m_FreeSlots->Wait();
      const std::int32_t error = ReadFrame();
      if (error != kHnmOk) m_DecodeError = error;
      platform::YieldThread();
    } else {
      // Every frame has been read: it waits for the presenter to catch up.
      platform::SleepMilliseconds(1);
    }
  }
  if (m_Running.IsSet()) {
    // The end of the movie or a failure: the owner waiting for a frame wakes and sees it.
    m_Running.Clear();
    std::lock_guard lock(m_NotifyLock);
    if (m_FrameEvent) m_FrameEvent->Set();
  }
  // The decode error becomes the thread's exit code.
  return static_cast<std::uint32_t>(m_DecodeError.load());
}

std::int32_t CHnmPlayer::FindEntry(std::int32_t frameNumber) const {
  for (std::int32_t i = 0; i < m_RingSize; ++i) {
    // Both the number and a non-null pointer must match, so an emptied entry with a stale number
    // is never found.
    if (m_Ring[i].m_FrameNumber == frameNumber && m_Ring[i].m_Slot.load() != nullptr) return i;
  }
  return -1;
}

std::int32_t CHnmPlayer::ReadFrame() {
  if (!m_Running.IsSet()) return kHnmOk;
  const std::int32_t index = m_ReadIndex;
  // A looping movie whose frames are all kept finds its frame already here and reads nothing.
  if (FindEntry(index) >= 0) return kHnmOk;
  std::int32_t entry = 0;
  while (entry < m_RingSize && m_Ring[entry].m_Slot.load() != nullptr) ++entry;
  if (entry == m_RingSize) return kHnmOk;

  std::uint8_t word[hnm::kFrameWordSize];
  if (!m_Source.Read(word, sizeof word)) return kHnmReadFailure;
  const std::uint32_t size = hnm::FrameRecordSize(ReadLe32(word));
  // A size smaller than the size word itself marks the end of the data.
  if (size < hnm::kFrameWordSize) return kHnmEndOfData;
  // A record longer than the rest of the movie is a cut movie's end, not a block to make.
  if (!CountFits(size - hnm::kFrameWordSize, 1, m_Source.Remaining())) return kHnmReadFailure;

  auto slot = std::make_unique<HnmFrameSlot>();
  slot->m_FrameNumber = index;
  const std::uint32_t length = size - hnm::kFrameWordSize;
  // The record's size is a claim that the rest of an archive entry may not bear out: the slot
  // grows with the bytes that really come.
  try {
    // Only the first piece plus padding is reserved, so a large claimed length costs memory only
    // as bytes really arrive.
    slot->m_Data.reserve(std::min<std::size_t>(length, kGrowingReadFirstPiece) + kSlotPadding);
    const bool whole = ReadGrowing(slot->m_Data, length, [&](void* at, std::size_t count) {
      return m_Source.Read(at, count) ? count : 0;
    });
    if (!whole) return kHnmReadFailure;
    // The padding bytes past the record are value-initialised to zero by resize.
    slot->m_Data.resize(std::size_t{length} + kSlotPadding);
  } catch (const std::bad_alloc&) {
    return kHnmOutOfMemory;
  }
  slot->m_Length = length;

  HnmFrameSlot* published = slot.release();
  // The number is written before the pointer, so a FindEntry that sees the pointer also sees this
  // frame's number. Busy is cleared only after publishing, so PresentFrame waits on it.
  m_Ring[entry].m_FrameNumber = index;
  m_Ring[entry].m_Slot = published;
  published->m_Busy = false;
  m_SlotReady.Set();

  std::int32_t next = index + 1;
  // When looping, reading wraps to frame 0 and the source seeks back to just past the header.
  if (m_LoopState != 0 && next >= m_FrameCount) {
    next = 0;
    if (!m_Source.Seek(hnm::kHeaderSize)) return kHnmReadFailure;
  }
  m_ReadIndex = next;
  return kHnmOk;
}

std::int32_t CHnmPlayer::PresentFrame(std::int32_t frameNumber, std::uint8_t* soundBuffer,
                                      std::uint32_t soundBytes) {
  bool idle = false;
  // Only one presenter runs at a time. A second call, such as a timer tick overlapping a sound
  // callback, returns kHnmOk with nothing done.
  if (!m_Busy.compare_exchange_strong(idle, true)) return kHnmOk;
  ClearOnExit clearBusy{m_Busy};
  m_Error = kHnmOk;
  if (!m_Running.IsSet()) return kHnmOk;

  std::int32_t entry;
  while ((entry = FindEntry(frameNumber)) < 0) {
    // A dead decode thread never brings the slot: stop looking once running has stopped too.
    if (m_Closing || !m_Running.IsSet()) return kHnmOk;
    // Waits in 1 ms steps, woken early by each slot the decode thread publishes.
    m_SlotReady.Wait(1);
  }
  HnmFrameSlot* slot = m_Ring[entry].m_Slot.load();
  while (slot->m_Busy && m_Running.IsSet()) platform::YieldThread();
  if (slot->m_Busy) {
    m_Error = kHnmReadFailure;
    return m_Error;
  }

  std::int32_t error;
  {
    // The owner's LockPicture takes this same mutex while it reads the picture.
    std::lock_guard picture(m_PictureLock);
    error = OutputPicture(*slot);
  }
  if (error != kHnmOk) m_Error = error;
  if (m_Audio) {
    error = PresentSound(*slot, soundBuffer, soundBytes);
    if (error != kHnmOk) m_Error = error;
  }
  if (m_ChunkCallback != nullptr) DispatchChunks(*slot);

  // A looping movie whose frames all fit keeps them and plays on from memory.
  if (!(m_LoopState != 0 && m_RingSize >= m_FrameCount)) {
    // For example, a looping 5-frame movie with 5 or more slots keeps all five slots, and
    // ReadFrame's FindEntry check then skips the re-reads.
    m_Ring[entry].m_Slot = nullptr;
    delete slot;
  }
  std::int32_t next = m_PlayIndex + 1;
  if (m_LoopState != 0 && next >= m_FrameCount) {
    next = 0;
    ++m_Loops;
  }
  m_PlayIndex = next;
  // The count is given back whether or not the slot was kept.
  m_FreeSlots->Release(1);
  return m_Error;
}

void CHnmPlayer::DispatchChunks(const HnmFrameSlot& slot) {
  hnm::ChunkWalker walker(slot.Chunks());
  hnm::Chunk chunk;
  while (walker.Next(&chunk)) {
    // Chunks with these three tags never reach the owner's callback.
    if (chunk.m_Tag == hnm::kTagIx || chunk.m_Tag == hnm::kTagAa || chunk.m_Tag == hnm::kTagBb) {
      continue;
    }
    m_ChunkCallback(chunk.m_Tag, chunk.m_Payload.data(),
                    static_cast<std::uint32_t>(chunk.m_Payload.size()), m_UserValue);
  }
}

void CHnmPlayer::FreeRing() {
  for (std::int32_t i = 0; m_Ring && i < m_RingSize; ++i) {
    // exchange takes each pointer once, so each slot is deleted only once.
    delete m_Ring[i].m_Slot.exchange(nullptr);
  }
  m_Ring.reset();
  m_RingSize = 0;
}

// Copies the event, callback and user value under the lock, then signals outside it, so the
// callback can call SetFrameCallback or Close without locking the non-recursive mutex twice.
void CHnmPlayer::NotifyFrame() {
  std::shared_ptr<platform::Event> event;
  HnmFrameCallback callback;
  std::intptr_t user;
  {
    std::lock_guard lock(m_NotifyLock);
    event = m_FrameEvent;
    callback = m_FrameCallback;
    user = m_UserValue;
  }
  if (event) event->Set();
  if (callback != nullptr) callback(user);
}

bool CHnmPlayer::StartFrameTimer(std::uint32_t periodMs) {
  StopFrameTimer();
  // The first tick is skipped, so frame 0 is presented one period after the timer starts.
  m_SkipNextTick = true;
  m_TimerPeriod = periodMs;
  m_InTimerCallback = false;
  const std::uint32_t id = platform::TimeSetEvent(periodMs, [this] { FrameTimerProc(); });
  if (id == 0) return false;
  m_TimerId = id;
  return true;
}

void CHnmPlayer::StopFrameTimer() {
  // Only the caller that swaps out a nonzero id kills the timer.
  const std::uint32_t id = m_TimerId.exchange(0);
  if (id != 0) platform::TimeKillEvent(id);
}

void CHnmPlayer::FrameTimerProc() {
  // Guards against overlapping ticks. The recorded thread id lets a Close called from inside the
  // tick skip waiting on itself.
  if (m_InTimerCallback || !m_Running.IsSet()) return;
  m_InTimerCallback = true;
  m_TimerThread = std::this_thread::get_id();
  const bool present = !m_SkipNextTick.exchange(false);
  if (present) PresentFrame(m_PlayIndex, nullptr, 0);
  m_TimerThread = std::thread::id();
  m_InTimerCallback = false;
  // Last: the owner may close or delete the player from it. A Close from another thread kills
  // the timer, which waits for this tick to end.
  if (present) NotifyFrame();
}

void CHnmPlayer::Close() {
  // A decode thread that has not set the running event yet would set it after this reset and
  // read on: wait for it to start first.
  if (m_DecodeThread.Joinable() && !m_DecodeThread.IsCurrent()) m_Started.Wait();
  if (m_Running.IsSet()) m_Running.Clear();
  // After clearing running, a second Close that overlaps the first returns here at once.
  if (m_Closing.exchange(true)) return;
  while (m_Busy) platform::YieldThread();

  if (m_DisplayThread.Joinable() && !m_DisplayThread.IsCurrent()) {
    {
      // The display thread may be waiting for a frame that will not come now.
      std::lock_guard lock(m_NotifyLock);
      if (m_FrameEvent) m_FrameEvent->Set();
    }
    const auto code = static_cast<std::int32_t>(m_DisplayThread.Join());
    // The display thread's exit code is kept only when no earlier error was recorded.
    if (m_Error == kHnmOk) m_Error = code;
  }
  CloseSound();
  if (m_TimerId != 0) {
    // Close called from the frame callback runs inside the tick it would wait for.
    if (m_TimerThread.load() != std::this_thread::get_id()) {
      while (m_InTimerCallback) platform::YieldThread();
    }
    StopFrameTimer();
  }

  if (m_DecodeThread.Joinable() && !m_DecodeThread.IsCurrent()) {
    // One released count wakes a decode thread blocked on free slots; with running cleared, its
    // loop then ends.
    if (m_FreeSlots) m_FreeSlots->Release(1);
    m_DecodeThread.Join();
    m_FreeSlots.reset();
  }

  CloseWindowOutput();
  // The ring is freed only after the decode thread has been joined, so no thread writes into it.
  FreeRing();
  m_Source.Close();
  // A loop state moved on by the sound path goes back to plain looping for the next Play.
  if (m_LoopState > 1) m_LoopState = 1;
  FreeBuffers();
  if (m_JpegReady) platform::JpegFree(m_Jpeg);
  if (m_Mpeg4Ready) m_Mpeg4.Destroy();
  m_JpegReady = false;
  m_Mpeg4Ready = false;
  m_DecoderImage = platform::Mpeg4Image{};
  m_Open = false;
  // Cleared last: Open and Play spin until it drops.
  m_Closing = false;
}

// Only the clock stops. The decode thread goes on filling the ring until no slot is free.
void CHnmPlayer::Pause() {
  if (!m_Running.IsSet()) return;
  if (m_Audio) {
    PauseSound();
  } else {
    StopFrameTimer();
  }
}

void CHnmPlayer::Resume() {
  // A timer started on a stopped player would outlive its movie.
  if (!m_Running.IsSet()) return;
  if (m_Audio) {
    ResumeSound();
  } else {
    // The timer restarts at the header's rate, so a rate given to SetRate for a silent movie does
    // not survive a pause.
    StartFrameTimer(static_cast<std::uint32_t>(1000.0f / m_FramesPerSecond));
  }
}

bool CHnmPlayer::SetVolume(std::int32_t volume) {
  // Accepts 0 to 100. While sound plays the level goes to the sound path; otherwise it is stored
  // in m_Volume for later use.
  if (volume < 0 || volume > 100) return false;
  if (m_Audio && IsRunning()) {
    SetSoundVolume(volume);
  } else {
    m_Volume = volume;
  }
  return true;
}

void CHnmPlayer::SetRate(float framesPerSecond) {
  if (m_Audio) {
    SetSoundRate(framesPerSecond);
  } else if (framesPerSecond > 0.0f && IsRunning()) {
    StartFrameTimer(static_cast<std::uint32_t>(1000.0f / framesPerSecond));
  }
}

// The frame event and the frame callback exclude each other: making an auto-reset event clears the
// callback. Returns null while running.
std::shared_ptr<platform::Event> CHnmPlayer::CreateFrameEvent() {
  if (IsRunning()) return nullptr;
  std::lock_guard lock(m_NotifyLock);
  m_FrameEvent = std::make_shared<platform::Event>(platform::Event::Reset::kAuto, false);
  m_FrameCallback = nullptr;
  return m_FrameEvent;
}

bool CHnmPlayer::SetFrameCallback(HnmFrameCallback callback, std::intptr_t user) {
  if (IsRunning()) return false;
  std::lock_guard lock(m_NotifyLock);
  m_FrameCallback = callback;
  m_UserValue = user;
  m_FrameEvent.reset();
  return true;
}

// This also replaces the user value that the frame callback and the alpha hook receive.
bool CHnmPlayer::SetChunkCallback(HnmChunkCallback callback, std::intptr_t user) {
  if (IsRunning()) return false;
  m_ChunkCallback = callback;
  m_UserValue = user;
  return true;
}

bool CHnmPlayer::SetLoop(bool loop) {
  if (IsRunning()) return false;
  m_LoopState = loop ? 1 : 0;
  return true;
}

bool CHnmPlayer::SetSource(std::int32_t kind, CBigFile* archive, std::size_t memoryLength) {
  if (IsRunning() || m_Open) return false;
  // Kind 0 is a file, 1 an archive entry (which needs the archive) and 2 a memory block of the
  // given length.
  switch (kind) {
    case 0:
      m_Source.Configure(HnmSourceKind::kFile, nullptr, 0);
      return true;
    case 1:
      if (archive == nullptr) return false;
      m_Source.Configure(HnmSourceKind::kArchive, archive, 0);
      return true;
    case 2:
      m_Source.Configure(HnmSourceKind::kMemory, nullptr, memoryLength);
      return true;
    default:
      m_Error = kHnmInvalidArgument;
      return false;
  }
}

bool CHnmPlayer::SetScale(std::int32_t scale) {
  if (IsRunning()) return false;
  switch (scale) {
    case 0:
      // Scale 0 copies the size of the movie last opened; after Init that size is 0 x 0.
      m_OutputWidth = m_Width;
      m_OutputHeight = m_Height;
      break;
    case 800:
      m_OutputWidth = 800;
      m_OutputHeight = 600;
      break;
    case 1024:
      m_OutputWidth = 1024;
      m_OutputHeight = 768;
      break;
    default:
      m_Error = kHnmInvalidArgument;
      return false;
  }
  m_Scale = scale;
  return true;
}

bool CHnmPlayer::SetFrameLimit(std::int32_t frames) {
  // The limit can only shorten the movie: a 100-frame movie accepts 1 to 99, and the limit lasts
  // until the next Open rereads the header.
  if (IsRunning() || frames < 1 || frames >= m_FrameCount) return false;
  m_FrameCount = frames;
  return true;
}

bool CHnmPlayer::SelectTrack(std::int32_t track) {
  if (m_TrackCount <= 0) return false;
  if (track < 0 || track >= m_TrackCount) return false;
  // The track order is reversed: with 3 tracks, track 0 selects 2 and track 2 selects 0.
  m_SelectedTrack = m_TrackCount - track - 1;
  return true;
}

bool CHnmPlayer::SetWindowed(bool windowed, std::int32_t x, std::int32_t y) {
  if (IsRunning()) return false;
  m_Windowed = windowed;
  if (windowed) {
    // When windowed is off, the old position is left as it was.
    m_WindowX = x;
    m_WindowY = y;
  }
  return true;
}

bool CHnmPlayer::SetUseLibraries(std::uint8_t use) {
  if (IsRunning()) return false;
  m_UseLibraries = use;
  return true;
}

void CHnmPlayer::SetOutputPosition(std::int32_t x, std::int32_t y) {
  // Unlike the other setters, this one is allowed while the movie runs.
  m_OutputX = x;
  m_OutputY = y;
}

bool CHnmPlayer::GetAudioFormat(bool* stereo, std::int32_t* sampleRate) const {
  if (!m_Audio || !IsRunning()) return false;
  return GetSoundFormat(stereo, sampleRate);
}

std::int32_t CHnmPlayer::GetBufferedFrames() const {
  const std::int32_t read = m_ReadIndex, play = m_PlayIndex;
  // Allows for a read index that has already wrapped: with 100 frames, read 3 and play 98 give 3 -
  // 98 + 100 = 5 buffered frames.
  return read - play + (read < play ? m_FrameCount : 0);
}
