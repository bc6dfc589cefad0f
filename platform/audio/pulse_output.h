// A sound server's playback stream, spoken to directly. The server asks for
// a period of audio at a time and the client library's thread hands it the
// period staged here in the same wake-up; the writing thread wakes once a
// period to stage the next. The position is the server's, interpolated by
// the client library between timing updates (about one a second) and asked
// of the server exactly at pause and at the end.
//
// Locking: every member below the library table is guarded by the client
// library's main loop lock; its callbacks run with it held. Blocking calls
// wait on the main loop's condition and are woken by the library's thread
// (room, state changes, finished operations) and by Pause/Resume, Flush
// and Close.

#ifndef PLATFORM_AUDIO_PULSE_OUTPUT_H_
#define PLATFORM_AUDIO_PULSE_OUTPUT_H_

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/types.h"

typedef struct pa_threaded_mainloop pa_threaded_mainloop;
typedef struct pa_context pa_context;
typedef struct pa_stream pa_stream;
typedef struct pa_operation pa_operation;

namespace platform {
namespace audio {

#ifndef PLATFORM_AUDIO_PULSE_LIBRARY_H_
struct PLATFORM_EXPORT_FOR_TESTING PulseLibrary;
#endif

class PLATFORM_EXPORT_FOR_TESTING PulseOutput : public AudioOutput {
 public:
  // |server| as the client library takes it ("unix:/path"); empty for its
  // default (PULSE_SERVER, else the user's own server). No server is
  // started when none runs.
  explicit PulseOutput(const std::string& server);
  ~PulseOutput() override;

  // Opens the stream; blocks until the server accepted it or refused.
  bool Open(const PcmFormat& wanted, PcmFormat* accepted) override;
  // Blocks while the stage is full and the server wants nothing; woken by
  // the server's request, Pause/Resume, Flush, Close or the loss of the
  // server.
  size_t Write(const void* data, size_t frames) override;
  // Block until the server stopped or restarted the stream.
  void Pause() override;
  void Resume() override;
  // Does not block; wakes a blocked Write or Drain.
  void Flush() override;
  // Blocks until the server played everything, or Flush, Close or the loss
  // of the server ended the wait.
  bool Drain() override;
  // Takes back from the stage first, then from the server's queue: the next
  // audio handed over is written back over the frames taken there, short of
  // what the server may already be playing. Does not block beyond the main
  // loop lock.
  int64_t TakeBack(int64_t frames) override;
  void Nudge() override;
  // Do not block beyond the main loop lock.
  int64_t FramesPlayed() override;
  int64_t FramesQueued() override;
  int64_t BufferFrames() const override;
  // Blocks until the stream and the connection are gone.
  void Close() override;
  bool DeviceLost() const override { return lost_.load(); }
  std::string Name() const override;

 private:
  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnWritable(pa_stream* stream, size_t bytes, void* self);
  static void OnStarted(pa_stream* stream, void* unused);
  static void OnOperationDone(pa_stream* stream, int success, void* self);

  struct Wait;

  // Opens the stream on |prepared| (taken over) when it connects, else on
  // a connection of its own.
  bool ConnectLocked(const PcmFormat& wanted, pa_context* prepared);
  // A new context for the server; waits until it is ready or failed.
  bool ConnectContextLocked();
  bool AwaitContextLocked();
  // The stream on the ready context; waits until the server accepted it.
  bool OpenStreamLocked(const PcmFormat& wanted);
  void DisconnectLocked();
  // Waits for |operation| (taken over), started with |wait| as its
  // callback's data; false when it failed or was cut short: the stream
  // went, or |interruptions| changed (-1: never cut short by them).
  bool WaitLocked(pa_operation* operation, Wait* wait, int64_t interruptions);
  // Hands the server what it takes of the staged audio.
  void HandOverLocked();
  size_t CreditLocked();
  int64_t PlayedLocked();
  // Asks the server for its position unless it was asked lately (or
  // |now_exact|, and then waits for the answer).
  void UpdateTimingLocked(bool now_exact);
  bool UsableLocked() const;

  const std::string server_;
  const PulseLibrary* pa_ = nullptr;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  PcmFormat format_;
  size_t frame_bytes_ = 0;
  int64_t buffer_frames_ = 0;
  int64_t period_frames_ = 0;
  // Audio written and not handed to the server yet: up to a period.
  std::vector<uint8_t> staged_;
  size_t staged_bytes_ = 0;
  // Frames handed to the server since Open, less the ones a flush dropped.
  int64_t written_ = 0;
  int64_t reported_ = 0;
  int64_t interruptions_ = 0;
  bool paused_ = false;
  // Set by Nudge: the next wait in Write ends it instead.
  bool nudged_ = false;
  // How far before the server's write index the next hand-over goes: the
  // frames taken back there.
  size_t seek_back_bytes_ = 0;
  std::chrono::steady_clock::time_point timing_asked_;
  std::atomic<bool> lost_{false};
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_PULSE_OUTPUT_H_
