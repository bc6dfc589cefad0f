/*
 * Holds what the effect units share: an atomic reference count that deletes the unit on the last
 * Release, and the step that loads raw PCM into the chunk.
 */
#include "kestrel/engine/asp/asp.h"

#include "kestrel/engine/asp/audio_chunk_interface.h"

ASP::ASP() = default;

ASP::~ASP() = default;

void ASP::AddRef() const {
  ref_count_.fetch_add(1, std::memory_order_relaxed);
}

void ASP::Release() const {
  // acq_rel so the deleting thread sees every write made under other refs.
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
    delete this;
}

bool ASP::HasOneRef() const {
  return ref_count_.load(std::memory_order_acquire) == 1;
}

void ASP::Reset() {}

// static
bool ASP::PrepareChunk(const void* data,
                       const int* length,
                       int samples_per_sec,
                       int channels,
                       int bits_per_sample,
                       bool is_float,
                       IAudioChunk* chunk) {
  if (!chunk)
    return false;
  // A chunk that already holds samples is left alone, so a later unit works on the result of
  // earlier ones and not on the raw buffer.
  if (chunk->IsEmpty() && data && length) {
    chunk->Assign(data, *length, samples_per_sec, channels, bits_per_sample,
                  is_float);
  }
  return !chunk->IsEmpty();
}
