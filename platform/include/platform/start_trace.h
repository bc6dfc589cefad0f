// The writer of the start-up's stage marks (QIRVO_START_TRACE), shared by
// the layer's own code and both builds of the runtime base
// (base/start_trace.h), so the audio path's stages land in the same file as
// the program's and the player core's. Each mark appends one line
// "<CLOCK_MONOTONIC in microseconds> <stage>"; off, a mark is one look at a
// cached flag.

#ifndef PLATFORM_START_TRACE_H_
#define PLATFORM_START_TRACE_H_

#include "platform/types.h"

constexpr char kPlatformStartTraceVariable[] = "QIRVO_START_TRACE";

extern "C" {

// |stage| is a short name without spaces or line breaks.
PLATFORM_EXPORT void PlatformMarkStartStage(const char* stage);
// Only the first mark of |stage| in the process is written.
PLATFORM_EXPORT void PlatformMarkStartStageOnce(const char* stage);

}  // extern "C"

#endif  // PLATFORM_START_TRACE_H_
