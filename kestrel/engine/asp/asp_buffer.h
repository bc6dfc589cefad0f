// The signal processing manager's PCM ring: the newest processed audio, a
// little over one second of it, from which the spectrum is taken. Written on
// the streaming thread, read on the manager's thread.

#ifndef KESTREL_ENGINE_ASP_ASP_BUFFER_H_
#define KESTREL_ENGINE_ASP_ASP_BUFFER_H_

#include <stdint.h>

#include <vector>

#include "base/ref_counted.h"
#include "base/synchronization/lock.h"
#include "kestrel/engine/asp/asp_manager.h"

// Counted, so a reader keeps the ring alive while the manager replaces or
// drops it.
class ASPManager::ASPBuffer
    : public base::RefCountedThreadSafe<ASPManager::ASPBuffer> {
 public:
  // Room for |bytes|, rounded up to whole 32-bit words.
  explicit ASPBuffer(int bytes);
  ASPBuffer(const ASPBuffer&) = delete;
  ASPBuffer& operator=(const ASPBuffer&) = delete;

  // Appends the last bytes of |data| that fit; the oldest give way.
  void Write(const void* data, int bytes);
  // Copies the newest min(|bytes|, stored) bytes, oldest first; returns the
  // count copied.
  int ReadLatest(int bytes, void* out) const;
  // Empties the ring and grows it to hold |bytes| when it is smaller.
  void Resize(int bytes);
  void Clear();

  int stored_bytes() const;
  int capacity_bytes() const;

 private:
  friend class base::RefCountedThreadSafe<ASPBuffer>;
  ~ASPBuffer();

  mutable base::Lock lock_;
  std::vector<uint8_t> storage_;
  size_t head_ = 0;  // Where the next byte goes.
  size_t size_ = 0;  // Bytes stored.
};

#endif  // KESTREL_ENGINE_ASP_ASP_BUFFER_H_
