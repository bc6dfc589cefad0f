/*
 * Turns the output choice in the environment into an opened output. The text is parsed into a
 * spec, the pace is added to it, and OpenAudioOutput builds the matching class and opens it in the
 * wanted format. A choice that cannot be parsed travels inside the spec as kInvalid and is
 * reported only when someone tries to open it. PrepareAudioOutput reads the same environment, so a
 * Pulse connection can be prepared before the output is opened.
 */
#include "platform/audio/audio_output_factory.h"

#include <stdlib.h>
#include <string.h>

#include "platform/audio/alsa_output.h"
#include "platform/audio/audio_log.h"
#include "platform/audio/null_output.h"
#include "platform/audio/prepared_pulse_connection.h"
#include "platform/audio/pulse_output.h"
#include "platform/audio/wav_capture_output.h"

namespace platform {
namespace audio {

bool ParseAudioOutputSpec(const char* text, AudioOutputSpec* spec) {
  AudioOutputSpec result;
  // Unset and empty both mean the default output and count as success.
  if (!text || !*text) {
    *spec = result;
    return true;
  }
  if (strcmp(text, "null") == 0) {
    result.kind = AudioOutputSpec::Kind::kNull;
  } else if (strcmp(text, "pulse") == 0) {
    result.kind = AudioOutputSpec::Kind::kPulse;
  } else if (strncmp(text, "pulse:", 6) == 0 && text[6]) {
    result.kind = AudioOutputSpec::Kind::kPulse;
    // Only the first prefix is cut off, so colons in the target survive: "pulse:unix:/run/a" gives
    // "unix:/run/a". The text[6] test above rejects a bare "pulse:".
    result.target = text + 6;
  } else if (strcmp(text, "alsa") == 0) {
    result.kind = AudioOutputSpec::Kind::kAlsa;
    result.target = "default";
  } else if (strncmp(text, "alsa:", 5) == 0 && text[5]) {
    result.kind = AudioOutputSpec::Kind::kAlsa;
    result.target = text + 5;
  } else if (strncmp(text, "wav:", 4) == 0 && text[4]) {
    result.kind = AudioOutputSpec::Kind::kWav;
    result.target = text + 4;
  } else if (strncmp(text, "wav-append:", 11) == 0 && text[11]) {
    result.kind = AudioOutputSpec::Kind::kWav;
    result.target = text + 11;
    result.append = true;
  } else {
    // The caller's spec is left untouched on failure, since only the local result was changed.
    return false;
  }
  *spec = result;
  return true;
}

AudioOutputSpec AudioOutputSpecFromEnvironment() {
  const char* text = getenv(kAudioOutputEnvironmentVariable);
  AudioOutputSpec spec;
  if (!ParseAudioOutputSpec(text, &spec)) {
    spec.kind = AudioOutputSpec::Kind::kInvalid;
    // Text cannot be null here, because null parses as the default. It is kept so that the error
    // message can quote it.
    spec.target = text;
  }
  // Only a test's run asks for another pace: an unusable one is ignored.
  const char* speed = getenv(kAudioSpeedEnvironmentVariable);
  if (speed && *speed) {
    char* end = nullptr;
    // The whole text must be a number: "4x" stops at the x and is ignored, as are "0", "-2" and
    // "1000". The spec then keeps its own speed.
    const double value = strtod(speed, &end);
    if (*end == '\0' && value > 0 && value <= 64)
      spec.speed = value;
  }
  return spec;
}

// Passes the same server name that OpenAudioOutput later gives to PulseOutput: empty for the
// default choice, the target for a named one. Other choices have nothing to prepare.
void PrepareAudioOutput() {
  const AudioOutputSpec spec = AudioOutputSpecFromEnvironment();
  if (spec.kind == AudioOutputSpec::Kind::kDefault)
    PreparedPulseConnection::Prepare("");
  else if (spec.kind == AudioOutputSpec::Kind::kPulse)
    PreparedPulseConnection::Prepare(spec.target);
}

std::unique_ptr<AudioOutput> OpenAudioOutput(const AudioOutputSpec& spec,
                                             const PcmFormat& wanted,
                                             PcmFormat* accepted) {
  std::unique_ptr<AudioOutput> output;
  switch (spec.kind) {
    case AudioOutputSpec::Kind::kDefault:
      // The server directly when it runs: through ALSA's plugin for it
      // every period costs its client's thread and the writer more
      // wake-ups, and a volume change waits behind the plugin's buffer.
      output = std::make_unique<PulseOutput>("");
      if (output->Open(wanted, accepted))
        return output;
      // The assignment destroys the PulseOutput that failed before ALSA is tried. Neither failed
      // attempt is logged, because falling back is normal for the default choice.
      output = std::make_unique<AlsaOutput>("default");
      if (output->Open(wanted, accepted))
        return output;
      // The last resort is not opened here but by the shared code below the switch, which also
      // reports its failure.
      output = std::make_unique<NullOutput>();
      break;
    case AudioOutputSpec::Kind::kPulse:
      output = std::make_unique<PulseOutput>(spec.target);
      break;
    case AudioOutputSpec::Kind::kAlsa:
      output = std::make_unique<AlsaOutput>(spec.target);
      break;
    case AudioOutputSpec::Kind::kNull:
      output = std::make_unique<NullOutput>(spec.speed);
      break;
    case AudioOutputSpec::Kind::kWav:
      output = std::make_unique<WavCaptureOutput>(spec.target, spec.speed,
                                                  spec.append);
      break;
    case AudioOutputSpec::Kind::kInvalid:
      LogAudioError(std::string("unknown ") + kAudioOutputEnvironmentVariable +
                    " value \"" + spec.target +
                    "\" (expected pulse, pulse:SERVER, alsa, alsa:DEVICE, "
                    "null, wav:PATH or "
                    "wav-append:PATH)");
      return nullptr;
  }
  if (!output->Open(wanted, accepted)) {
    // The reason is read from the output itself, so it must be fetched before the return destroys
    // that output.
    std::string reason = output->open_error();
    LogAudioError("audio output " + output->Name() + " cannot be opened" +
                  (reason.empty() ? std::string() : ": " + reason));
    return nullptr;
  }
  return output;
}

}  // namespace audio
}  // namespace platform
