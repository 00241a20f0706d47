#pragma once
// The HNM movie player: one movie per object. A decode thread reads frame records ahead into a
// ring of slots (a counting semaphore counts the free ones); a clock presents them: the frame
// timer for a silent movie, the movie's sound output otherwise. Presenting decodes the picture
// into the output (memory or a surface, hnm_player_picture.cpp), puts the frame's sound block
// into the sound buffer (hnm_audio.cpp), hands other chunks to the owner's callback and tells
// the owner through the frame event or the frame callback.
//
// The running and closing events, the decoders and the JPEG state belong to each player, so one
// movie's close or end never stops or breaks another's.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "media/hnm/hnm_format.h"
#include "media/hnm/hnm_picture.h"
#include "media/hnm/hnm_source.h"
#include "platform/files/count_rule.h"
#include "platform/movie/mpeg4.h"
#include "platform/picture/jpeg.h"
#include "platform/system/sync.h"

namespace platform {
class IAudioOutput;
class SoundMixer;
class WaveOut;
}  // namespace platform

class CBigFile;
class CDirectDrawSurface;
class CDDLibrary;
class CSoundManager;
struct CSMStream;
struct StreamDatas;
struct HnmOggState;
struct CDDSURFACE;
// Mode 1's window bitmap and the screen it is shown on (hnm_window.cpp).
struct HnmWindowBitmap;
struct HnmWindowBitmapDeleter {
  void operator()(HnmWindowBitmap* bitmap) const;
};
// Frees the Ogg decoder where its type is known (hnm_audio.cpp).
struct HnmOggDeleter {
  void operator()(HnmOggState* state) const;
};

enum HnmError : std::int32_t {
  kHnmOk = 0,
  kHnmOutOfMemory = 1,
  kHnmOpenRefused = 2,  // running, already open, or the source failed to open
  kHnmReadFailure = 3,  // also Play refused and a slot still busy when running stopped
  kHnmNoPicture = 4,
  kHnmBadVersion = 5,
  kHnmSoundLibrary = 6,
  kHnmDisplayLibrary = 7,
  kHnmWindow = 8,
  kHnmEndOfData = 9,
  kHnmInvalidArgument = 10,
  kHnmThread = 11,
  kHnmSoundDecoder = 12,
  kHnmWaveOut = 13,
};

enum HnmOutputMode : std::int32_t {
  kHnmOutputSurface = 0,
  kHnmOutputWindow = 1,
  kHnmOutputMemory = 2
};

inline constexpr std::int32_t kHnmLibraryVersion = 10000;
// Init flags and the owned byte: objects the player makes and deletes itself.
inline constexpr std::uint32_t kHnmOwnSoundManager = 0x1;
inline constexpr std::uint32_t kHnmOwnDisplayLibrary = 0x2;

// One frame record without its size word, read ahead by the decode thread.
struct HnmFrameSlot {
  std::vector<std::uint8_t> m_Data;  // m_Length bytes, then zeros the decoders may read
  std::uint32_t m_Length = 0;
  std::int32_t m_FrameNumber = 0;
  std::atomic<bool> m_Busy{true};  // while the decode thread fills it

  std::span<const std::uint8_t> Chunks() const { return {m_Data.data(), m_Length}; }
};

using HnmFrameCallback = void (*)(std::intptr_t user);
using HnmChunkCallback = void (*)(hnm::ChunkTag tag, const std::uint8_t* payload,
                                  std::uint32_t length, std::intptr_t user);
// phase 0 before and 1 after the alpha blend; `pitch` in pixels.
using HnmAlphaHook = void (*)(std::uint8_t* buffer, std::int32_t phase, std::int32_t* pitch,
                              std::intptr_t user);

class CHnmPlayer {
 public:
  // Frames with more pixels are refused at the header as out of memory: the player makes its
  // buffers from the header before any frame is read.
  static constexpr std::int64_t kMaxPixels = kCeilingMoviePixels;

  CHnmPlayer();
  ~CHnmPlayer();
  CHnmPlayer(const CHnmPlayer&) = delete;
  CHnmPlayer& operator=(const CHnmPlayer&) = delete;

  std::int32_t Init(std::int32_t version, std::uint32_t flags, CSoundManager* soundManager,
                    CDDLibrary* displayLibrary);
  void Destroy();

  // The name is a path, an archive entry name or a memory address, by the source kind.
  std::int32_t Open(const char* name, std::int32_t pixelType);
  // target: a CDirectDrawSurface (mode 0) or memory (mode 2); mode 1 makes a window bitmap
  // for the window.
  std::int32_t Play(void* target, std::int32_t outputMode, void* window, std::int32_t slots);
  // Plays the movie in a window of the player's own over the parent (a window handle), through
  // the display library or else the window bitmap; a display thread shows each frame.
  std::int32_t PlayInWindow(const char* name, void* parent, std::int32_t frameLimit);
  void Close();
  void Pause();
  void Resume();

  bool SetVolume(std::int32_t volume);
  void SetRate(float framesPerSecond);
  std::shared_ptr<platform::Event> CreateFrameEvent();
  bool SetFrameCallback(HnmFrameCallback callback, std::intptr_t user);
  bool SetChunkCallback(HnmChunkCallback callback, std::intptr_t user);
  void SetAlphaHook(HnmAlphaHook hook, std::intptr_t user);
  bool SetLoop(bool loop);
  // A memory source also needs the block's length: reads past it fail.
  bool SetSource(std::int32_t kind, CBigFile* archive, std::size_t memoryLength = 0);
  bool SetScale(std::int32_t scale);
  bool SetFrameLimit(std::int32_t frames);
  bool SelectTrack(std::int32_t track);
  bool SetWindowed(bool windowed, std::int32_t x, std::int32_t y);
  bool SetUseLibraries(std::uint8_t use);
  void SetOutputPosition(std::int32_t x, std::int32_t y);
  std::int32_t SetPixelFormat(std::int32_t pixelType);

  bool GetAudioFormat(bool* stereo, std::int32_t* sampleRate) const;
  bool IsRunning() const { return m_Running.IsSet(); }
  std::int32_t GetBufferedFrames() const;
  const platform::Mpeg4Image& GetDecoderImage() const { return m_DecoderImage; }
  std::int32_t GetOutputWidth() const { return m_OutputWidth; }
  std::int32_t GetOutputHeight() const { return m_OutputHeight; }
  std::int32_t GetPlayIndex() const { return m_PlayIndex; }
  std::int32_t GetError() const;
  void* GetWindow() const { return m_Window; }
  // Held while a frame's picture is decoded into the output: the owner holds it while it reads
  // the picture, so it never sees half of two frames.
  std::unique_lock<std::mutex> LockPicture() const { return std::unique_lock(m_PictureLock); }

  // Read-only views of the state, for the owner's drawing and for checks.
  const std::uint8_t* GetHeader() const { return m_Header; }
  std::int32_t GetWidth() const { return m_Width; }
  std::int32_t GetHeight() const { return m_Height; }
  std::int32_t GetFrameCount() const { return m_FrameCount; }
  float GetFramesPerSecond() const { return m_FramesPerSecond; }
  std::int32_t GetRingSize() const { return m_RingSize; }
  std::int32_t GetLoops() const { return m_Loops; }
  std::int32_t GetVolume() const { return m_Volume; }
  std::int32_t GetSelectedTrack() const { return m_SelectedTrack; }
  std::int32_t GetBytesPerPixel() const { return m_BytesPerPixel; }
  bool IsOpen() const { return m_Open; }
  CSoundManager* GetSoundManager() const { return m_SoundManager; }
  bool HasSound() const { return m_Audio; }
  bool IsSoundThroughLibrary() const { return m_SoundThroughLibrary; }
  std::uint32_t GetSoundBytesPerFrame() const { return m_SoundBytesPerFrame; }
  // The wave-out device's level (left in the low word); 0 without the device.
  std::uint32_t GetWaveOutVolume() const;
  bool IsFrameTimerActive() const { return m_TimerId != 0; }
  CDDLibrary* GetDisplayLibrary() const { return m_DisplayLibrary; }
  bool IsWindowed() const { return m_Windowed; }
  // Mode 1's picture: output width x height pixels of 2 or 4 bytes; null without one.
  const std::uint8_t* GetWindowBitmapPixels() const;

  // The clock's step: presents one frame (with its sound block when the movie has sound).
  std::int32_t PresentFrame(std::int32_t frameNumber, std::uint8_t* soundBuffer,
                            std::uint32_t soundBytes);

 private:
  void Reset();
  std::int32_t ReadHeader(std::int32_t pixelType);
  std::uint32_t DecodeThread();
  std::int32_t ReadFrame();
  void DispatchChunks(const HnmFrameSlot& slot);
  // The ring entry holding that frame; -1 when none does.
  std::int32_t FindEntry(std::int32_t frameNumber) const;
  void FreeRing();

  bool StartFrameTimer(std::uint32_t periodMs);
  void StopFrameTimer();
  void FrameTimerProc();
  void NotifyFrame();
  void EnsureBlendTables();

  // The picture stage (hnm_player_picture.cpp).
  std::int32_t AllocateBuffers();
  void FreeBuffers();
  std::int32_t SetUpOutput(void* target, std::int32_t outputMode);
  std::int32_t OutputPicture(const HnmFrameSlot& slot);
  bool DecodePicture(std::span<const std::uint8_t> chunks, std::uint8_t* target);
  bool DecodeMpeg4(std::span<const std::uint8_t> payload, std::uint8_t* target);
  bool DecodeJpeg(std::span<const std::uint8_t> payload, std::uint8_t* target);
  void OutputToMemory(std::span<const std::uint8_t> chunks, std::span<const std::uint8_t> alpha);
  void OutputToSurface(std::span<const std::uint8_t> chunks, std::span<const std::uint8_t> alpha);
  void CallAlphaHook(std::uint8_t* buffer, std::int32_t phase, std::int32_t pitch);

  void InitSoundCodec();
  // The player's own window (hnm_window.cpp).
  std::int32_t CreateWindowBitmap(void* window);
  void ShowWindowBitmap();
  void CloseWindowOutput();
  std::uint32_t DisplayThread();
  // The movie's sound (hnm_audio.cpp).
  std::int32_t SetUpSound(const HnmFrameSlot& first);
  std::int32_t StartSound();
  std::int32_t PresentSound(const HnmFrameSlot& slot, std::uint8_t* buffer, std::uint32_t bytes);
  void CloseSound();
  void PauseSound();
  void ResumeSound();
  void SetSoundVolume(std::int32_t volume);
  void SetSoundRate(float framesPerSecond);
  bool GetSoundFormat(bool* stereo, std::int32_t* sampleRate) const;
  std::int32_t SetUpApc(std::span<const std::uint8_t> chunk);
  std::int32_t SetUpOgg(std::span<const std::uint8_t> chunk);
  std::int32_t SizeSound(std::uint32_t rate, std::int32_t channels, std::uint64_t bytesPerFrame,
                         std::uint64_t frames);
  std::int32_t SetUpSoundOutput();
  std::span<const std::uint8_t> FindApcChunk(std::span<const std::uint8_t> chunks) const;
  std::int32_t PresentApc(const HnmFrameSlot& slot, std::uint8_t* buffer, std::uint32_t bytes);
  std::int32_t PresentOgg(const HnmFrameSlot& slot, std::uint8_t* buffer, std::uint32_t bytes);
  // The Sound-library stream's callbacks; the user value is the player.
  static int StreamInfo(const char* name, std::uint32_t* bytes, std::uint32_t* rate,
                        std::uint32_t* bits, std::uint32_t* channels, void* user);
  static int StreamRead(void* buffer, std::uint32_t bytes, void* user);
  static std::int32_t StreamSeek(std::int32_t offset, std::int32_t origin, void* user);
  static int StreamClose(void* user);
  // The wave-out path: a device of the player's own when there is no Sound library.
  std::int32_t OpenWaveOut();
  std::int32_t StartWaveOut();
  std::uint32_t WaveFeedThread();
  void CloseWaveOut();

  std::uint8_t m_Header[hnm::kHeaderSize] = {};
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
  std::int32_t m_WindowX = 0;
  std::int32_t m_WindowY = 0;
  std::int32_t m_OutputX = 0;
  std::int32_t m_OutputY = 0;
  std::int32_t m_FrameCount = 0;
  std::atomic<std::int32_t> m_ReadIndex{0};
  std::atomic<std::int32_t> m_PlayIndex{0};
  std::int32_t m_BytesPerPixel = 2;
  float m_FramesPerSecond = hnm::kDefaultFramesPerSecond;
  hnm::PixelLayout m_Layout = hnm::kPixelLayouts[hnm::kPixel555];
  std::atomic<std::int32_t> m_Loops{0};
  std::int32_t m_OutputMode = kHnmOutputMemory;
  // The one user value of the frame callback, the chunk callback and the alpha hook: each setter
  // stores it for all three. The alpha hook may be set while the movie plays.
  std::atomic<std::intptr_t> m_UserValue{0};
  std::int32_t m_OutputWidth = 0;
  std::int32_t m_OutputHeight = 0;

  // Picture buffers, width x height x bytes per pixel each.
  std::vector<std::uint8_t> m_WorkCopy;
  std::vector<std::uint8_t> m_FrameBuffer;
  std::vector<std::uint8_t> m_EnlargeSource;
  std::vector<std::uint8_t> m_JpegRows;  // 24-bit rows before conversion to the pixel type

  std::atomic<bool> m_Busy{false};
  std::atomic<bool> m_Closing{false};  // exactly while Close runs
  platform::Event m_Running{platform::Event::Reset::kManual};
  // Set by the decode thread once it runs, and left set: Play cannot miss a thread that
  // started and ended before Play looked.
  platform::Event m_Started{platform::Event::Reset::kManual};
  // Set by the decode thread for each slot it fills: a presenter waiting for its frame wakes at
  // once instead of on its next look.
  platform::Event m_SlotReady{platform::Event::Reset::kAuto};
  std::atomic<bool> m_Audio{false};
  std::atomic<bool> m_Open{false};
  bool m_SoundThroughLibrary = false;
  bool m_Windowed = false;
  bool m_Mpeg4Ready = false;
  bool m_JpegReady = false;
  std::uint8_t m_UseLibraries = 255;
  std::atomic<std::int32_t> m_LoopState{
      0};  // the sound path moves it on while the decode thread reads it
  std::uint32_t m_Owned = 0;
  std::int32_t m_SelectedTrack = 0;
  std::int32_t m_TrackCount = 0;
  bool m_JpegRgb = false;
  std::int32_t m_RingSize = 0;
  std::int32_t m_Scale = 0;
  std::uint8_t* m_Target = nullptr;
  CDirectDrawSurface* m_Surface = nullptr;
  std::atomic<std::int32_t> m_Error{kHnmOk};
  // The decode thread's own error: kept apart so that a frame presented meanwhile, which clears
  // the error field, cannot hide the end of the movie.
  std::atomic<std::int32_t> m_DecodeError{kHnmOk};
  void* m_Window = nullptr;
  std::int32_t m_Volume = 100;

  // The frame event and callback change only while stopped, but a last timer tick may still read
  // them as the movie ends: they are read and replaced under this lock.
  mutable std::mutex m_NotifyLock;
  mutable std::mutex m_PictureLock;
  HnmFrameCallback m_FrameCallback = nullptr;
  HnmChunkCallback m_ChunkCallback = nullptr;
  HnmAlphaHook m_AlphaHook = nullptr;
  std::unique_ptr<hnm::BlendTables> m_BlendTables;
  hnm::CopyRecord m_CopyRecord;

  CDDLibrary* m_DisplayLibrary = nullptr;
  // PlayInWindow's picture: the library's surface and the view of it the player draws into.
  CDDSURFACE* m_LibrarySurface = nullptr;
  std::unique_ptr<CDirectDrawSurface> m_LibraryTarget;
  std::unique_ptr<HnmWindowBitmap, HnmWindowBitmapDeleter> m_WindowBitmap;
  std::uint32_t m_OwnWindow = 0;  // the window PlayInWindow made
  platform::Thread m_DisplayThread;
  CSoundManager* m_SoundManager = nullptr;

  // The sound track: 16-bit PCM blocks of one frame each, 32 of them in the output.
  std::int32_t m_SampleRate = 0;
  bool m_Stereo = false;
  std::uint32_t m_SoundBytesPerFrame = 0;
  std::uint32_t m_SoundTotal = 0;
  bool m_Ogg = false;
  std::unique_ptr<StreamDatas> m_Apc;
  std::vector<std::uint8_t> m_SavedApcChunk;  // frame 0's chunk, the seamless loop's source
  std::unique_ptr<HnmOggState, HnmOggDeleter> m_OggState;
  CSMStream* m_Stream = nullptr;
  // Wave-out: the output and mixer under the device, 32 blocks of one frame's sound, and the
  // semaphore counting finished blocks that the feeder thread refills.
  std::unique_ptr<platform::SoundMixer> m_WaveMixer;
  std::unique_ptr<platform::IAudioOutput> m_WaveOutput;
  std::unique_ptr<platform::WaveOut> m_WaveOut;
  std::unique_ptr<platform::Semaphore> m_SoundSemaphore;
  std::vector<std::vector<std::uint8_t>> m_WaveBlocks;
  std::int32_t m_WaveBlockIndex = 0;
  platform::Thread m_WaveThread;

  platform::JpegProperties m_Jpeg;
  platform::Mpeg4Decoder m_Mpeg4;
  platform::Mpeg4Image m_DecoderImage;

  std::unique_ptr<platform::Semaphore> m_FreeSlots;
  std::shared_ptr<platform::Event> m_FrameEvent;
  platform::Thread m_DecodeThread;

  CHnmSource m_Source;
  // The decode thread fills entries and the presenter empties them; the frame number sits
  // beside the pointer so the decode thread never reads a slot the presenter may be freeing.
  struct RingEntry {
    std::atomic<HnmFrameSlot*> m_Slot{nullptr};
    std::atomic<std::int32_t> m_FrameNumber{-1};
  };
  std::unique_ptr<RingEntry[]> m_Ring;  // m_RingSize entries

  std::atomic<std::uint32_t> m_TimerId{0};
  std::atomic<bool> m_SkipNextTick{false};
  std::uint32_t m_TimerPeriod = 0;
  std::atomic<bool> m_InTimerCallback{false};
  std::atomic<std::thread::id> m_TimerThread{};
};
