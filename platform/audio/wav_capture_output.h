// An output that writes what it plays to a WAVE file: exactly the bytes it
// was given, in the format it was opened with, as they pass the play
// position (frames dropped by Flush before playing never reach the file).
// The header's sizes are rewritten after every append, so the file is a
// valid WAVE file at any moment, and finished with a pad byte on Close.
// Paced like the null output, so a renderer's clock behaves the same.
// Each open starts the file over; an appending capture continues a file
// this process wrote before in the same format instead, so the file holds
// everything the process played there, one open after the other. A file
// it wrote in another format is moved aside first, to "PATH.1", "PATH.2"
// and so on: together they hold all it played.
// Outputs open on one path at the same time in one format share the file
// as a device's streams share it: what they play at once is summed, with
// the clipping of the sample type, into the same frames. An output that
// opens while another plays starts where that one has got to.

#ifndef PLATFORM_AUDIO_WAV_CAPTURE_OUTPUT_H_
#define PLATFORM_AUDIO_WAV_CAPTURE_OUTPUT_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/paced_output.h"
#include "platform/types.h"

namespace platform {
namespace audio {

class PLATFORM_EXPORT_FOR_TESTING WavCaptureOutput : public PacedOutput {
 public:
  // The file of one path, shared by the outputs open on it.
  class Writer;

  explicit WavCaptureOutput(const std::string& path,
                            double speed = 1.0,
                            bool append = false);
  ~WavCaptureOutput() override;

  bool DeviceLost() const override { return failed_.load(); }
  std::string Name() const override {
    return (append_ ? "wav-append:" : "wav:") + path_;
  }

 protected:
  bool OnOpen(const PcmFormat& format) override;
  void OnQueued(const uint8_t* data, size_t frames) override;
  void OnPlayed(int64_t played) override;
  void OnDropQueued() override;
  void OnTakenBack(int64_t frames) override;
  void OnClose() override;

 private:
  // Opens the file of a first output on the path; the writer on success.
  std::shared_ptr<Writer> OpenFile(const PcmFormat& format);

  const std::string path_;
  const bool append_;
  // Shared by the outputs open on |path_| at once.
  std::shared_ptr<Writer> writer_;
  int frame_bytes_ = 0;
  // Where this output's next played byte goes in the data chunk.
  uint64_t position_ = 0;
  int64_t committed_frames_ = 0;
  // Queued bytes not yet played, from |pending_start_| on.
  std::vector<uint8_t> pending_;
  size_t pending_start_ = 0;
  std::atomic<bool> failed_{false};
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_WAV_CAPTURE_OUTPUT_H_
