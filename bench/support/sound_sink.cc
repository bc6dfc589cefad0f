/*
 * Runs a recorder against a private sound server and reduces its stream to one time stamp, the
 * moment an audible sample was last read. The recorder writes into a pipe that a thread drains
 * until it ends. The stamp is atomic because that thread writes it while callers compare it with
 * MonotonicMs(). The server has to be up before the recorder starts.
 */
#include "sound_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "audible.h"
#include "support/child_launch.h"

namespace bench {

namespace {

// Starts |argv| with its output to |log| (or to |out| when given); its pid.
pid_t SpawnQuiet(const std::vector<std::string>& argv,
                 const std::string& log,
                 int out) {
  // Made before the fork: the child may not allocate before its exec.
  const test_support::ChildLaunch child(argv);
  const pid_t pid = fork();
  if (pid != 0)
    return pid;
  // Only the child gets here. The kernel kills it when the thread that forked it ends, so an
  // aborted benchmark leaves no recorder running.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int sink = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out >= 0 ? out : sink, 1);
  dup2(sink, 2);
  child.Exec();
}

void End(pid_t pid) {
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

double MonotonicMs() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

std::unique_ptr<SoundSink> SoundSink::Start(const std::string& folder,
                                            std::string* why) {
  std::unique_ptr<SoundSink> sink(new SoundSink);
  sink->server_ = test_support::SoundServer::Start(folder, why);
  if (!sink->server_ || !sink->StartRecorder(why))
    return nullptr;
  return sink;
}

SoundSink::~SoundSink() {
  // Ending the recorder closes the last write end of the pipe, so read() returns 0 and the join
  // can finish. The descriptor is closed only once the thread has stopped reading it.
  End(recorder_pid_);
  if (reader_.joinable())
    reader_.join();
  if (recording_ >= 0)
    close(recording_);
}

bool SoundSink::StartRecorder(std::string* why) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    *why = "no pipe";
    return false;
  }
  setenv("PULSE_SERVER", server().c_str(), 1);
  recorder_pid_ = SpawnQuiet(
      {"parec", "-d", test_support::SoundServer::kMonitor, "--raw",
       "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=10"},
      "/dev/null", pipe_ends[1]);
  unsetenv("PULSE_SERVER");
  // With this copy left open the pipe would never report its end, and the destructor's join would
  // hang.
  close(pipe_ends[1]);
  recording_ = pipe_ends[0];
  reader_ = std::thread([this] { ReadRecording(); });
  return true;
}

void SoundSink::ReadRecording() {
  int16_t samples[2048];
  for (;;) {
    const ssize_t got = read(recording_, samples, sizeof(samples));
    if (got <= 0)
      return;
    for (ssize_t i = 0; i < got / 2; ++i) {
      if (Audible(samples[i])) {
        last_heard_ms_ = MonotonicMs();
        break;
      }
    }
  }
}

// Polls every 10 ms. With |quiet_ms| 500 and |limit_ms| 3000, sound that stops 2000 ms in gives
// true near 2500; stopping at 2700 gives false.
bool SoundSink::WaitQuiet(double quiet_ms, double limit_ms) const {
  const double start = MonotonicMs();
  while (MonotonicMs() - start < limit_ms) {
    if (MonotonicMs() - last_heard_ms_ >= quiet_ms)
      return true;
    usleep(10000);
  }
  return false;
}

bool SoundSink::WriteAlsaConfig(const std::string& home) {
  std::ofstream out(home + "/.asoundrc");
  out << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
  return static_cast<bool>(out);
}

}  // namespace bench
