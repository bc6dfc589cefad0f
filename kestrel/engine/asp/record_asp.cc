/*
 * Meters and encodes a stream of PCM buffers. Process first finishes the file if earlier buffers
 * already reached the limit, then has SourcePcm pick the bytes to record, encodes them, adds them
 * to total_ and reports the new time through Notify. total_ and bytes_per_second_ carry over
 * between calls, and each reported time is their quotient in 100-ns units. Once finished_ is set,
 * buffers are counted and reported but no longer encoded.
 */
#include "kestrel/engine/asp/record_asp.h"

#include <algorithm>

#include "kestrel/encoder_interfaces.h"
#include "kestrel/engine/asp/audio_chunk_interface.h"
#include "kestrel/engine/asp/pcm_conversion.h"
#include "kestrel/foundation/velk_unknown.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;

}  // namespace

class RecordASP::GetPCMEvent : public velk::Unknown, public IAsyncEvent {
 public:
  GetPCMEvent(int key, int64_t time, bool done)
      : key_(key), time_(time), done_(done) {}

  VELK_DECLARE_IUNKNOWN

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (out && IsEqualIID(iid, IID_IAsyncEvent))
      return GetInterface(static_cast<IAsyncEvent*>(this), out);
    return velk::Unknown::NonDelegatingQueryInterface(iid, out);
  }

  HRESULT STDMETHODCALLTYPE GetKey(int* key) override {
    if (!key)
      return E_POINTER;
    *key = key_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTime(int64_t* time) override {
    if (!time)
      return E_POINTER;
    *time = time_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDone() override { return done_ ? S_OK : S_FALSE; }

 private:
  ~GetPCMEvent() override = default;

  const int key_;
  const int64_t time_;
  const bool done_;
};

RecordASP::RecordASP(scoped_refptr<Encoder> encoder,
                     int64_t limit,
                     IUnknown* listener,
                     int key)
    : encoder_(std::move(encoder)),
      limit_(limit),
      listener_(listener),
      key_(key) {}

RecordASP::~RecordASP() {
  // A recording stopped before its limit still ends with a complete file.
  if (!finished_ && encoder_)
    encoder_->Finish();
}

int RecordASP::GetId() const {
  return kRecordId;
}

void RecordASP::Notify(int64_t time, bool done) {
  if (!listener_)
    return;
  ComPtr<GetPCMEvent> event(new GetPCMEvent(key_, time, done));
  // The cast involves no QueryInterface, so the listener must have OnEvent in the vtable place
  // IRecordingListener gives it.
  static_cast<IRecordingListener*>(listener_.get())
      ->OnEvent(static_cast<IAsyncEvent*>(event.get()));
}

const void* RecordASP::SourcePcm(const void* data,
                                 int* frames,
                                 int samples_per_sec,
                                 int channels,
                                 int bits_per_sample,
                                 bool is_float,
                                 IAudioChunk* chunk) {
  // The units before this one (the preamp) changed only the chunk: record
  // what is heard, not the decoder's output.
  if (!is_float && chunk && !chunk->IsEmpty() &&
      chunk->GetChannels() == channels &&
      chunk->GetSampleRate() == samples_per_sec) {
    // Samples, not frames. The smaller frame count keeps the read inside the chunk and the output
    // inside this buffer's length: 500 stereo frames give 1,000 samples, or 2,000 bytes at 16
    // bits.
    const int count =
        std::min(*frames, chunk->GetFrames()) * chunk->GetChannels();
    pcm_.resize(static_cast<size_t>(count) * (bits_per_sample / 8));
    if (FloatToPcm(chunk->GetData(), count, bits_per_sample, pcm_.data())) {
      *frames = count / channels;
      // Points into pcm_, so it holds only until the next conversion resizes it.
      return pcm_.data();
    }
  }
  // *frames is still the caller's value here, because it changes only after a successful
  // conversion.
  return data;
}

int RecordASP::Process(void* data,
                       int* length,
                       int samples_per_sec,
                       int channels,
                       int bits_per_sample,
                       bool is_float,
                       IAudioChunk* chunk) {
  // A format without whole bytes per frame or without a rate cannot be
  // measured; such buffers pass unrecorded.
  if (!length || channels <= 0 || bits_per_sample < 8 || samples_per_sec <= 0)
    return kNothingDone;
  const int64_t block = static_cast<int64_t>(bits_per_sample / 8) * channels;
  // Fixed by the first buffer that passes the checks, which also make it at least 1, so the
  // divisions below are defined. 44,100 Hz 16-bit stereo gives 176,400.
  if (bytes_per_second_ == 0)
    bytes_per_second_ =
        int64_t{samples_per_sec} * channels * bits_per_sample / 8;

  // Checked before this buffer is encoded, so the buffer that crosses the limit is written whole
  // and the done event comes with the next call. If Finish fails, finished_ stays false and
  // encoding goes on.
  if (!finished_ && limit_ > 0) {
    const int64_t time = total_ * kUnitsPerSecond / bytes_per_second_;
    if (time >= limit_ && encoder_->Finish()) {
      finished_ = true;
      Notify(time, true);
    }
  }

  int frames = static_cast<int>(*length / block);
  if (!finished_ && frames > 0) {
    const void* pcm = SourcePcm(data, &frames, samples_per_sec, channels,
                                bits_per_sample, is_float, chunk);
    frames = encoder_->Encode(pcm, frames, samples_per_sec, channels,
                              bits_per_sample);
    // A failed Encode leaves total_ alone and sends no event.
    if (frames < 0)
      return kNothingDone;
  }
  total_ += frames * block;
  Notify(total_ * kUnitsPerSecond / bytes_per_second_, false);
  return kProcessed;
}
