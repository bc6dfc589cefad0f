/*
 * Issues handles that pack a slot index with a generation, and resolves them back to shared
 * objects. Insert fills a slot and encodes it; Lookup, Remove and Replace decode a value and
 * accept it only while its generation matches the slot's. Remove then advances the generation and
 * queues the slot for reuse. One mutex guards the slots, the free queue and the live count, and
 * Decode must run with it held because it reads the slot count.
 */
#include "platform/kernel/handle_table.h"

#include "platform/kernel.h"

namespace platform {

namespace {
// Slots freed this many times before reuse of the oldest begins: keeps the
// table small while a handle closed a moment ago cannot come back at once.
constexpr size_t kMinFreeBeforeReuse = 1024;
constexpr uint32_t kGenerationMask = (1u << HandleTable::kGenerationBits) - 1;
}  // namespace

HandleTable& HandleTable::Get() {
  // Never destroyed: threads may still close handles during process exit.
  static HandleTable* table = new HandleTable();
  return *table;
}

HandleTable::HandleTable() {
  slots_.resize(1);  // slot 0 is never used, so no handle is 0
}

HANDLE HandleTable::Encode(uint32_t slot, uint32_t generation) {
  // Slot 5 at generation 3 gives (3 << 20) | (5 << 2) = 0x300014.
  uintptr_t value = (static_cast<uintptr_t>(generation) << (kSlotBits + 2)) |
                    (static_cast<uintptr_t>(slot) << 2);
  return reinterpret_cast<HANDLE>(value);
}

bool HandleTable::Decode(HANDLE handle,
                         uint32_t* slot,
                         uint32_t* generation) const {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  // Two zero bits, 18 of slot and 11 of generation make 31 bits, so a larger value, such as the
  // pseudo handle -1, was never issued.
  if (value == 0 || (value & 3) != 0 || value >= (uintptr_t{1} << 31))
    return false;
  *slot = static_cast<uint32_t>((value >> 2) & (kMaxSlots - 1));
  *generation =
      static_cast<uint32_t>(value >> (kSlotBits + 2)) & kGenerationMask;
  return *slot != 0 && *slot < slots_.size();
}

HANDLE HandleTable::Insert(std::shared_ptr<Object> object) {
  if (!object)
    return nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  uint32_t slot;
  // Until more than 1024 slots wait, the table grows instead; once it is at kMaxSlots, the oldest
  // free slot is taken however few there are.
  if (free_.size() > kMinFreeBeforeReuse ||
      (slots_.size() >= kMaxSlots && !free_.empty())) {
    slot = free_.front();
    free_.pop_front();
  } else if (slots_.size() < kMaxSlots) {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  slots_[slot].object = std::move(object);
  ++live_;
  return Encode(slot, slots_[slot].generation);
}

std::shared_ptr<Object> HandleTable::Lookup(HANDLE handle) const {
  std::lock_guard<std::mutex> hold(lock_);
  uint32_t slot, generation;
  if (!Decode(handle, &slot, &generation))
    return nullptr;
  const Slot& s = slots_[slot];
  if (s.generation != generation)
    return nullptr;
  return s.object;
}

std::shared_ptr<Object> HandleTable::Lookup(HANDLE handle,
                                            ObjectType type) const {
  // This call takes and releases the lock itself; the type can be read afterwards because it is
  // const and the reference keeps the object alive.
  std::shared_ptr<Object> object = Lookup(handle);
  if (object && object->type() != type)
    return nullptr;
  return object;
}

std::shared_ptr<Object> HandleTable::Remove(HANDLE handle, bool kernel_only) {
  std::shared_ptr<Object> object;
  {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t slot, generation;
    if (!Decode(handle, &slot, &generation))
      return nullptr;
    Slot& s = slots_[slot];
    if (s.generation != generation || !s.object)
      return nullptr;
    if (kernel_only && !IsKernelObjectType(s.object->type()))
      return nullptr;
    object = std::move(s.object);
    s.object.reset();
    // Outstanding copies of the handle stop matching from here on. Generations run from 1 to 2047
    // and wrap past 0, so a slot repeats a handle value only after 2047 removals.
    s.generation = (s.generation + 1) & kGenerationMask;
    if (s.generation == 0)
      s.generation = 1;
    free_.push_back(slot);
    --live_;
  }
  // The object may be destroyed here, outside the table's lock.
  return object;
}

bool HandleTable::Replace(HANDLE handle, std::shared_ptr<Object> object) {
  // Declared before the guard so that it is destroyed after the unlock: an object's destructor may
  // then use the table without deadlocking.
  std::shared_ptr<Object> old;
  std::lock_guard<std::mutex> hold(lock_);
  uint32_t slot, generation;
  if (!Decode(handle, &slot, &generation))
    return false;
  Slot& s = slots_[slot];
  if (s.generation != generation || !s.object)
    return false;
  old = std::move(s.object);
  s.object = std::move(object);
  return true;
}

size_t HandleTable::LiveCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return live_;
}

std::vector<HANDLE> HandleTable::HandlesOfType(ObjectType type) const {
  std::vector<HANDLE> out;
  std::lock_guard<std::mutex> hold(lock_);
  for (uint32_t i = 1; i < slots_.size(); ++i) {
    if (slots_[i].object && slots_[i].object->type() == type)
      out.push_back(Encode(i, slots_[i].generation));
  }
  return out;
}

}  // namespace platform
