// Global memory blocks (GlobalAlloc and friends): the handle is the
// block's address; a header before it keeps its size and lock count and
// marks it as ours, so a stray pointer fails instead of being freed.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>

#include "platform/clipboard.h"
#include "platform/kernel.h"

namespace {

constexpr uint64_t kLive = 0x51474C4F42414C31ull;  // "QGLOBAL1"
constexpr uint64_t kFreed = 0x51474C4F42414C30ull;

// Keeps the data 16-byte aligned, as allocators answer.
struct alignas(16) BlockHeader {
  uint64_t magic;
  size_t size;
  std::atomic<int> locks;
};

BlockHeader* HeaderOf(HGLOBAL mem) {
  if (!mem || reinterpret_cast<uintptr_t>(mem) % alignof(BlockHeader)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  BlockHeader* header = static_cast<BlockHeader*>(mem) - 1;
  if (header->magic != kLive) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return header;
}

}  // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  if (dwBytes > (static_cast<SIZE_T>(1) << 40)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Even an empty block has an address of its own.
  size_t total = sizeof(BlockHeader) + (dwBytes ? dwBytes : 1);
  void* raw = (uFlags & GMEM_ZEROINIT) ? calloc(1, total) : malloc(total);
  if (!raw) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BlockHeader* header = new (raw) BlockHeader;
  header->magic = kLive;
  header->size = dwBytes;
  header->locks.store(0);
  return header + 1;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  BlockHeader* header = HeaderOf(hMem);
  if (!header)
    return hMem;
  header->magic = kFreed;
  header->~BlockHeader();
  free(header);
  return nullptr;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  BlockHeader* header = HeaderOf(hMem);
  if (!header)
    return nullptr;
  header->locks.fetch_add(1);
  return hMem;
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  BlockHeader* header = HeaderOf(hMem);
  if (!header)
    return FALSE;
  int locks = header->locks.load();
  while (locks > 0 && !header->locks.compare_exchange_weak(locks, locks - 1)) {
  }
  if (locks <= 1) {
    SetLastError(locks == 1 ? ERROR_SUCCESS : ERROR_NOT_LOCKED);
    return FALSE;
  }
  return TRUE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  BlockHeader* header = HeaderOf(hMem);
  return header ? header->size : 0;
}

}  // extern "C"
