// The Matroska reader lives in a module of its own, "kestrel_matroska.so"
// beside the core, with the EBML libraries it links: a process that never
// opens a Matroska file never maps them (they cost more to load and
// relocate than the rest of the core's start to its first sound).

#ifndef KESTREL_MEDIA_MATROSKA_MODULE_H_
#define KESTREL_MEDIA_MATROSKA_MODULE_H_

#include <stddef.h>
#include <stdint.h>

#include "platform/dshow/dshow.h"

class MediaContainer;
class StartBufferTimeProvider;

// What the splitter asks of the module's container beyond a MediaContainer.
// Its own class, defined here alone: the core never names the container's
// class, whose type information lies in the module only.
class MatroskaTrackCaches {
 public:
  // Whether the track asked for a minimum cache (handed to its pin).
  virtual bool min_cache(int32_t track) const = 0;

 protected:
  virtual ~MatroskaTrackCaches() = default;
};

// The module's one export: a new MatroskaContainer over |reader|, owned by
// the caller, and in |caches| the same object seen as its track caches;
// null when memory runs out.
using KestrelCreateMatroskaContainerFunction =
    MediaContainer* (*)(StartBufferTimeProvider* provider,
                        IAsyncReader* reader,
                        MatroskaTrackCaches** caches);
extern const char kCreateMatroskaContainerExport[];

// Whether |head|, the first |size| bytes of a file, can hold the EBML
// header a Matroska file starts with (the reader looks for it within its
// first 40 bytes): no other file is worth loading the module for.
bool MayBeMatroska(const uint8_t* head, size_t size);
// How many leading bytes MayBeMatroska wants.
constexpr size_t kMatroskaProbeBytes = 44;

// The module's factory, loaded on the first call from the folder of the
// code holding this function (the core's library, or a program the core's
// code is linked into) and kept for the process. Null when the module
// cannot be loaded.
KestrelCreateMatroskaContainerFunction LoadMatroskaModule();

#endif  // KESTREL_MEDIA_MATROSKA_MODULE_H_
