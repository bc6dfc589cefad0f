// Which output a renderer plays to. The environment variable
// QIRVO_AUDIO_OUTPUT chooses: "pulse" or "pulse:SERVER" (a sound server),
// "alsa" or "alsa:DEVICE", "null", or "wav:PATH" (capture to a file).
// Unset, the user's sound server is used when one runs, else the ALSA
// default device, or the null output when neither opens (no sound card).
// Any other value is an error: no output opens, and the reason is logged.
// QIRVO_AUDIO_SPEED (a number over 0, at most 64) paces the null and capture
// outputs that much faster than real time, so a long run of the program
// plays hours of sound in less: songs end, and their time passes, sooner.

#ifndef PLATFORM_AUDIO_AUDIO_OUTPUT_FACTORY_H_
#define PLATFORM_AUDIO_AUDIO_OUTPUT_FACTORY_H_

#include <memory>
#include <string>

#include "platform/audio/audio_output.h"
#include "platform/types.h"

namespace platform {
namespace audio {

constexpr char kAudioOutputEnvironmentVariable[] = "QIRVO_AUDIO_OUTPUT";
constexpr char kAudioSpeedEnvironmentVariable[] = "QIRVO_AUDIO_SPEED";

struct AudioOutputSpec {
  // kInvalid: a choice that names no output (the text in |target|).
  enum class Kind { kDefault, kPulse, kAlsa, kNull, kWav, kInvalid };
  Kind kind = Kind::kDefault;
  // Server, ALSA device name, file path or the invalid text.
  std::string target;
  // kWav from "wav-append:": each open continues the file.
  bool append = false;
  // The pace of the outputs without hardware (1.0: real time).
  double speed = 1.0;
};

// False for text that names no known output; empty or null text is the
// default.
PLATFORM_EXPORT_FOR_TESTING bool ParseAudioOutputSpec(const char* text,
                                                      AudioOutputSpec* spec);

// The choice of QIRVO_AUDIO_OUTPUT; an unknown value gives kInvalid. The
// speed is QIRVO_AUDIO_SPEED's, or 1.0 when it is unset or no speed.
PLATFORM_EXPORT_FOR_TESTING AudioOutputSpec AudioOutputSpecFromEnvironment();

// Creates and opens the output |spec| names. The default falls back to the
// null output; an explicit ALSA device or capture file that cannot be
// opened, and an invalid choice, give null, and the reason (ALSA's or the
// system's own text) is logged (OutputDebugString and standard error).
PLATFORM_EXPORT_FOR_TESTING std::unique_ptr<AudioOutput> OpenAudioOutput(
    const AudioOutputSpec& spec,
    const PcmFormat& wanted,
    PcmFormat* accepted);

// Readies the output QIRVO_AUDIO_OUTPUT chooses for an open to come,
// without waiting for it: for a sound server (the default's first choice),
// its client library is loaded on the caller's thread and a connection to
// the server started, which the next output opened for that server takes.
// Other outputs open quickly on their own and are left alone.
PLATFORM_EXPORT void PrepareAudioOutput();

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_AUDIO_OUTPUT_FACTORY_H_
