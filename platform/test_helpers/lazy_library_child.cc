// A process that links the layer and does nothing else: exits 0 when the
// synthesiser library is not mapped into it, 1 when it is.

#include <dlfcn.h>

#include "platform/kernel.h"

int main() {
  // Touches the layer, so that it is surely loaded and initialised.
  (void)GetCurrentThreadId();
  return dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_NOLOAD) ? 1 : 0;
}
