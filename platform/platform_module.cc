// The layer is one shared library per process; this unit anchors it so the
// library exists even while an area has no sources yet.

#include "platform/types.h"

extern "C" PLATFORM_EXPORT int PlatformLayerVersion() {
  return 1;
}
