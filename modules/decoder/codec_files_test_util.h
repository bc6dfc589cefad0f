// What the codec module's tests share: audio files made at test time by
// Debian's encoders and decoded by ffmpeg alone for comparison, and a
// source filter over bytes in memory standing in for the core's, whose
// reads can be made to wait as a stream still arriving does.

#ifndef MODULES_DECODER_CODEC_FILES_TEST_UTIL_H_
#define MODULES_DECODER_CODEC_FILES_TEST_UTIL_H_

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "kestrel/source_stream.h"
#include "platform/dshow/baseclasses.h"

namespace codec_test {

// Runs |argv| with its output thrown away; true when it exits with 0.
bool Run(const std::vector<std::string>& argv);

// A sweep of |seconds| at 44.1 kHz, stereo, 16 bits: every stretch of it
// sounds like no other, so a position can be told from its samples.
bool MakeSweep(const std::string& path, double seconds);

// |wave| encoded by the Debian tool for |name| into |path|. Names: "flac",
// "ogg" (Vorbis), "opus", "m4a" (AAC), "alac" (in M4A), "wma", "wv",
// "aiff", "aac" (ADTS), "ac3", and the core's own "mp3", "wav" and "mkv"
// (Vorbis).
bool MakeFile(const std::string& name,
              const std::string& wave,
              const std::string& path);

// What ffmpeg alone decodes |path| to, as interleaved 16-bit samples.
bool DecodeWithFfmpeg(const std::string& path,
                      std::vector<int16_t>* samples,
                      int* channels,
                      int* rate);

// A byte stream over memory: reads past |available| wait until more is
// made available or a flush ends them (S_FALSE, nothing read). As a stream
// still arriving does, it calls its buffering listener once when a read
// has to wait.
class MemoryStream final : public ISourceStream, public ISourceStreamBuffering {
 public:
  // With one reference.
  explicit MemoryStream(std::vector<uint8_t> bytes);

  void SetAvailable(int64_t bytes);
  int64_t available();
  // Whether a read is waiting for bytes now.
  bool WaitingForBytes();
  // Blocks until a read waits for bytes; false only on a hang.
  bool AwaitAReadWaitingForBytes();

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP GetSize(int64_t* size) override;
  STDMETHODIMP GetPosition(int64_t* position) override;
  STDMETHODIMP IsEndOfStream(bool* at_end) override;
  STDMETHODIMP Read(void* buffer, int32_t length, int32_t* read) override;
  STDMETHODIMP SetPosition(int64_t position) override;

  // ISourceStreamBuffering.
  STDMETHODIMP GetAvailableFrom(int64_t position, int64_t* bytes) override;
  STDMETHODIMP SetBufferingListener(IUnknown* listener) override;
  STDMETHODIMP GetBufferedAhead(int64_t* bytes) override;
  STDMETHODIMP Reserved1(void* unused) override;
  STDMETHODIMP Reserved2(void* unused) override;
  STDMETHODIMP SetRestartDownloadOnSeek(bool on) override;

 private:
  ~MemoryStream();

  const std::vector<uint8_t> bytes_;
  std::atomic<ULONG> references_{1};
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t available_;
  int64_t position_ = 0;
  bool flushing_ = false;
  bool waiting_ = false;
  IUnknown* listener_ = nullptr;  // Referenced.
};

// A source filter with one output pin that serves |stream| as the core's
// does: IAsyncReader, and the stream itself when |offer_stream|.
class MemorySource final : public CBaseFilter {
 public:
  // With one reference.
  static MemorySource* Create(MemoryStream* stream, bool offer_stream = true);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  IPin* Output();

 private:
  class OutputPin;

  MemorySource(MemoryStream* stream, bool offer_stream);
  ~MemorySource() override;

  CCritSec lock_;
  OutputPin* pin_;
};

}  // namespace codec_test

#endif  // MODULES_DECODER_CODEC_FILES_TEST_UTIL_H_
