// RealTimeStreamCache: the source stream of a network address. Its own
// thread resolves the address (following playlist metafiles), connects
// through the network stream engine and downloads into a chain of
// temporary files, each deleted once its last handle closes. Readers wait
// in 10 ms steps for bytes that have not arrived, until the download
// delivers, ends or a flush interrupts them. The writer stays at most one
// file ahead of the reader, so disk use is bounded by two files.
//
// Threads: the download thread runs the connect task and the download
// passes (every engine call); the splitter's thread reads and seeks; any
// thread may flush or release. Each counter is written by one thread only.
// A seek ahead of the download waits for the bytes while the download goes
// on (a flush ends the wait); after its end it fails.
// Lock order: |stream_lock_| and |file_lock_| are never held together.

#ifndef KESTREL_MEDIA_REAL_TIME_STREAM_CACHE_H_
#define KESTREL_MEDIA_REAL_TIME_STREAM_CACHE_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/se_translated_thread.h"
#include "kestrel/foundation/velk_unknown.h"
#include "kestrel/source_stream.h"

struct net_stream;
struct parsed_url;
struct stream_options;

class RealTimeStreamCache : public velk::Unknown,
                            public ISourceStream,
                            public ISourceStreamBuffering {
 public:
  static constexpr int32_t kDefaultSegmentSize = 50 * 1024 * 1024;
  static constexpr int32_t kTransferSize = 8192;
  static constexpr int64_t kUnknownSize = 0x7FFFFFFFFFFFFFFFLL;

  // Starts the download when |*result| holds a success code on entry; sets
  // E_FAIL when no temporary file can be made. |outer| gets the IUnknown
  // calls (null: the object itself).
  RealTimeStreamCache(const std::wstring& path,
                      IUnknown* outer,
                      HRESULT* result,
                      int32_t segment_size = kDefaultSegmentSize);

  VELK_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // ISourceStream
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE GetSize(int64_t* size) override;
  HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) override;
  HRESULT STDMETHODCALLTYPE IsEndOfStream(bool* at_end) override;
  HRESULT STDMETHODCALLTYPE Read(void* buffer,
                                 int32_t length,
                                 int32_t* bytes_read) override;
  HRESULT STDMETHODCALLTYPE SetPosition(int64_t position) override;

  // ISourceStreamBuffering
  HRESULT STDMETHODCALLTYPE GetAvailableFrom(int64_t position,
                                             int64_t* bytes) override;
  HRESULT STDMETHODCALLTYPE SetBufferingListener(IUnknown* listener) override;
  HRESULT STDMETHODCALLTYPE GetBufferedAhead(int64_t* bytes) override;
  HRESULT STDMETHODCALLTYPE Reserved1(void* unused) override;
  HRESULT STDMETHODCALLTYPE Reserved2(void* unused) override;
  HRESULT STDMETHODCALLTYPE SetRestartDownloadOnSeek(bool on) override;

  // The address as the connect task sends it: UTF-8, with every byte that
  // is not an address character percent-encoded.
  static std::string EncodeAddress(const std::wstring& path);

  // The engine's protocol code of the stream that connected (0 before).
  int32_t connected_protocol_for_testing() const { return connected_protocol_; }
  // Whether the download has ended (complete, failed or stopping).
  bool stopped_for_testing() const { return stop_; }
  // |probe| is called on the download thread as the connect task
  // ("connect") and each download pass ("download") begin, where a test
  // makes a library throw; null calls nothing.
  static void SetTaskProbeForTesting(void (*probe)(const char* task));

 private:
  ~RealTimeStreamCache() override;

  // Download thread.
  void ConnectTask(const std::wstring& path);
  bool ResolveMetafile(const std::string& address,
                       std::vector<std::string>* candidates);
  // Replaces the engine stream with a new one for |url|: false when the
  // protocol is not supported.
  bool InstallEngineStream(parsed_url* url);
  void DownloadPass();
  int TransferOnce();
  void PostPass(int64_t delay_ms);

  // Either thread, under |file_lock_|.
  HRESULT CreateWriteFile();
  HRESULT OpenNextReadFile();

  // Reading thread.
  HRESULT InnerRead(uint8_t* buffer, int32_t length, int32_t* count);

  const int32_t segment_size_;

  base::Lock stream_lock_;
  net_stream* engine_ = nullptr;       // Guarded by |stream_lock_|.
  parsed_url* current_url_ = nullptr;  // Download thread.
  stream_options* options_ = nullptr;  // Download thread.

  base::WaitableEvent flush_event_;
  std::atomic<int64_t> read_position_{0};
  std::atomic<int64_t> read_in_segment_{0};
  std::atomic<int64_t> total_downloaded_{0};
  std::atomic<int32_t> written_in_segment_{0};

  base::Lock file_lock_;
  HANDLE write_handle_ = nullptr;  // Guarded by |file_lock_|.
  HANDLE read_handle_ = nullptr;   // Guarded by |file_lock_|.
  std::wstring next_file_name_;    // Guarded by |file_lock_|.

  std::unique_ptr<char[]> transfer_buffer_;
  std::unique_ptr<SETranslatedThread> thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int32_t> connected_protocol_{0};
};

#endif  // KESTREL_MEDIA_REAL_TIME_STREAM_CACHE_H_
