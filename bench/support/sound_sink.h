// A sound server of the benchmark's own, where every player measured sends
// its sound: the tests' private server (one null sink consuming samples at
// the real rate), and a recording of that sink's monitor read as it
// arrives, keeping only when it was last heard (bench/support/audible.h). A
// player reaches it through PULSE_SERVER, or through ALSA's default device when
// its home's .asoundrc (WriteAlsaConfig) routes that device to the server.
//
//   auto sink = bench::SoundSink::Start(folder, &why);
//   ...start a player with PULSE_SERVER=sink->server()...
//   sink->HeardSince(start_ms);

#ifndef BENCH_SUPPORT_SOUND_SINK_H_
#define BENCH_SUPPORT_SOUND_SINK_H_

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "support/sound_server.h"

namespace bench {

// Milliseconds on the monotonic clock, the sink's time stamps.
double MonotonicMs();

class SoundSink {
 public:
  // Null with the reason in |why| when pulseaudio or parec (pulseaudio and
  // pulseaudio-utils) are missing or the server does not come up. |folder|
  // holds the socket and the server's state.
  static std::unique_ptr<SoundSink> Start(const std::string& folder,
                                          std::string* why);
  ~SoundSink();
  SoundSink(const SoundSink&) = delete;
  SoundSink& operator=(const SoundSink&) = delete;

  // "unix:PATH", for PULSE_SERVER.
  const std::string& server() const { return server_->address(); }
  // Whether an audible sample reached the sink at or after |ms|
  // (MonotonicMs()). Does not block.
  bool HeardSince(double ms) const { return last_heard_ms_ >= ms; }
  // Waits until nothing audible arrived for |quiet_ms| (the last player's tail
  // drained), at most |limit_ms|. False when it stayed audible.
  bool WaitQuiet(double quiet_ms, double limit_ms) const;

  // Writes |home|/.asoundrc routing ALSA's default device to the server.
  static bool WriteAlsaConfig(const std::string& home);

 private:
  SoundSink() = default;
  bool StartRecorder(std::string* why);
  void ReadRecording();

  std::unique_ptr<test_support::SoundServer> server_;
  pid_t recorder_pid_ = -1;
  int recording_ = -1;
  std::thread reader_;
  std::atomic<double> last_heard_ms_{-1};
};

}  // namespace bench

#endif  // BENCH_SUPPORT_SOUND_SINK_H_
