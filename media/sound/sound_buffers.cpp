// Sounds, the buffer pool, the 3D block and the listener. A sound is decoded once; its plays
// reuse its idle buffers, duplicate one in software mode, or past the memory budget take over
// the least recently started idle buffer of any sound. Real 3D buffers are heard through the
// mixer's 3D model (distance, cone, side and Doppler from their block and the listener);
// emulated ones get a volume and a pan from the listener here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "media/sound/sound_manager.h"
#include "platform/system/monotonic_clock.h"

namespace {

constexpr std::uint32_t kDsErrInvalidParam = 0x80070057;
constexpr std::uint32_t kDsErrOutOfMemory = 0x8007000E;
// A record whose flags' low byte is 64 or more is skipped by both the per-sound search and the
// stealing scan.
constexpr std::uint32_t kLowByteReserved = 64;  // paused or reserved buffers are never chosen

// Cuts the pointer to 32 bits for the %x traces; on a 64-bit build only its low half appears, so
// two traces can match for different buffers.
std::uint32_t TraceId(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// A record without a buffer is not idle, so released records are neither reused nor stolen; idle
// means neither the playing nor the looping status bit is set.
bool Idle(const CSMBuffer& record) {
  return record.buffer &&
         (record.buffer->Status() & (platform::kBufferPlaying | platform::kBufferLooping)) == 0;
}

bool Choosable(const CSMBuffer& record) { return (record.flags & 0xFF) < kLowByteReserved; }

// A bound buffer of the kind the selection flags ask for.
bool Fits(const CSMBuffer& record, std::uint32_t select) {
  // The notified bit must match both ways: a notified request takes only notified records, a plain
  // one only plain records.
  if (!Choosable(record)) return false;
  if (((record.flags & kSmBufferNotified) != 0) != ((select & kSmSelectNotified) != 0)) {
    return false;
  }
  if (select & kSmSelect3D) return record.is3D;
  if (record.is3D) return false;
  // A 2D request without the emulated bit also accepts emulated-3D records; with it, only those.
  return !(select & kSmSelectEmulated) || (record.flags & kSmBufferEmulated3D) != 0;
}

// Where the listener hears an emulated source: volume 0..100 and pan -100..100. The pan's front
// lies on the x-z plane; a front without one there counts as +x.
struct Placement {
  std::int32_t volume = 100;
  std::int32_t pan = 0;
};

// Volume is 100 inside minDistance, minDistance x 100 / distance within the range (min 1, distance
// 4 gives 25), and fixed at minDistance x 100 / maxDistance beyond it; a source behind the
// listener's x-z front then loses 5 percent.
Placement Place(const platform::Listener3D& listener, const platform::Source3D& source) {
  const double dx = double{source.position.x} - listener.position.x;
  const double dy = double{source.position.y} - listener.position.y;
  const double dz = double{source.position.z} - listener.position.z;
  double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Keeps the divisions below finite when the source sits on the listener; the pan is then 0 since
  // every offset is 0.
  if (distance == 0) distance = 1e-4;
  const double fx = listener.front.x, fz = listener.front.z;
  double px = fx, pz = fz;
  if (px == 0 && pz == 0) px = 1;
  const double n = std::sqrt(px * px + pz * pz);

  Placement placement;
  double volume = 100;
  if (distance >= source.minDistance) {
    if (distance < source.maxDistance) {
      volume = source.minDistance * 100 / distance;
    } else {
      // A zero maxDistance always lands here, since distance is never below 0, and gives silence
      // instead of a division by zero.
      volume = source.maxDistance == 0 ? 0 : source.minDistance * 100 / source.maxDistance;
    }
  }
  // Uses the raw front: a front with no x-z part gives a zero product, so the source never counts
  // as behind.
  if (dx * fx + dz * fz < 0) volume *= 0.95;
  placement.volume = static_cast<std::int32_t>(volume);
  // The x-z cross product of offset and front, over the front's length, is the signed sideways
  // distance; dividing by the full 3D distance keeps the pan within -100..100. Front (0,0,1) with
  // a source at (1,0,0) gives (1x1 - 0x0)/1/1 x 100 = 100; a source at (0,0,5) gives 0, and height
  // shrinks the pan.
  placement.pan = static_cast<std::int32_t>(100 * ((dx * pz - dz * px) / n) / distance);
  return placement;
}

}  // namespace

bool CSoundManager::CheckOpen() {
  if (m_Opened) return true;
  SetLastError(kSmNotOpened);
  return false;
}

// Checks run in order (not open, not opened with 3D, no listener when needListener is set) and
// only the first failure is recorded.
bool CSoundManager::Check3D(bool needListener) {
  if (!CheckOpen()) return false;
  if (!(m_Flags & kSmOpen3D)) {
    SetLastError(kSmNot3D);
    return false;
  }
  if (needListener && !m_Listener.present) {
    SetLastError(kSmNoListener);
    return false;
  }
  return true;
}

// Scales the attenuation for a 0..100 volume by m_MasterVolume as a percentage: a master of 50
// halves it, 100 leaves it as is.
std::int32_t CSoundManager::BufferAttenuation(std::int32_t volume) const {
  return VolumeToAttenuation(0, 100, volume) * m_MasterVolume / 100;
}

int CSoundManager::LoadSoundUser(const char* name, CSMSound* sound, SmOpenProc open,
                                 SmReadProc read, SmCloseProc close, void* user,
                                 std::uint32_t flags) {
  SetLastError(kSmOk);
  const void* required[] = {name, sound, reinterpret_cast<const void*>(open),
                            reinterpret_cast<const void*>(read),
                            reinterpret_cast<const void*>(close)};
  // The detail is the null argument's 1-based position: a null name reports 1, a null close 5;
  // user may be null.
  for (std::uint32_t i = 0; i < std::size(required); ++i) {
    if (required[i] == nullptr) {
      SetLastError(kSmInvalidArgument, i + 1);
      return 0;
    }
  }
  *sound = CSMSound{};
  sound->size = kSizeCSMSound;
  sound->name = name;
  sound->open = open;
  sound->read = read;
  sound->close = close;
  sound->user = user;
  sound->flags = flags;
  // Clears the sound but keeps flags and user, so the caller still holds its user pointer and its
  // free-user flag after a failed load.
  auto fail = [&](std::int32_t code, std::uint32_t detail) {
    const std::uint32_t keptFlags = sound->flags;
    void* keptUser = sound->user;
    *sound = CSMSound{};
    sound->flags = keptFlags;
    sound->user = keptUser;
    SetLastError(code, detail);
    return 0;
  };

  std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  // A failed open is not followed by close; each later path closes exactly once.
  if (!open(name, &bytes, &rate, &bits, &channels, user)) return fail(kSmUserInfoFailed, 0);
  sound->desc.bytes = bytes;
  sound->desc.format = {static_cast<std::uint16_t>(channels), static_cast<std::uint16_t>(bits),
                        rate};
  // A sound not held keeps only its size and format; FillFromSound reopens the source for each
  // buffer it fills.
  if (flags & kSmSoundNotHeld) {
    close(user);
    return 1;
  }
  // 64-bit arithmetic: a reported size near 4 GB must not wrap to a small block.
  const std::uint64_t room = std::uint64_t{bytes} + 16;
  // 16 bytes beyond the data are allocated and zeroed; read then fills exactly bytes before them.
  sound->data.reset(new (std::nothrow) std::uint8_t[room]);
  if (!sound->data) {
    close(user);
    return fail(kSmOutOfMemory, kDsErrOutOfMemory);
  }
  std::memset(sound->data.get() + bytes, 0, 16);
  if (!read(sound->data.get(), bytes, user)) {
    close(user);
    return fail(kSmUserReadFailed, 0);
  }
  close(user);
  return 1;
}

int CSoundManager::ReleaseSound(CSMSound* sound) {
  SetLastError(kSmOk);
  if (sound == nullptr || sound->size != kSizeCSMSound) {
    SetLastError(kSmInvalidArgument, 1);
    return 0;
  }
  // Slots taken over by another sound hold -1 or a record whose sound differs, so only records
  // still bound to this sound are released and freed.
  for (const std::int32_t index : sound->indices) {
    CSMBuffer* record = index < 0 ? nullptr : PoolBuffer(static_cast<std::size_t>(index));
    if (record == nullptr || record->sound != sound) continue;
    ReleaseBuffer(record);
    FreeRecord(record);
  }
  // The user block is released with std::free, so with kSmSoundFreeUser it must come from
  // malloc-family allocation.
  if (sound->flags & kSmSoundFreeUser) std::free(sound->user);
  *sound = CSMSound{};
  return 1;
}

// Replaces whatever the slot held, destroying any record there; if allocation fails the slot is
// left empty for TakeRecord to reuse.
CSMBuffer* CSoundManager::NewRecordAt(std::int32_t slot) {
  auto record = std::unique_ptr<CSMBuffer>(new (std::nothrow) CSMBuffer);
  auto& place = m_Pool[static_cast<std::size_t>(slot)];
  place = std::move(record);
  if (!place) {
    SetLastError(kSmFatal, kDsErrOutOfMemory);
    return nullptr;
  }
  place->size = kSizeCSMBuffer;
  place->owner = this;
  return place.get();
}

// Nothing here erases a slot, only empties it, so a slot number stays valid and can be kept in a
// sound's indices; the first empty slot is reused before the pool grows.
CSMBuffer* CSoundManager::TakeRecord(std::int32_t* slot) {
  auto empty = std::find(m_Pool.begin(), m_Pool.end(), nullptr);
  if (empty == m_Pool.end()) empty = m_Pool.insert(m_Pool.end(), nullptr);
  *slot = static_cast<std::int32_t>(empty - m_Pool.begin());
  return NewRecordAt(*slot);
}

// A record not found in the pool is left alone.
void CSoundManager::FreeRecord(CSMBuffer* record) {
  const std::int32_t slot = SlotOf(record);
  if (slot >= 0) m_Pool[static_cast<std::size_t>(slot)].reset();
}

std::int32_t CSoundManager::SlotOf(const CSMBuffer* record) const {
  for (std::size_t i = 0; i < m_Pool.size(); ++i) {
    if (m_Pool[i].get() == record) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool CSoundManager::CreateSecondary(CSMBuffer* record, const SmBufferDesc& desc,
                                    std::uint32_t select) {
  const bool is3D = (select & kSmSelect3D) != 0;
  // Muting at max distance applies only to real 3D buffers, and only when the manager was not
  // opened with kSmNoMute3DAtMaxDistance.
  const bool muteAtMaxDistance = is3D && !(m_Flags & kSmNoMute3DAtMaxDistance);
  record->buffer = m_Mixer->CreateBuffer(desc.format, desc.bytes, is3D, muteAtMaxDistance);
  if (!record->buffer) {
    SetLastError(kSmAllocateBuffer, kDsErrInvalidParam);
    return false;
  }
  record->is3D = is3D;
  record->muteAtMaxDistance = muteAtMaxDistance;
  // The first 3D buffer probes the reverb: the mixer has no property set, so neither the
  // reverb nor the buffer property set is usable.
  if (is3D && (m_ReverbState & 1)) m_ReverbState = 0;
  // These bits are what Fits matches against later requests.
  if (select & kSmSelectNotified) record->flags |= kSmBufferNotified;
  if (select & kSmSelectEmulated) record->flags |= kSmBufferEmulated3D;
  record->bytes = desc.bytes;
  // Counted against m_MemoryBudget in SelectBuffer; ReleaseBuffer takes the same bytes back.
  m_TotalBufferBytes += desc.bytes;
  Trace("DS Sound buffer of specified type created at %x", TraceId(record->buffer.get()));
  return true;
}

bool CSoundManager::WriteBuffer(CSMBuffer* record, std::uint32_t offset, const void* data,
                                std::uint32_t bytes) {
  platform::SoundBuffer::Locked locked;
  // The locked region may come back in two parts when it wraps the buffer's end; the data is
  // copied across both in order.
  if (!record->buffer->Lock(offset, bytes, &locked)) {
    SetLastError(kSmLockFailed, kDsErrInvalidParam);
    return false;
  }
  const auto* from = static_cast<const std::uint8_t*>(data);
  std::memcpy(locked.part1, from, locked.bytes1);
  if (locked.part2) std::memcpy(locked.part2, from + locked.bytes1, locked.bytes2);
  if (!record->buffer->Unlock(locked)) {
    SetLastError(kSmUnlockFailed, kDsErrInvalidParam);
    return false;
  }
  return true;
}

bool CSoundManager::FillFromSound(CSMBuffer* record, CSMSound* sound) {
  const std::uint32_t bytes = sound->desc.bytes;
  // A filled sound has no bytes of its own: its fill callback writes straight into the locked
  // buffer, and without a callback the buffer is left as it is.
  if (sound->flags & kSmSoundFilled) {
    platform::SoundBuffer::Locked locked;
    if (!record->buffer->Lock(0, 0, &locked, false, true)) {
      SetLastError(kSmLockFailed, kDsErrInvalidParam);
      return false;
    }
    if (locked.part2) Trace("Problem : should not have two buffers portions");
    if (sound->fill) sound->fill(sound, locked.part1, locked.bytes1, sound->user);
    if (!record->buffer->Unlock(locked)) {
      SetLastError(kSmUnlockFailed, kDsErrInvalidParam);
      return false;
    }
    return true;
  }
  if (!(sound->flags & kSmSoundNotHeld)) return WriteBuffer(record, 0, sound->data.get(), bytes);
  // Not held: read again through the source for this fill only.
  std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[std::uint64_t{bytes} + 16]);
  if (!data) {
    SetLastError(kSmOutOfMemory, kDsErrOutOfMemory);
    return false;
  }
  std::uint32_t b = 0, rate = 0, bits = 0, channels = 0;
  if (!sound->open(sound->name.c_str(), &b, &rate, &bits, &channels, sound->user)) {
    SetLastError(kSmUserInfoFailed);
    return false;
  }
  // The source must now report at least the size first loaded, else the fill fails without
  // reading; the source is closed either way.
  const bool read = b >= bytes && sound->read(data.get(), bytes, sound->user);
  sound->close(sound->user);
  if (!read) {
    SetLastError(kSmUserReadFailed);
    return false;
  }
  return WriteBuffer(record, 0, data.get(), bytes);
}

void CSoundManager::BindBuffer(CSMBuffer* record, CSMSound* sound, std::int32_t slot) {
  // bufferCount counts binds and is not lowered when a buffer is taken away; activeCount is, and
  // the slot then stays in indices as -1.
  record->sound = sound;
  sound->indices.push_back(slot);
  ++sound->bufferCount;
  ++sound->activeCount;
  Trace("Adding buffer %d for sound %s (current=%d,max=%d)", slot, sound->name.c_str(),
        sound->activeCount, sound->bufferCount);
}

CSMBuffer* CSoundManager::SelectBuffer(CSMSound* sound, std::uint32_t select) {
  CSMBuffer* similar = nullptr;
  // First choice is an idle fitting buffer of this sound; the first fitting busy one is kept for
  // duplication.
  for (const std::int32_t index : sound->indices) {
    CSMBuffer* record = index < 0 ? nullptr : PoolBuffer(static_cast<std::size_t>(index));
    if (record == nullptr || record->sound != sound || !Fits(*record, select)) continue;
    if (Idle(*record)) return record;
    if (similar == nullptr) similar = record;
  }
  Trace("Can't find ready CSM buffer of specified type with that sound");

  std::int32_t slot = -1;
  // In software mode a busy buffer is duplicated instead of created; the duplicate's bytes stay 0,
  // so it adds nothing to m_TotalBufferBytes and is not filled again.
  if (similar != nullptr && m_SoftwareMode) {
    CSMBuffer* record = TakeRecord(&slot);
    if (record == nullptr) return nullptr;
    record->buffer = similar->buffer->Duplicate();
    record->is3D = similar->is3D;
    record->muteAtMaxDistance = similar->muteAtMaxDistance;
    record->params = similar->params;
    if (select & kSmSelectNotified) record->flags |= kSmBufferNotified;
    if (select & kSmSelectEmulated) record->flags |= kSmBufferEmulated3D;
    Trace("Duplicating similar buffer.");
    BindBuffer(record, sound, slot);
    return record;
  }

  CSMBuffer* record = nullptr;
  // The 64-bit sum cannot wrap. With a budget of 1,000,000, a total of 900,000 and a 100,000-byte
  // sound, the sum reaches the budget and the oldest idle buffer of any sound, this one included,
  // is taken.
  if (std::uint64_t{m_TotalBufferBytes} + sound->desc.bytes >= m_MemoryBudget) {
    const std::uint32_t now = platform::TimeGetTime();
    CSMBuffer* oldest = nullptr;
    for (const auto& candidate : m_Pool) {
      if (!candidate || !Choosable(*candidate) || !Idle(*candidate)) continue;
      // Unsigned ages stay correct across the millisecond clock's wrap; a buffer started this very
      // millisecond has age 0 and is passed over.
      const std::uint32_t age = now - candidate->lastStart;
      if (age > 0 && (oldest == nullptr || age > now - oldest->lastStart)) {
        oldest = candidate.get();
      }
    }
    if (oldest != nullptr) {
      Trace("Founded other CSM 2D/3D buffer no more used %x", TraceId(oldest));
      slot = SlotOf(oldest);
      if (CSMSound* owner = oldest->sound) {
        // The owner keeps the slot's place as -1, so its walks skip the slot and never mistake the
        // new record for its own.
        std::replace(owner->indices.begin(), owner->indices.end(), slot, -1);
        --owner->activeCount;
        Trace("Suppressing buffer %d for sound %s (current=%d,max=%d)", slot, owner->name.c_str(),
              owner->activeCount, owner->bufferCount);
      }
      // The old buffer's bytes leave the total before CreateSecondary adds the new buffer's.
      ReleaseBuffer(oldest);
      record = NewRecordAt(slot);  // a fresh record in the same slot
      if (record == nullptr) return nullptr;
    }
  }
  // Under budget, or nothing idle to take: an empty or new slot is used.
  if (record == nullptr) {
    Trace("cannot find another CSM 2D/3D buffer");
    record = TakeRecord(&slot);
    if (record == nullptr) return nullptr;
    Trace("Creating new CSM buffer of specified type at %x (%d)", TraceId(record), slot);
  }
  // On failure the record is released and its slot emptied; a slot taken over from another sound
  // then belongs to neither sound.
  if (!CreateSecondary(record, sound->desc, select) || !FillFromSound(record, sound)) {
    ReleaseBuffer(record);
    FreeRecord(record);
    return nullptr;
  }
  BindBuffer(record, sound, slot);
  return record;
}

CSMBuffer* CSoundManager::CreateEmptyBuffer(std::uint32_t bytes, const platform::PcmFormat& format,
                                            std::uint32_t select) {
  if (bytes < 1) {
    SetLastError(kSmInvalidArgument, 1);
    return nullptr;
  }
  // Exactly one of the 3D and 2D bits must be set; both or neither fail with detail 5.
  if (((select & kSmSelect3D) != 0) == ((select & kSmSelect2D) != 0)) {
    SetLastError(kSmInvalidArgument, 5);
    return nullptr;
  }
  std::int32_t slot = -1;
  CSMBuffer* record = TakeRecord(&slot);
  if (record == nullptr) return nullptr;
  SmBufferDesc desc;
  desc.bytes = bytes;
  desc.format = format;
  if (!CreateSecondary(record, desc, select)) {
    FreeRecord(record);
    return nullptr;
  }
  // The record is bound to no sound and not filled; SetBufferPosition bounds it by the buffer's
  // own size.
  return record;
}

void CSoundManager::ReleaseBuffer(CSMBuffer* record) {
  // The min keeps the total from wrapping below zero; duplicates carry 0 bytes and subtract
  // nothing.
  m_TotalBufferBytes -= std::min(m_TotalBufferBytes, record->bytes);
  record->bytes = 0;
  // Once a buffer had cues, a tick that ended them itself may still hold the lock: taking it
  // here waits for that tick before the record can go.
  if (record->stopEvent) StopNotifications(record);
  // The record stays in its slot; callers either free it with FreeRecord or give it a new buffer.
  record->flags = 0;
  record->buffer.reset();
}

bool CSoundManager::PlayBuffer(CSMBuffer* record, std::uint32_t playFlags, std::uint32_t keep) {
  // A play's loop and defaults bits replace the last play's; the buffer's own bits stay.
  record->flags = (record->flags & ~(kSmPlayLoop | kSmPlayDefaults)) | playFlags;
  if (playFlags & kSmPlayDefaults) {
    SetBufferPan(record, m_DefaultPan);
    SetBufferVolume(record, m_DefaultVolume);
    SetBufferFrequency(record, m_DefaultFrequency);
    SetBufferPosition(record, m_DefaultStart);
  } else {
    // Keep bit 1 keeps the pan and bit 2 the volume; PlaySound3D passes 3 for emulated buffers so
    // the volume and pan Place3D just set survive.
    if (!(keep & 1)) SetBufferPan(record, 0);
    if (!(keep & 2)) SetBufferVolume(record, 100);
    // Frequency 0 is passed on unclamped, and the play starts at byte 0.
    SetBufferFrequency(record, 0);
    SetBufferPosition(record, 0);
  }
  record->buffer->Play((playFlags & kSmPlayLoop) != 0);
  // Stealing in SelectBuffer picks the idle buffer whose lastStart is oldest.
  record->lastStart = platform::TimeGetTime();
  return true;
}

bool CSoundManager::StopBuffer(CSMBuffer* record) {
  record->buffer->Stop();
  // Stopping clears a pause, so a later ResumeBuffer fails with kSmContinueFailed.
  record->flags &= ~kSmBufferPaused;
  if (record->notifying) StopNotifications(record);
  return true;
}

bool CSoundManager::PauseBuffer(CSMBuffer* record) {
  record->buffer->Stop();
  record->flags |= kSmBufferPaused;
  return true;
}

bool CSoundManager::ResumeBuffer(CSMBuffer* record) {
  // Only a paused buffer resumes; it loops again if its last play looped or it is a stream buffer.
  if (!(record->flags & kSmBufferPaused)) {
    SetLastError(kSmContinueFailed, 0);
    return false;
  }
  record->buffer->Play((record->flags & (kSmPlayLoop | kSmBufferStream)) != 0);
  record->flags &= ~kSmBufferPaused;
  return true;
}

bool CSoundManager::SetBufferVolume(CSMBuffer* record, std::int32_t volume) {
  // The attenuation is kept on the record as well as set on the buffer.
  record->volume = BufferAttenuation(volume);
  record->buffer->SetVolume(record->volume);
  return true;
}

bool CSoundManager::SetBufferPan(CSMBuffer* record, std::int32_t pan) {
  // A real 3D buffer's side comes from its place: its own pan stays centred.
  record->buffer->SetPan(record->is3D ? 0 : PanToDirectSound(pan));
  return true;
}

bool CSoundManager::SetBufferFrequency(CSMBuffer* record, std::uint32_t frequency) {
  record->buffer->SetFrequency(
      frequency == 0 ? 0 : std::clamp(frequency, platform::kFrequencyMin, platform::kFrequencyMax));
  return true;
}

bool CSoundManager::SetBufferPosition(CSMBuffer* record, std::uint32_t position) {
  // A stream buffer has no sound: its own size bounds it.
  const std::uint32_t bytes = record->sound ? record->sound->desc.bytes : record->buffer->Bytes();
  // Clamped to the last byte: a 1,000-byte sound asked for 5,000 starts at 999, and a zero-size
  // buffer at 0.
  if (!record->buffer->SetCurrentPosition(std::min(position, bytes ? bytes - 1 : 0))) {
    SetLastError(kSmPositionFailed, kDsErrInvalidParam);
    return false;
  }
  return true;
}

bool CSoundManager::SetBuffer3D(CSMBuffer* record, const CSM3DParams& params) {
  // A plain 2D buffer refuses, which ends a ForEachBuffer walk and makes SetSound3DParams return 0
  // without reaching later buffers.
  if (!record->is3D && !(record->flags & kSmBufferEmulated3D)) return false;
  record->params = params;
  Place3D(record);
  return true;
}

void CSoundManager::Place3D(CSMBuffer* record) {
  if (!record->buffer) return;
  // An emulated buffer's volume and pan are recomputed from the stored listener each time,
  // overwriting any set by SetBufferVolume or SetBufferPan.
  if (record->flags & kSmBufferEmulated3D) {
    const Placement placement = Place(m_Listener.listener, record->params.params);
    record->volume = BufferAttenuation(placement.volume);
    record->buffer->SetVolume(record->volume);
    record->buffer->SetPan(PanToDirectSound(placement.pan));
    return;
  }
  if (record->is3D) record->buffer->SetSource3D(record->params.params);
}

template <typename Operation>
int CSoundManager::ForEachBuffer(CSMSound* sound, Operation operation) {
  // Emptied, taken-over (-1 or another sound) and bufferless records are skipped; the first
  // failing operation stops the walk with 0, leaving later buffers unchanged.
  for (const std::int32_t index : sound->indices) {
    CSMBuffer* record = index < 0 ? nullptr : PoolBuffer(static_cast<std::size_t>(index));
    if (record == nullptr || record->sound != sound || !record->buffer) continue;
    if (!operation(record)) return 0;
  }
  return 1;
}

namespace {

bool ValidSound(CSoundManager& manager, const CSMSound* sound) {
  if (sound != nullptr && sound->size == kSizeCSMSound) return true;
  manager.SetLastError(kSmInvalidArgument, 1);
  return false;
}

bool Valid3DParams(CSoundManager& manager, const CSM3DParams* params, std::uint32_t argument) {
  if (params != nullptr && params->size == kSizeCSM3DParams) return true;
  manager.SetLastError(kSmInvalidArgument, argument);
  return false;
}

}  // namespace

int CSoundManager::PlaySound2D(CSMSound* sound, std::uint32_t playFlags) {
  SetLastError(kSmOk);
  if (!CheckOpen() || !ValidSound(*this, sound)) return 0;
  Trace("Playing 2D sound %s", sound->name.c_str());
  CSMBuffer* record = SelectBuffer(sound, kSmSelect2D);
  if (record == nullptr || !PlayBuffer(record, playFlags, 0)) return 0;
  // The pool slot names the play while its record lives.
  m_LastInstance = SlotOf(record);
  Trace("Playing DS 2D sound buffer at %x. Sound instance=%d", TraceId(record->buffer.get()),
        m_LastInstance);
  return 1;
}

int CSoundManager::PlaySound3D(CSMSound* sound, const CSM3DParams* params,
                               std::uint32_t playFlags) {
  SetLastError(kSmOk);
  if (!CheckOpen() || !ValidSound(*this, sound) || !Valid3DParams(*this, params, 2)) return 0;
  // A listener need not be present to play; Check3D is asked without it.
  if (!Check3D(false)) return 0;
  Trace("Playing 3D sound %s", sound->name.c_str());
  const bool emulated = (m_Flags & kSmEmulate3D) != 0;
  CSMBuffer* record = SelectBuffer(sound, emulated ? kSmSelect2D | kSmSelectEmulated : kSmSelect3D);
  if (record == nullptr) return 0;
  // SelectBuffer returns only real 3D or emulated records here, so the block is always stored and
  // applied before the play.
  SetBuffer3D(record, *params);
  if (!CommitListener() || !PlayBuffer(record, playFlags, emulated ? 3 : 0)) return 0;
  m_LastInstance = SlotOf(record);
  Trace("Playing DS 3D sound buffer at %x. Sound instance=%d", TraceId(record->buffer.get()),
        m_LastInstance);
  return 1;
}

int CSoundManager::StopSound(CSMSound* sound) {
  SetLastError(kSmOk);
  if (!ValidSound(*this, sound)) return 0;
  return ForEachBuffer(sound, [this](CSMBuffer* record) { return StopBuffer(record); });
}

int CSoundManager::PauseSound(CSMSound* sound) {
  SetLastError(kSmOk);
  if (!ValidSound(*this, sound)) return 0;
  return ForEachBuffer(sound, [this](CSMBuffer* record) { return PauseBuffer(record); });
}

int CSoundManager::ResumeSound(CSMSound* sound) {
  SetLastError(kSmOk);
  if (!ValidSound(*this, sound)) return 0;
  // The walk stops at the first buffer that is not paused, so an idle unpaused one returns 0 and
  // leaves later paused buffers paused.
  return ForEachBuffer(sound, [this](CSMBuffer* record) { return ResumeBuffer(record); });
}

int CSoundManager::SetSoundVolume(CSMSound* sound, std::int32_t volume) {
  SetLastError(kSmOk);
  if (!ValidSound(*this, sound)) return 0;
  // An out-of-range volume reports detail 2, the volume argument.
  if (volume < 0 || volume > 100) {
    SetLastError(kSmInvalidArgument, 2);
    return 0;
  }
  return ForEachBuffer(
      sound, [this, volume](CSMBuffer* record) { return SetBufferVolume(record, volume); });
}

int CSoundManager::SetSoundPan(CSMSound* sound, std::int32_t pan) {
  SetLastError(kSmOk);
  if (!ValidSound(*this, sound)) return 0;
  if (pan < -100 || pan > 100) {
    SetLastError(kSmInvalidArgument, 2);
    return 0;
  }
  return ForEachBuffer(sound, [this, pan](CSMBuffer* record) { return SetBufferPan(record, pan); });
}

int CSoundManager::SetSoundFrequency(CSMSound* sound, std::uint32_t frequency) {
  SetLastError(kSmOk);
  if (!ValidSound(*this, sound)) return 0;
  return ForEachBuffer(sound, [this, frequency](CSMBuffer* record) {
    return SetBufferFrequency(record, frequency);
  });
}

// A sound with no live buffers counts as not playing.
int CSoundManager::IsSoundPlaying(CSMSound* sound) {
  SetLastError(kSmOk);
  if (!ValidSound(*this, sound)) return 0;
  // The walk stops at the first buffer that is not idle.
  return ForEachBuffer(sound, [](CSMBuffer* record) { return Idle(*record); }) ? 0 : 1;
}

int CSoundManager::SetSound3DParams(CSMSound* sound, const CSM3DParams* params) {
  SetLastError(kSmOk);
  if (!ValidSound(*this, sound) || !Valid3DParams(*this, params, 2)) return 0;
  return ForEachBuffer(sound,
                       [this, params](CSMBuffer* record) { return SetBuffer3D(record, *params); });
}

// Needs 3D but not a listener; the block starts at the platform defaults with the cone orientation
// zeroed.
int CSoundManager::Init3DParams(CSM3DParams* params) {
  SetLastError(kSmOk);
  if (!Check3D(false)) return 0;
  if (params == nullptr) {
    SetLastError(kSmInvalidArgument, 1);
    return 0;
  }
  params->size = kSizeCSM3DParams;
  params->params = platform::Source3D{};
  params->params.coneOrientation = {0, 0, 0};
  return 1;
}

namespace {

// The block setters share their checks; each then changes one field.
template <typename Change>
int Set3D(CSoundManager& manager, bool ready, CSM3DParams* params, Change change) {
  manager.SetLastError(kSmOk);
  if (!ready) return 0;
  // The block is argument 1 in each setter's error detail.
  if (!Valid3DParams(manager, params, 1)) return 0;
  change(params->params);
  return 1;
}

}  // namespace

int CSoundManager::Set3DConeAngles(CSM3DParams* params, std::uint32_t inside,
                                   std::uint32_t outside) {
  return Set3D(*this, Check3D(false), params, [&](platform::Source3D& source) {
    source.insideConeAngle = inside;
    source.outsideConeAngle = outside;
  });
}

int CSoundManager::Set3DConeOrientation(CSM3DParams* params, float x, float y, float z) {
  return Set3D(*this, Check3D(false), params, [&](platform::Source3D& source) {
    source.coneOrientation = {x, y, z};
    // The vector is stored and then passed through ConvertVector, as positions and the listener's
    // vectors are.
    ConvertVector(&source.coneOrientation);
  });
}

int CSoundManager::Set3DConeOutsideVolume(CSM3DParams* params, std::int32_t volume) {
  return Set3D(*this, Check3D(false), params, [&](platform::Source3D& source) {
    // Stored as the attenuation for a 0..100 volume, without the master volume that
    // BufferAttenuation applies.
    source.coneOutsideVolume = VolumeToAttenuation(0, 100, volume);
  });
}

int CSoundManager::Set3DMaxDistance(CSM3DParams* params, float distance) {
  return Set3D(*this, Check3D(false), params,
               [&](platform::Source3D& source) { source.maxDistance = distance; });
}

int CSoundManager::Set3DMinDistance(CSM3DParams* params, float distance) {
  // Distances are stored as given; Place treats a zero maxDistance as silence.
  return Set3D(*this, Check3D(false), params,
               [&](platform::Source3D& source) { source.minDistance = distance; });
}

int CSoundManager::Set3DPosition(CSM3DParams* params, float x, float y, float z) {
  return Set3D(*this, Check3D(false), params, [&](platform::Source3D& source) {
    source.position = {x, y, z};
    ConvertVector(&source.position);
  });
}

int CSoundManager::SetListenerOrientation(float frontX, float frontY, float frontZ, float topX,
                                          float topY, float topZ) {
  SetLastError(kSmOk);
  if (!Check3D(true)) return 0;
  m_Listener.listener.front = {frontX, frontY, frontZ};
  m_Listener.listener.top = {topX, topY, topZ};
  ConvertVector(&m_Listener.listener.front);
  ConvertVector(&m_Listener.listener.top);
  // Only the stored listener changes; emulated buffers keep their volume and pan until their block
  // is set again.
  m_ListenerChanged = true;
  return 1;
}

int CSoundManager::SetListenerPosition(float x, float y, float z) {
  SetLastError(kSmOk);
  if (!Check3D(true)) return 0;
  m_Listener.listener.position = {x, y, z};
  ConvertVector(&m_Listener.listener.position);
  m_ListenerChanged = true;
  return 1;
}
