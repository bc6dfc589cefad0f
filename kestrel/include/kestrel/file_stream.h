// FileStream: ISourceStream over a local file, read through a 64 KiB buffer
// so that the splitters' small reads (headers, single frames) cost one system
// call per block. Built into the player core and into the program.

#ifndef KESTREL_FILE_STREAM_H_
#define KESTREL_FILE_STREAM_H_

#include <atomic>
#include <memory>
#include <string>

#include "kestrel/source_stream.h"

class FileStream : public ISourceStream {
 public:
  static constexpr int32_t kBufferCapacity = 65536;

  // The core's constructor. The file is opened only when `result` is null or
  // already holds a success code; `*result` then becomes S_OK or E_FAIL.
  // `outer`, when given, receives the IUnknown calls of the ISourceStream
  // face and owns this object through NonDelegatingUnknown().
  FileStream(const std::wstring& path, HRESULT* result, IUnknown* outer);
  // The program's constructor: a failed open leaves an empty stream (size 0,
  // every read fails).
  explicit FileStream(const std::wstring& path);
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // The object's own IUnknown; the one to release when aggregated.
  IUnknown* NonDelegatingUnknown() { return &inner_; }

  // IUnknown (forwarded to the outer unknown).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ISourceStream.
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
  class Inner : public IUnknown {
   public:
    explicit Inner(FileStream* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

   private:
    FileStream* owner_;
  };

  // Closes the descriptor when the last stream sharing it goes.
  class Handle {
   public:
    explicit Handle(int fd) : fd_(fd) {}
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int fd() const { return fd_; }

   private:
    int fd_;
  };

  virtual ~FileStream();
  void OpenFile(const std::wstring& path);
  int fd() const { return handle_ ? handle_->fd() : -1; }
  // One read from the file; false on a system error.
  bool ReadFromFile(uint8_t* dest, int32_t length, int32_t* got);

  Inner inner_;
  IUnknown* outer_;
  std::atomic<ULONG> ref_count_{0};

  std::shared_ptr<Handle> handle_;
  std::atomic<bool> abort_{false};
  int64_t position_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  int32_t buffer_offset_ = 0;
  int32_t buffer_valid_ = 0;
};

#endif  // KESTREL_FILE_STREAM_H_
