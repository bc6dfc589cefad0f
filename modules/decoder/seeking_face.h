// The IMediaSeeking each splitter output pin answers. Positions are the
// splitter's, in media time only; the faces of all pins of one splitter
// reach the same splitter, which carries out one seek for all of them.

#ifndef MODULES_DECODER_SEEKING_FACE_H_
#define MODULES_DECODER_SEEKING_FACE_H_

#include <stdint.h>

#include "platform/dshow/dshow.h"

namespace codec_module {

// What a splitter tells its pins' faces.
class SeekingTarget {
 public:
  // 100-ns units.
  virtual int64_t Duration() = 0;
  // -1 when no stop position is set.
  virtual int64_t StopPosition() = 0;
  // Where demuxing stands (the start of the last packet read).
  virtual int64_t CurrentPosition() = 0;
  // Demuxes from |start| on, up to |stop| (-1: to the end). The same
  // request again before anything was demuxed from it changes nothing.
  virtual HRESULT Reposition(int64_t start, int64_t stop) = 0;

 protected:
  virtual ~SeekingTarget() = default;
};

class SeekingFace final : public IMediaSeeking {
 public:
  // |owner| answers the IUnknown calls; neither is referenced.
  SeekingFace(IUnknown* owner, SeekingTarget* target);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
  STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
  STDMETHODIMP IsFormatSupported(const GUID* format) override;
  STDMETHODIMP QueryPreferredFormat(GUID* format) override;
  STDMETHODIMP GetTimeFormat(GUID* format) override;
  STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
  STDMETHODIMP SetTimeFormat(const GUID* format) override;
  STDMETHODIMP GetDuration(LONGLONG* duration) override;
  STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
  STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
  STDMETHODIMP ConvertTimeFormat(LONGLONG* target,
                                 const GUID* target_format,
                                 LONGLONG source,
                                 const GUID* source_format) override;
  STDMETHODIMP SetPositions(LONGLONG* current,
                            DWORD current_flags,
                            LONGLONG* stop,
                            DWORD stop_flags) override;
  STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
  STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  STDMETHODIMP SetRate(double rate) override;
  STDMETHODIMP GetRate(double* rate) override;
  STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

 private:
  IUnknown* const owner_;
  SeekingTarget* const target_;
};

}  // namespace codec_module

#endif  // MODULES_DECODER_SEEKING_FACE_H_
