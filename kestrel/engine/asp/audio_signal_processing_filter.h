// The transform filter between the decoder and the renderer ("ASP Filter")
// through which the signal processing manager sees and changes the decoded
// PCM. It re-packs the input into output samples of at most half an output
// buffer, stamps them from a frame count since the segment start (so the
// times stay exact however the decoder cut its output), and runs each
// through the manager before delivering it. It keeps the manager told of
// format, flushes, segments, the run state and the renderer's statistics.

#ifndef KESTREL_ENGINE_ASP_AUDIO_SIGNAL_PROCESSING_FILTER_H_
#define KESTREL_ENGINE_ASP_AUDIO_SIGNAL_PROCESSING_FILTER_H_

#include <stdint.h>

#include "kestrel/foundation/base_classes_port.h"
#include "kestrel/foundation/com_ptr.h"

class ASPManager;

// clang-format off
DEFINE_GUID(CLSID_AudioSignalProcessingFilter, 0xF2D239AE, 0x521E, 0x4FD9, 0xB4, 0xC3, 0xCD, 0xBD, 0xF6, 0x27, 0xEE, 0x95);
// clang-format on

class AudioSignalProcessingFilter : public base_classes_port::TransformFilter {
 public:
  // Takes the manager's next filter generation; the newest filter is the
  // current one. Sets |hr| (when given) to S_OK.
  AudioSignalProcessingFilter(ASPManager* manager, HRESULT* hr);
  ~AudioSignalProcessingFilter() override;

  HRESULT CheckInputType(const CMediaType* mt_in) override;
  HRESULT CheckTransform(const CMediaType* mt_in,
                         const CMediaType* mt_out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator,
                           ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* media_type) override;
  HRESULT StartStreaming() override;
  HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) override;
  HRESULT BreakConnect(PIN_DIRECTION direction) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT BeginFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start,
                     REFERENCE_TIME stop,
                     double rate) override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;

  int generation() const { return generation_; }
  bool IsCurrent() const;

 private:
  // Where the segment begins on the stream's clock (100-ns units).
  static constexpr REFERENCE_TIME kSegmentStartNotSet = INT64_MIN;

  // Segment start of |sample|, 0 when it carries no time.
  static REFERENCE_TIME StartTimeOf(IMediaSample* sample);
  REFERENCE_TIME TimeOfFrame(int64_t frame) const;

  WAVEFORMATEX format_ = {};
  const ComPtr<ASPManager> manager_;
  int generation_ = -1;
  ComPtr<IAMAudioRendererStats> renderer_stats_;
  // The delivery thread's state.
  bool discontinuity_pending_ = false;
  REFERENCE_TIME segment_start_ = kSegmentStartNotSet;
  int64_t samples_delivered_ = 0;
};

#endif  // KESTREL_ENGINE_ASP_AUDIO_SIGNAL_PROCESSING_FILTER_H_
