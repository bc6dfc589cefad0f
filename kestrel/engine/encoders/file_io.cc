/*
 * Lets an engine read, write and seek in a std::fstream through a COM callback. Stream errors
 * stick: after a failure Read and Write return -1 until Seek clears the state.
 */
#include "kestrel/engine/encoders/file_io.h"

FileIO::FileIO(std::fstream* file) : file_(file) {}

FileIO::~FileIO() = default;

HRESULT FileIO::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (out && IsEqualIID(iid, IID_IEncoderCallback))
    return GetInterface(static_cast<IEncoderCallback*>(this), out);
  return velk::Unknown::NonDelegatingQueryInterface(iid, out);
}

// Returns a status, not a count. Meeting the end of the file before |bytes| sets the fail bit, so
// a partial read is -1 too.
int FileIO::Read(void* buffer, int bytes) {
  if (bytes > 0 && buffer)
    file_->read(static_cast<char*>(buffer), bytes);
  return file_->fail() ? -1 : 0;
}

int FileIO::Write(const void* buffer, int bytes) {
  if (!file_->is_open())
    return -1;
  if (bytes > 0 && buffer)
    file_->write(static_cast<const char*>(buffer), bytes);
  return file_->fail() ? -1 : 0;
}

int FileIO::Seek(int offset, int unused, int origin, int64_t* new_position) {
  std::ios::seekdir dir;
  switch (origin) {
    case 0:
      dir = std::ios::beg;
      break;
    case 1:
      dir = std::ios::cur;
      break;
    case 2:
      dir = std::ios::end;
      break;
    // An unknown origin moves nothing and just reports the position.
    default:
      dir = std::ios::cur;
      offset = 0;
      break;
  }
  file_->clear();
  // One position serves reading and writing: move the write position and
  // make the read position follow it.
  file_->seekp(offset, dir);
  // Is -1 when the move failed; the read position is then left alone.
  const std::streamoff position = file_->tellp();
  if (position >= 0)
    file_->seekg(position, std::ios::beg);
  if (new_position)
    *new_position = position >= 0 ? static_cast<int64_t>(position) : 0;
  return 0;
}
