/*
 * Runs a PulseAudio server and a parec recorder as child processes, so that a test can compare
 * what was played with what it sent. Start returns once the server's socket accepts a connection.
 * StartRecording then sends the recorder's output through a pipe to the thread reader_, which
 * appends to recorded_ under mu_ while the test's thread polls it. StopRecording, and so the
 * destructor, ends the recorder first, and the end of the pipe then ends the thread.
 */
#include "support/sound_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "support/child_launch.h"
#include "support/poll.h"
#include "support/server_process.h"

namespace test_support {

namespace {

// Starts |argv| with |env| set, its output to |out| (-1: /dev/null) and its
// errors to |log|; its pid.
pid_t SpawnSoundProcess(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& env,
    const std::string& log,
    int out) {
  // Arguments and environment are set before the fork: until it execs, the child of a threaded
  // process may only make async-signal-safe calls.
  ChildLaunch launch(argv);
  for (const auto& entry : env)
    launch.SetEnvironment(entry.first, entry.second);
  launch.UnsetEnvironment("DBUS_SESSION_BUS_ADDRESS");
  const pid_t pid = fork();
  // The parent leaves here, also with -1 when fork failed; EndSoundProcess ignores such a pid.
  if (pid != 0)
    return pid;
  // Linux sends this signal when the thread that forked ends, so the thread that calls Start or
  // StartRecording must live as long as the child is needed.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int errors = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int quiet = open("/dev/null", O_WRONLY);
  // The copies dup2 makes are not close-on-exec, so the pipe's end survives the exec as standard
  // output although it was opened with O_CLOEXEC.
  dup2(out >= 0 ? out : quiet, 1);
  dup2(errors, 2);
  launch.Exec();
}

// Whether the server at |socket_path| takes connections: its socket's file
// is there from its bind, before it listens.
bool Listening(const std::string& socket_path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The path must fit with its terminating null; a longer one counts as not listening, and Start
  // then fails once its wait runs out.
  if (socket_path.size() >= sizeof(address.sun_path))
    return false;
  memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  const bool up =
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return up;
}

// A pid of 0 or -1 must not reach kill, which would signal the whole process group or every
// process it may. The wait blocks until the child is gone and reaps it.
void EndSoundProcess(pid_t pid, int signal_number) {
  if (pid <= 0)
    return;
  kill(pid, signal_number);
  waitpid(pid, nullptr, 0);
}

}  // namespace

std::unique_ptr<SoundServer> SoundServer::Start(const std::string& folder,
                                                std::string* why) {
  if (!OnPath("pulseaudio") || !OnPath("parec")) {
    *why = "no sound server or recorder (pulseaudio, pulseaudio-utils)";
    return nullptr;
  }
  std::unique_ptr<SoundServer> server(new SoundServer);
  const std::string socket = folder + "/native";
  server->address_ = "unix:" + socket;
  // The server keeps its state in |folder|, apart from the test's own.
  server->server_pid_ = SpawnSoundProcess(
      {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
       "--use-pid-file=no", "--disable-shm=yes", "-L",
       "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
       "module-null-sink sink_name=test rate=44100"},
      {{"HOME", folder},
       {"XDG_RUNTIME_DIR", folder},
       {"XDG_CONFIG_HOME", folder}},
      folder + "/server.log", -1);
  const pid_t pid = server->server_pid_;
  bool ended = false;
  const bool up = PollUntil([&] {
    // An early exit ends the wait at once. This call also reaps the child, so its pid must not be
    // used again: server_pid_ becomes -1 below.
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      ended = true;
      return true;
    }
    return Listening(socket);
  });
  if (ended || !up) {
    if (ended)
      server->server_pid_ = -1;
    *why = "the sound server did not come up (" + folder + "/server.log)";
    // After a mere timeout the server still runs; dropping |server| here ends it through the
    // destructor.
    return nullptr;
  }
  return server;
}

SoundServer::~SoundServer() {
  StopRecording();
  EndSoundProcess(server_pid_, SIGTERM);
}

// Clearing the pid keeps the destructor from signalling a reaped process. The recording stays
// until StopRecording.
void SoundServer::Kill() {
  EndSoundProcess(server_pid_, SIGKILL);
  server_pid_ = -1;
}

bool SoundServer::StartRecording(std::string* why) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    *why = "no pipe";
    return false;
  }
  recorder_pid_ = SpawnSoundProcess(
      {"parec", "-d", kMonitor, "--raw", "--format=s16le", "--rate=44100",
       "--channels=2", "--latency-msec=" + std::to_string(kRecordLatencyMs)},
      {{"PULSE_SERVER", address_}}, "/dev/null", ends[1]);
  // Only the recorder may hold the writing end: with a copy open here, read would never report the
  // end and the join in StopRecording would hang.
  close(ends[1]);
  const int fd = ends[0];
  // The thread owns |fd| from here and closes it.
  reader_ = std::thread([this, fd] { ReadRecording(fd); });
  // The sink's silence comes once the recorder is connected: what plays
  // from then on is recorded whole.
  if (!PollUntil([this] {
        std::lock_guard<std::mutex> lock(mu_);
        return !recorded_.empty();
      })) {
    *why = "the recorder recorded nothing";
    return false;
  }
  return true;
}

void SoundServer::ReadRecording(int fd) {
  int16_t samples[2048];
  for (;;) {
    const ssize_t got = read(fd, samples, sizeof(samples));
    if (got <= 0)
      break;
    // Locked for the append only, so a blocked read never holds up the test's thread.
    std::lock_guard<std::mutex> lock(mu_);
    recorded_.insert(recorded_.end(), samples,
                     samples + static_cast<size_t>(got) / sizeof(int16_t));
  }
  close(fd);
}

// The sink plays silence until the first sound: whole frames of it.
size_t SoundServer::LeadingSilenceLocked() const {
  // Only frames with both channels zero are cut: 0 0 0 5 7 7 gives 2, which keeps the left zero of
  // the second frame.
  size_t frame = 0;
  while (frame * 2 + 1 < recorded_.size() && recorded_[frame * 2] == 0 &&
         recorded_[frame * 2 + 1] == 0) {
    ++frame;
  }
  return frame * 2;
}

size_t SoundServer::RecordedFrames() {
  std::lock_guard<std::mutex> lock(mu_);
  return (recorded_.size() - LeadingSilenceLocked()) / 2;
}

bool SoundServer::AwaitRecorded(size_t frames) {
  return PollUntil([this, frames] { return RecordedFrames() >= frames; });
}

std::vector<int16_t> SoundServer::Recorded() {
  std::lock_guard<std::mutex> lock(mu_);
  // An odd last sample is half a frame and is left out: of 7 samples, the first 6 count.
  return std::vector<int16_t>(
      recorded_.begin() + static_cast<ptrdiff_t>(LeadingSilenceLocked()),
      recorded_.begin() +
          static_cast<ptrdiff_t>(recorded_.size() - recorded_.size() % 2));
}

std::vector<int16_t> SoundServer::StopRecording() {
  EndSoundProcess(recorder_pid_, SIGTERM);
  recorder_pid_ = -1;
  // The join comes after the recorder's end and before the copy, so that what was still in the
  // pipe is included.
  if (reader_.joinable())
    reader_.join();
  // Recorded takes mu_ itself and the mutex is not recursive, so it is called before the lock
  // below.
  std::vector<int16_t> sound = Recorded();
  std::lock_guard<std::mutex> lock(mu_);
  recorded_.clear();
  return sound;
}

}  // namespace test_support
