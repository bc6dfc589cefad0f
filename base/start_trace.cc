#include "base/start_trace.h"

#include "platform/start_trace.h"

BASE_VARIANT_BEGIN
namespace base {

// The layer writes: one file, one record of the stages marked once, for
// both builds of the base and the layer's own marks.
void MarkStartStage(const char* stage) {
  PlatformMarkStartStage(stage);
}

void MarkStartStageOnce(const char* stage) {
  PlatformMarkStartStageOnce(stage);
}

}  // namespace base
BASE_VARIANT_END
