// A sound server of the test's own: the Debian package's server on a socket
// in a folder of the test, with one null sink that consumes samples at the
// real rate (16-bit stereo at 44.1 kHz), and a recording of what the sink
// played, kept whole so that a test can compare it with what it sent.
//
//   auto server = test_support::SoundServer::Start(folder, &why);
//   if (!server) GTEST_SKIP() << why;
//   server->StartRecording(&why);
//   ...play to server->address()...
//   server->AwaitRecorded(frames); samples = server->StopRecording();

#ifndef TESTS_SUPPORT_SOUND_SERVER_H_
#define TESTS_SUPPORT_SOUND_SERVER_H_

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class SoundServer {
 public:
  // Null with the reason in |why| when the server or its recorder is not
  // installed or the server does not come up.
  static std::unique_ptr<SoundServer> Start(const std::string& folder,
                                            std::string* why);
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // "unix:PATH", as the client library takes it.
  const std::string& address() const { return address_; }
  // The source a recorder reads what the sink plays from.
  static constexpr const char* kMonitor = "test.monitor";
  // The latency the recorder asks for: the sink renders that far ahead.
  static constexpr int kRecordLatencyMs = 20;

  // Records what the sink plays from now on.
  bool StartRecording(std::string* why);
  // Waits until the recording holds |frames| frames after its leading
  // silence; false after test_support::kNoHangMs.
  bool AwaitRecorded(size_t frames);
  // The recording so far, as StopRecording gives it.
  std::vector<int16_t> Recorded();
  // Ends the recording: interleaved samples, leading silence cut.
  std::vector<int16_t> StopRecording();

  // Ends the server as a crash would.
  void Kill();

 private:
  SoundServer() = default;
  void ReadRecording(int fd);
  size_t RecordedFrames();
  size_t LeadingSilenceLocked() const;

  std::string address_;
  pid_t server_pid_ = -1;
  pid_t recorder_pid_ = -1;
  std::thread reader_;
  std::mutex mu_;
  std::vector<int16_t> recorded_;  // Guarded by |mu_|.
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_SOUND_SERVER_H_
