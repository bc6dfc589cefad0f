/*
 * A byte ring under one lock: Write puts data at head_ and overwrites the oldest, while ReadLatest
 * counts back from head_ by the bytes wanted. size_ never exceeds the capacity, and a ring of
 * capacity 0 stores nothing.
 */
#include "kestrel/engine/asp/asp_buffer.h"
#include "base/synchronization/lock.h"

#include <string.h>

#include <algorithm>

namespace {

// 5 gives 8; zero and negative sizes give 0.
size_t WordRounded(int bytes) {
  return bytes > 0 ? (static_cast<size_t>(bytes) + 3) / 4 * 4 : 0;
}

}  // namespace

ASPManager::ASPBuffer::ASPBuffer(int bytes) : storage_(WordRounded(bytes)) {}

ASPManager::ASPBuffer::~ASPBuffer() = default;

void ASPManager::ASPBuffer::Write(const void* data, int bytes) {
  base::AutoLock hold(lock_);
  const size_t capacity = storage_.size();
  if (!data || bytes <= 0 || capacity == 0)
    return;
  size_t count = std::min(static_cast<size_t>(bytes), capacity);
  // Skips what would be overwritten anyway: 10 bytes into a ring of 8 start at byte 2.
  const uint8_t* src = static_cast<const uint8_t*>(data) + (bytes - count);
  size_ = std::min(size_ + count, capacity);
  while (count > 0) {
    const size_t run = std::min(count, capacity - head_);
    memcpy(&storage_[head_], src, run);
    head_ = (head_ + run) % capacity;
    src += run;
    count -= run;
  }
}

int ASPManager::ASPBuffer::ReadLatest(int bytes, void* out) const {
  base::AutoLock hold(lock_);
  if (!out || bytes <= 0)
    return 0;
  const size_t capacity = storage_.size();
  const size_t count = std::min(static_cast<size_t>(bytes), size_);
  // Adding the capacity first keeps the unsigned subtraction from wrapping: head 2, capacity 8,
  // count 6 gives 4. The divisor 1 avoids a division by zero in an empty ring.
  size_t from = (head_ + capacity - count) % (capacity ? capacity : 1);
  uint8_t* dst = static_cast<uint8_t*>(out);
  size_t left = count;
  while (left > 0) {
    const size_t run = std::min(left, capacity - from);
    memcpy(dst, &storage_[from], run);
    from = (from + run) % capacity;
    dst += run;
    left -= run;
  }
  return static_cast<int>(count);
}

void ASPManager::ASPBuffer::Resize(int bytes) {
  base::AutoLock hold(lock_);
  head_ = 0;
  size_ = 0;
  const size_t wanted = WordRounded(bytes);
  // A larger ring keeps its storage; the contents are dropped either way.
  if (storage_.size() < wanted)
    storage_.assign(wanted, 0);
}

void ASPManager::ASPBuffer::Clear() {
  base::AutoLock hold(lock_);
  head_ = 0;
  size_ = 0;
}

int ASPManager::ASPBuffer::stored_bytes() const {
  base::AutoLock hold(lock_);
  return static_cast<int>(size_);
}

int ASPManager::ASPBuffer::capacity_bytes() const {
  base::AutoLock hold(lock_);
  return static_cast<int>(storage_.size());
}
