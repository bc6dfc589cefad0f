// Test streams over bytes in memory: a plain ISourceStream, and one whose data
// is still "arriving" (ISourceStreamBuffering with a settable available
// count), for containers and splitters under test.

#ifndef KESTREL_MEDIA_MEMORY_STREAM_TEST_UTIL_H_
#define KESTREL_MEDIA_MEMORY_STREAM_TEST_UTIL_H_

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "kestrel/source_stream.h"

class MemoryStream : public ISourceStream, public ISourceStreamBuffering {
 public:
  // `growing` adds the ISourceStreamBuffering face.
  explicit MemoryStream(std::vector<uint8_t> data, bool growing = false);

  // Bytes counted as arrived (growing streams); reads are served from the
  // whole data regardless.
  void set_available(int64_t bytes) { available_ = bytes; }
  // Reads fail with E_FAIL once the position reaches `offset`.
  void set_fail_at(int64_t offset) { fail_at_ = offset; }
  bool restart_download_on_seek() const { return restart_on_seek_; }
  int32_t read_calls() const { return read_calls_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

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
  HRESULT STDMETHODCALLTYPE Reserved1(void* unused) override;
  HRESULT STDMETHODCALLTYPE Reserved2(void* unused) override;
  HRESULT STDMETHODCALLTYPE SetRestartDownloadOnSeek(bool on) override;

 private:
  virtual ~MemoryStream() = default;

  std::vector<uint8_t> data_;
  bool growing_;
  std::atomic<ULONG> refs_{1};
  std::atomic<bool> abort_{false};
  int64_t position_ = 0;
  int64_t available_;
  int64_t fail_at_ = -1;
  bool restart_on_seek_ = true;
  int32_t read_calls_ = 0;
};

// A source that never ends (a character device, an endless download):
// `byte_at` makes the byte at every offset, GetSize answers `reported_size`
// and the end is never reached. Reads fail once `read_limit` bytes were read
// in all, so a reader that would go on for ever ends and can be caught.
class EndlessStream : public ISourceStream {
 public:
  EndlessStream(std::function<uint8_t(int64_t)> byte_at,
                int64_t reported_size,
                int64_t read_limit);

  int64_t bytes_read() const { return bytes_read_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE GetSize(int64_t* size) override;
  HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) override;
  HRESULT STDMETHODCALLTYPE IsEndOfStream(bool* at_end) override;
  HRESULT STDMETHODCALLTYPE Read(void* buffer,
                                 int32_t length,
                                 int32_t* bytes_read) override;
  HRESULT STDMETHODCALLTYPE SetPosition(int64_t position) override;

 private:
  virtual ~EndlessStream() = default;

  const std::function<uint8_t(int64_t)> byte_at_;
  const int64_t reported_size_;
  const int64_t read_limit_;
  std::atomic<ULONG> refs_{1};
  int64_t position_ = 0;
  int64_t bytes_read_ = 0;
};

#endif  // KESTREL_MEDIA_MEMORY_STREAM_TEST_UTIL_H_
