// Marks of the start-up's stages, to see where a start spends its time.
// Off unless QIRVO_START_TRACE names a file: then each mark appends one line
// "<CLOCK_MONOTONIC in microseconds> <stage>" to it. Safe from any thread and
// from both builds of the base (the program's and the player core's write to
// the same file, through the layer's writer, platform/start_trace.h, which
// the layer's own marks use too), and cheap when off: one look at a cached
// flag.

#ifndef BASE_START_TRACE_H_
#define BASE_START_TRACE_H_

#include "base/base_variant.h"
#include "platform/start_trace.h"

BASE_VARIANT_BEGIN
namespace base {

constexpr const char* kStartTraceVariable = kPlatformStartTraceVariable;

// |stage| is a short name without spaces or line breaks.
void MarkStartStage(const char* stage);

// Only the first mark of |stage| in this process is written: for stages
// reached again on every repaint or every buffer.
void MarkStartStageOnce(const char* stage);

}  // namespace base
BASE_VARIANT_END

#endif  // BASE_START_TRACE_H_
