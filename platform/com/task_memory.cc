// Task memory: the allocator shared by every module of the process for
// memory handed across interfaces (media types, strings).

#include <stdlib.h>

#include "platform/com.h"

extern "C" {

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) {
  // A zero-byte request still gets a distinct block, freed like any other.
  return malloc(cb ? cb : 1);
}

LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
  if (pv && cb == 0) {
    free(pv);
    return nullptr;
  }
  return realloc(pv, cb ? cb : 1);
}

void WINAPI CoTaskMemFree(LPVOID pv) {
  free(pv);
}

}  // extern "C"
