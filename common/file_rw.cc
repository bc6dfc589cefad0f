/*
 * Wraps a file handle that is opened in the constructor and closed in the destructor. Read and
 * Write share the handle's single file position, so each continues where the last operation ended
 * unless Seek moves it. Failures come back as -1, and a failed open makes the later calls fail in
 * the same way rather than crash.
 */
#include "common/file_rw.h"

#include "platform/files.h"
#include "platform/kernel.h"

namespace velk {

namespace {

const int64_t kPieceSize = 65536;

}  // namespace

FileRW::FileRW(const std::wstring& path, bool read_only, bool truncate) {
  if (read_only) {
    handle_ = CreateFileW(path.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    handle_ = CreateFileW(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
        truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
}

FileRW::~FileRW() {
  if (IsOpen())
    CloseHandle(handle_);
}

bool FileRW::IsOpen() const {
  // Both values that can stand for no handle are ruled out.
  return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr;
}

int64_t FileRW::GetSize() {
  LARGE_INTEGER size;
  if (!IsOpen() || !GetFileSizeEx(handle_, &size))
    return -1;
  return size.QuadPart;
}

int64_t FileRW::Read(void* buffer, int64_t length) {
  // Tested before IsOpen, so an empty request gives 0 even when the file isn't open.
  if (length <= 0)
    return 0;
  if (!IsOpen())
    return -1;
  char* out = static_cast<char*>(buffer);
  int64_t done = 0;
  // A request for 150000 bytes is read as 65536, 65536 and 18928.
  while (done < length) {
    DWORD piece = static_cast<DWORD>(length - done < kPieceSize ? length - done
                                                                : kPieceSize);
    DWORD moved = 0;
    // Pieces already read are in the buffer and the file position has moved, but their count isn't
    // returned.
    if (!ReadFile(handle_, out + done, piece, &moved, nullptr))
      return -1;
    if (moved == 0)
      break;  // end of the file
    done += moved;
  }
  return done;
}

int64_t FileRW::Write(const void* data, int64_t length) {
  if (length <= 0)
    return 0;
  if (!IsOpen())
    return -1;
  const char* in = static_cast<const char*>(data);
  int64_t done = 0;
  while (done < length) {
    DWORD piece = static_cast<DWORD>(length - done < kPieceSize ? length - done
                                                                : kPieceSize);
    DWORD moved = 0;
    if (!WriteFile(handle_, in + done, piece, &moved, nullptr))
      return -1;
    // A call that succeeds without writing anything would otherwise repeat forever.
    if (moved == 0)
      break;
    done += moved;
  }
  return done;
}

int64_t FileRW::Seek(int64_t offset, SeekOrigin origin) {
  if (!IsOpen())
    return -1;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  if (!SetFilePointerEx(handle_, distance, &position,
                        static_cast<DWORD>(origin))) {
    return -1;
  }
  return position.QuadPart;
}

int64_t FileRW::Tell() {
  // Moving by 0 from the current position reports it without changing it.
  return Seek(0, kCurrent);
}

int64_t FileRW::SeekTo(int64_t position) {
  return Seek(position, kBegin);
}

}  // namespace velk
