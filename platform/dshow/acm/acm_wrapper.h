// The ACM wrapper (CLSID_ACMWrapper): decodes the compressed WAVE formats a
// WAVE splitter hands out (A-law, µ-law, IMA ADPCM, Microsoft ADPCM) to
// 16-bit PCM of the same rate and channels. Any other input type refuses
// the connection. Input samples need not hold whole blocks: a block split
// across samples is put together, and a short last block at the end of the
// stream (a truncated file) is decoded as far as it goes.

#ifndef PLATFORM_DSHOW_ACM_ACM_WRAPPER_H_
#define PLATFORM_DSHOW_ACM_ACM_WRAPPER_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "platform/dshow/acm/wave_decoder.h"
#include "platform/dshow/baseclasses.h"

namespace platform {
namespace dshow {

class AcmWrapper final : public CTransformFilter {
 public:
  // The class table's creation function.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** object);

  HRESULT CheckInputType(const CMediaType* mtIn) override;
  HRESULT CheckTransform(const CMediaType* mtIn,
                         const CMediaType* mtOut) override;
  HRESULT DecideBufferSize(IMemAllocator* pAllocator,
                           ALLOCATOR_PROPERTIES* pprop) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
  HRESULT BreakConnect(PIN_DIRECTION dir) override;
  HRESULT StartStreaming() override;

  // Decodes each sample into as many output samples as it needs.
  HRESULT Receive(IMediaSample* pSample) override;
  HRESULT EndOfStream() override;
  HRESULT EndFlush() override;

 private:
  explicit AcmWrapper(LPUNKNOWN outer);
  ~AcmWrapper() override = default;

  // Decodes and delivers whole blocks of |pending_|, and with |flush_tail|
  // the short block left at the end too. Under m_csReceive.
  HRESULT DeliverDecoded(bool flush_tail);
  void ResetStream();
  size_t FramesPerOutputBuffer() const;

  std::unique_ptr<audio::WaveDecoder> decoder_;  // Of the input type.
  std::vector<uint8_t> pending_;                 // Undecoded input bytes.
  REFERENCE_TIME base_time_ = 0;  // Stream time of |frames_since_base_| 0.
  bool have_time_ = false;
  int64_t frames_since_base_ = 0;
  bool discontinuity_ = true;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_ACM_ACM_WRAPPER_H_
