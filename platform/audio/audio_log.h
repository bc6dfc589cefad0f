// Reasons the audio area gives up, told where someone can read them
// (internal to the audio area).

#ifndef PLATFORM_AUDIO_AUDIO_LOG_H_
#define PLATFORM_AUDIO_AUDIO_LOG_H_

#include <string>

namespace platform {
namespace audio {

// One line through OutputDebugString and to standard error.
void LogAudioError(const std::string& text);

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_AUDIO_LOG_H_
