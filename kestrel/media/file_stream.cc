/*
 * Reads a local file through one block buffer and tracks a logical position apart from the
 * descriptor's own offset. Small reads are served from the block and refill it when it runs dry,
 * while a seek inside the block moves only an index. The block's first byte lies at file offset
 * position_ - buffer_offset_, a relation that Read and SetPosition must both keep. Reference
 * counts go through Inner or the outer object, so the stream can be aggregated.
 */
#include "kestrel/file_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/kernel.h"

namespace {

// The file system takes UTF-8 names.
std::string NativePath(const std::wstring& path) {
  // The length -1 makes the size include the terminating zero. So 1 means an empty path and 0 a
  // failed conversion; both give an empty name, which open() refuses.
  int size = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 1)
    return std::string();
  std::string native(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, &native[0], size, nullptr,
                      nullptr);
  native.resize(size - 1);
  return native;
}

}  // namespace

FileStream::Handle::~Handle() {
  if (fd_ >= 0)
    close(fd_);
}

FileStream::FileStream(const std::wstring& path,
                       HRESULT* result,
                       IUnknown* outer)
    : inner_(this),
      outer_(outer ? outer : &inner_),
      buffer_(new uint8_t[kBufferCapacity]) {
  // A failure already in |result| is left there and no file is opened; the stream then reports
  // size 0 and its reads of one byte or more fail.
  if (!result || SUCCEEDED(*result)) {
    OpenFile(path);
    if (result)
      *result = handle_ ? S_OK : E_FAIL;
  }
}

FileStream::FileStream(const std::wstring& path)
    : inner_(this), outer_(&inner_), buffer_(new uint8_t[kBufferCapacity]) {
  OpenFile(path);
}

FileStream::~FileStream() = default;

void FileStream::OpenFile(const std::wstring& path) {
  int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat st;
  // A folder opens on POSIX but is no stream.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return;
  }
  handle_ = std::make_shared<Handle>(fd);
}

HRESULT FileStream::Inner::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(this);
  } else if (IsEqualGUID(iid, IID_ISourceStream)) {
    *out = static_cast<ISourceStream*>(owner_);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Called through the returned pointer: for ISourceStream this reaches outer_, so an aggregated
  // stream adds the reference to the outer object and not to its own count.
  static_cast<IUnknown*>(*out)->AddRef();
  return S_OK;
}

ULONG FileStream::Inner::AddRef() {
  return ++owner_->ref_count_;
}

ULONG FileStream::Inner::Release() {
  ULONG count = --owner_->ref_count_;
  if (count == 0)
    delete owner_;
  return count;
}

HRESULT FileStream::QueryInterface(REFIID iid, void** out) {
  return outer_->QueryInterface(iid, out);
}

ULONG FileStream::AddRef() {
  return outer_->AddRef();
}

ULONG FileStream::Release() {
  return outer_->Release();
}

HRESULT FileStream::BeginFlush() {
  abort_ = true;
  return S_OK;
}

HRESULT FileStream::EndFlush() {
  abort_ = false;
  return S_OK;
}

HRESULT FileStream::GetSize(int64_t* size) {
  if (!size)
    return E_POINTER;
  // Asked afresh on each call, so a file that grew or was truncated while open reports its present
  // size.
  struct stat st;
  *size = (fd() >= 0 && fstat(fd(), &st) == 0) ? st.st_size : 0;
  return S_OK;
}

HRESULT FileStream::GetPosition(int64_t* position) {
  if (!position)
    return E_POINTER;
  *position = position_;
  return S_OK;
}

HRESULT FileStream::IsEndOfStream(bool* at_end) {
  if (!at_end)
    return E_POINTER;
  int64_t size = 0;
  GetSize(&size);
  *at_end = position_ >= size;
  return S_OK;
}

bool FileStream::ReadFromFile(uint8_t* dest, int32_t length, int32_t* got) {
  *got = 0;
  if (fd() < 0)
    return false;
  // read() may return less than was asked, so this goes on until the request is full, the file
  // ends or an error comes. Bytes read before an error still count in |got|.
  while (*got < length) {
    ssize_t n = read(fd(), dest + *got, length - *got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0)
      break;
    *got += static_cast<int32_t>(n);
  }
  return true;
}

HRESULT FileStream::Read(void* buffer, int32_t length, int32_t* bytes_read) {
  if (abort_) {
    if (bytes_read)
      *bytes_read = 0;
    return S_FALSE;
  }
  // A negative length is a caller error, not a huge read.
  if (!buffer || length < 0) {
    if (bytes_read)
      *bytes_read = 0;
    return E_FAIL;
  }
  uint8_t* dest = static_cast<uint8_t*>(buffer);
  int32_t delivered = std::min(buffer_valid_ - buffer_offset_, length);
  memcpy(dest, buffer_.get() + buffer_offset_, delivered);
  buffer_offset_ += delivered;

  bool ok = true;
  if (delivered < length) {
    buffer_offset_ = 0;
    buffer_valid_ = 0;
    int32_t wanted = length - delivered;
    // With 6 bytes left in the block and 100 requested, those 6 go out first, a new block is read
    // and 94 bytes come from it, leaving buffer_offset_ at 94. A remainder of a whole block or
    // more goes straight to the caller's memory, which saves a copy and leaves the block empty.
    if (wanted < kBufferCapacity) {
      int32_t got = 0;
      ok = ReadFromFile(buffer_.get(), kBufferCapacity, &got);
      buffer_valid_ = got;
      int32_t take = std::min(got, wanted);
      memcpy(dest + delivered, buffer_.get(), take);
      buffer_offset_ = take;
      delivered += take;
    } else {
      int32_t got = 0;
      ok = ReadFromFile(dest + delivered, wanted, &got);
      delivered += got;
    }
  }
  position_ += delivered;
  if (bytes_read)
    *bytes_read = delivered;
  // A read cut short by the end of the file is E_FAIL too, yet the bytes counted in |bytes_read|
  // are good and the position has moved past them.
  return ok && delivered == length ? S_OK : E_FAIL;
}

HRESULT FileStream::SetPosition(int64_t position) {
  if (position == position_)
    return S_OK;
  // For a block of 1000 valid bytes starting at 4000, a seek to 4200 just sets the offset to 200.
  // The descriptor stays at the end of the block, where the next refill has to start.
  int64_t window_start = position_ - buffer_offset_;
  if (position >= window_start && position < window_start + buffer_valid_) {
    buffer_offset_ = static_cast<int32_t>(position - window_start);
    position_ = position;
    return S_OK;
  }
  if (fd() < 0 || position < 0 ||
      lseek(fd(), static_cast<off_t>(position), SEEK_SET) !=
          static_cast<off_t>(position)) {
    return E_FAIL;
  }
  position_ = position;
  // The descriptor has moved, so the old block must go: its bytes would otherwise be taken for
  // those at the new position.
  buffer_offset_ = 0;
  buffer_valid_ = 0;
  return S_OK;
}
