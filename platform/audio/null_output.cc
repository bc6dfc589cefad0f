#include "platform/audio/null_output.h"

namespace platform {
namespace audio {

namespace {
// As long as a typical device buffer, so that fullness figures look alike.
constexpr int kBufferMs = 200;
}  // namespace

NullOutput::NullOutput(double speed) : PacedOutput(kBufferMs, speed) {}

NullOutput::~NullOutput() {
  Close();
}

}  // namespace audio
}  // namespace platform
