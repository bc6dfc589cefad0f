// The export of the module "kestrel_matroska.so" (matroska_module.h).

#include <new>

#include "kestrel/media/matroska_container.h"
#include "kestrel/media/matroska_module.h"

// Allocates the container and hands it out through both its base classes; a failed allocation
// yields null in the return value and *caches alike.
extern "C" MediaContainer* KestrelCreateMatroskaContainer(
    StartBufferTimeProvider* provider,
    IAsyncReader* reader,
    MatroskaTrackCaches** caches) {
  auto* container = new (std::nothrow) MatroskaContainer(provider, reader);
  *caches = container;
  return container;
}
