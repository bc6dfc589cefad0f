// A file opened for the life of the object, with 64-bit sizes and
// positions; reads and writes move at most 64 KiB per system call.

#ifndef COMMON_FILE_RW_H_
#define COMMON_FILE_RW_H_

#include <stdint.h>

#include <string>

#include "platform/types.h"

namespace velk {

class FileRW {
 public:
  enum SeekOrigin { kBegin = 0, kCurrent = 1, kEnd = 2 };

  // |read_only|: an existing file, others may read and write it. Otherwise
  // read and write, others may only read; the file is created when missing
  // and emptied when |truncate| is set. A failed open leaves IsOpen false.
  FileRW(const std::wstring& path, bool read_only, bool truncate);
  virtual ~FileRW();

  FileRW(const FileRW&) = delete;
  FileRW& operator=(const FileRW&) = delete;

  bool IsOpen() const;
  // -1 when the size can't be read.
  virtual int64_t GetSize();
  // The bytes moved; stops early at the end of the file (read) or when
  // nothing more is written; -1 when a call fails, even midway.
  virtual int64_t Read(void* buffer, int64_t length);
  virtual int64_t Write(const void* data, int64_t length);
  // The new position, or -1.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin);
  virtual int64_t Tell();
  virtual int64_t SeekTo(int64_t position);

 private:
  HANDLE handle_;
};

}  // namespace velk

#endif  // COMMON_FILE_RW_H_
