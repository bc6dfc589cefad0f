// A small packet format of the tests' own, its container and splitter, and
// a source stream whose bytes arrive while it is read, for driving the
// splitter framework through the real source filter.
//
// Format: "TSPL", a track count byte, then packets: track (1 byte), start
// and stop (int64 LE, 100 ns), payload length (uint16 LE), payload. The
// payload is mono 16-bit PCM whose every value is the packet's index within
// its track, so order and staleness can be read off what a renderer got.

#ifndef KESTREL_MEDIA_TEST_SPLITTER_TEST_UTIL_H_
#define KESTREL_MEDIA_TEST_SPLITTER_TEST_UTIL_H_

#include <stdint.h>

#include <atomic>
#include <vector>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "kestrel/foundation/velk_unknown.h"
#include "kestrel/media/base_splitter.h"
#include "kestrel/source_stream.h"

struct TestPacketSpec {
  int32_t track;
  int64_t start;
  int64_t stop;
  int16_t value;
  int values;  // Payload length in 16-bit values.
};

// |tracks| tracks, |per_track| packets each of |duration| (100 ns) and
// |values| values, interleaved by time. Extra packets are appended as given.
std::vector<uint8_t> MakeTestStream(
    int tracks,
    int per_track,
    int64_t duration,
    int values,
    const std::vector<TestPacketSpec>& extra = {});

// The value every sample payload value of |bytes| holds (-1 when mixed).
int ValueOf(const std::vector<uint8_t>& bytes);

// The container throws, as a library's reader may, after reading a packet
// of this track (the packet is consumed).
constexpr int32_t kThrowingTrack = 9;

class TestSplitterPin : public BaseSplitterOutputPin {
 public:
  TestSplitterPin(BaseSplitter* splitter,
                  const MediaTypes& types,
                  int32_t track);
  bool PaceAgainst(int64_t minimum) override;
  // Waits until the pin has paced itself at least once.
  bool WaitUntilPaced(int timeout_ms = 120000);
  // Delivering packet |n| (counted from 1) throws std::bad_alloc instead.
  void ThrowOnPacket(int n) { throw_on_packet_ = n; }

 protected:
  HRESULT DeliverPacket(const PacketRef& packet,
                        const DemuxToken& token) override;

 private:
  base::Lock lock_;
  base::ConditionVariable changed_{&lock_};
  int paced_ = 0;
  std::atomic<int> throw_on_packet_{0};
  int delivered_ = 0;  // On the delivery thread.
};

class TestSplitter : public BaseSplitter {
 public:
  // With one reference.
  static TestSplitter* Create();
  TestSplitterPin* TrackPin(int32_t track);
  // Demux rounds that found nothing to read.
  int idle_rounds() const { return idle_rounds_; }
  void OnIdle(const DemuxTokenRef& token) override { ++idle_rounds_; }
  // The container's seek number |n| (counted from 1; starting to demux
  // seeks first) throws std::runtime_error, as a library's reader may.
  void ThrowOnSeek(int n) { throw_on_seek_ = n; }

 protected:
  std::unique_ptr<MediaContainer> CreateContainer(
      StartBufferTimeProvider* provider) override;
  HRESULT CreateOutputPins() override;
  HRESULT SeekContainer(int64_t time) override;

 private:
  TestSplitter();

  std::atomic<int> idle_rounds_{0};
  std::atomic<int> throw_on_seek_{0};
  int seeks_ = 0;  // On the demux thread.
};

// A stream whose bytes arrive over time: reads beyond what has arrived wait
// (telling the buffering listener once) until more comes, the data is
// complete, or a flush. Aggregated under the source filter's pin.
class ArrivingStream : public velk::Unknown,
                       public ISourceStream,
                       public ISourceStreamBuffering {
 public:
  ArrivingStream(std::vector<uint8_t> data, int64_t arrived, IUnknown* outer);

  VELK_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  void Arrive(int64_t bytes);
  void ArriveAll() { Arrive(static_cast<int64_t>(data_.size())); }
  // Waits until a read is waiting for data.
  bool WaitUntilBlocked(int timeout_ms = 120000);
  int64_t position();

  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE GetSize(int64_t* size) override;
  HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) override;
  HRESULT STDMETHODCALLTYPE IsEndOfStream(bool* at_end) override;
  HRESULT STDMETHODCALLTYPE Read(void* buffer,
                                 int32_t length,
                                 int32_t* bytes_read) override;
  HRESULT STDMETHODCALLTYPE SetPosition(int64_t position) override;

  HRESULT STDMETHODCALLTYPE GetAvailableFrom(int64_t position,
                                             int64_t* bytes) override;
  HRESULT STDMETHODCALLTYPE SetBufferingListener(IUnknown* listener) override;
  HRESULT STDMETHODCALLTYPE GetBufferedAhead(int64_t* bytes) override;
  HRESULT STDMETHODCALLTYPE Reserved1(void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved2(void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetRestartDownloadOnSeek(bool) override {
    return S_OK;
  }

 private:
  ~ArrivingStream() override;

  const std::vector<uint8_t> data_;
  base::Lock lock_;
  base::ConditionVariable changed_{&lock_};
  int64_t arrived_;
  int64_t position_ = 0;
  bool abort_ = false;
  bool blocked_ = false;
  IUnknown* listener_ = nullptr;  // One reference.
};

// Records what a splitter tells its buffering listener.
class BufferingListener : public IBufferingEventListener {
 public:
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP OnBufferingBegin() override;
  STDMETHODIMP OnBufferingEnd() override;

  // "B" and "E" in order.
  std::string log();
  bool WaitForLog(const std::string& suffix, int timeout_ms = 120000);

 private:
  base::Lock lock_;
  base::ConditionVariable changed_{&lock_};
  std::string log_;
};

#endif  // KESTREL_MEDIA_TEST_SPLITTER_TEST_UTIL_H_
