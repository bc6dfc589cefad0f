// Reads what an audio file says about itself: title, performer, album,
// duration and bit rate, as the texts the tag library gives.

#ifndef CORE_SONGCENTER_TAG_READER_H_
#define CORE_SONGCENTER_TAG_READER_H_

#include <string>

struct FileTags {
  // Trimmed; empty when the file has no such tag.
  std::wstring title;
  std::wstring performer;
  std::wstring album;
  // Milliseconds and bit/s as decimal text; empty when unknown.
  std::wstring duration;
  std::wstring bit_rate;
};

class TagReader {
 public:
  enum Result {
    kRead,
    // The file could not be opened (or is no media the library knows).
    kOpenFailed,
    // The reader crashed or ran out of time on this file.
    kReaderFailed,
  };

  virtual ~TagReader() {}
  // May be called from one thread at a time.
  virtual Result ReadTags(const std::wstring& path, FileTags* tags) = 0;
};

#endif  // CORE_SONGCENTER_TAG_READER_H_
