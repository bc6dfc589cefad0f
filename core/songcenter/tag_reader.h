// Reads what an audio file says about itself: title, performer, album,
// duration and bit rate, and for the song information the audio stream's
// sampling rate and channels and the recording date, track, comment and
// genre tags, as the texts the tag library gives.

#ifndef CORE_SONGCENTER_TAG_READER_H_
#define CORE_SONGCENTER_TAG_READER_H_

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

struct FileTags {
  // Trimmed; empty when the file has no such tag.
  std::wstring title;
  std::wstring performer;
  std::wstring album;
  // Milliseconds and bit/s as decimal text; empty when unknown.
  std::wstring duration;
  std::wstring bit_rate;
  // Of the first audio stream: Hz and the channel count; empty when
  // unknown.
  std::wstring sampling_rate;
  std::wstring channels;
  std::wstring recorded_date;
  std::wstring track_position;
  std::wstring comment;
  std::wstring genre;
};

// Every text of FileTags, in the order a helper process sends them.
extern std::wstring FileTags::*const kFileTagTexts[11];

class TagReader {
 public:
  enum Result {
    kRead,
    // The file could not be opened (or is no media the library knows).
    kOpenFailed,
    // The reader crashed or ran out of time on this file.
    kReaderFailed,
  };

  // The answer for |paths|[index].
  typedef std::function<void(size_t index, Result result, const FileTags& tags)>
      BatchCallback;

  virtual ~TagReader() {}
  // May be called from one thread at a time, as may ReadTagsBatch.
  virtual Result ReadTags(const std::wstring& path, FileTags* tags) = 0;
  // Reads every path and calls |done| once for each, in any order, on the
  // calling thread. Once |cancelled| answers true no more paths are read
  // and the call returns; the paths left get no answer. This one reads one
  // file after the other.
  virtual void ReadTagsBatch(const std::vector<std::wstring>& paths,
                             const std::function<bool()>& cancelled,
                             const BatchCallback& done);
};

#endif  // CORE_SONGCENTER_TAG_READER_H_
