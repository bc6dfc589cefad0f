// MediaSeeking: the splitter's IMediaSeeking. It holds the duration, segment
// start, stop and current positions, answers the position queries and turns
// SetPositions into the splitter's seek hand-over (OnPositionChange).
// DelegatingMediaSeeking: the output pins' IMediaSeeking, forwarding every
// call to the filter's MediaSeeking.
//
// MediaSeeking answers the time-format calls itself rather than through the
// layer's CMediaTimeSeeking: the splitter's answers differ on purpose
// (CheckCapabilities leaves the caller's value as it was, ConvertTimeFormat
// is not implemented).

#ifndef KESTREL_MEDIA_MEDIA_SEEKING_H_
#define KESTREL_MEDIA_MEDIA_SEEKING_H_

#include <stdint.h>

#include <atomic>

#include "platform/dshow/dshow.h"

class MediaSeeking : public IMediaSeeking {
 public:
  // AM_SEEKING_CanSeekAbsolute | CanSeekForwards | CanSeekBackwards |
  // CanGetStopPos | CanGetDuration.
  static constexpr DWORD kCapabilities = 0x37;

  // IUnknown calls go to `owner` (the splitter).
  explicit MediaSeeking(IUnknown* owner) : owner_(owner) {}
  MediaSeeking(const MediaSeeking&) = delete;
  MediaSeeking& operator=(const MediaSeeking&) = delete;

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

  virtual ~MediaSeeking() = default;
  // The seek hand-over to `start`.
  virtual void OnPositionChange(int64_t start) = 0;

  int64_t duration() const { return duration_; }
  void set_duration(int64_t duration) { duration_ = duration; }
  int64_t segment_start() const { return segment_start_; }
  void set_segment_start(int64_t start) { segment_start_ = start; }
  // Negative: none.
  int64_t stop_position() const { return stop_position_; }
  // The stop position, or the duration when none is set.
  int64_t EffectiveStop() const;
  int64_t current_position() const { return current_position_; }
  void set_current_position(int64_t position) { current_position_ = position; }

 private:
  IUnknown* owner_;
  // Written on the playback thread, read on the demux thread.
  std::atomic<int64_t> duration_{0};
  std::atomic<int64_t> segment_start_{0};
  std::atomic<int64_t> stop_position_{-1};
  std::atomic<int64_t> current_position_{0};
  double rate_ = 1.0;
};

class DelegatingMediaSeeking : public IMediaSeeking {
 public:
  // IUnknown calls go to `owner` (the pin).
  explicit DelegatingMediaSeeking(IUnknown* owner) : owner_(owner) {}
  DelegatingMediaSeeking(const DelegatingMediaSeeking&) = delete;
  DelegatingMediaSeeking& operator=(const DelegatingMediaSeeking&) = delete;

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

  virtual ~DelegatingMediaSeeking() = default;
  // Not referenced; the filter outlives its pins.
  virtual void SetTarget(IMediaSeeking* target) { target_ = target; }

 private:
  IUnknown* owner_;
  IMediaSeeking* target_ = nullptr;
};

#endif  // KESTREL_MEDIA_MEDIA_SEEKING_H_
