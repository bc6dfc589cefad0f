/*
 * Tries to answer from a file's headers and turns to a slower fallback reader only when that
 * fails. ReadTags opens the file and wraps it in a source; ReadKnownFormat picks the format by the
 * first bytes, lets it read, and cleans the texts. Reading from memory takes the same path but has
 * no fallback, so the caller learns of a refusal through kOpenFailed.
 */
#include "core/songcenter/header_tags/header_tag_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <utility>
#include <vector>

#include "core/songcenter/header_tags/asf_format.h"
#include "core/songcenter/header_tags/file_tag_source.h"
#include "core/songcenter/header_tags/flac_format.h"
#include "core/songcenter/header_tags/header_format.h"
#include "core/songcenter/header_tags/mp3_format.h"
#include "core/songcenter/header_tags/mp4_format.h"
#include "core/songcenter/header_tags/ogg_format.h"
#include "core/songcenter/header_tags/tag_source.h"
#include "core/songcenter/header_tags/wave_format.h"
#include "core/songcenter/openable_name.h"
#include "core/songcenter/tag_text.h"

namespace {

// The formats read here, tried in turn on a file's first bytes; each
// format's reader lives in a file of its own beside this one.
const HeaderFormat* const kHeaderFormats[] = {
    &kMp3HeaderFormat, &kWaveHeaderFormat, &kFlacHeaderFormat,
    &kOggHeaderFormat, &kMp4HeaderFormat,  &kAsfHeaderFormat,
};

// Texts the tag library gives as the file's own (cleaned) and the audio
// stream's figures (trimmed only).
std::wstring FileTags::*const kGeneralTexts[] = {
    &FileTags::title,          &FileTags::performer, &FileTags::album,
    &FileTags::duration,       &FileTags::bit_rate,  &FileTags::recorded_date,
    &FileTags::track_position, &FileTags::comment,   &FileTags::genre};
std::wstring FileTags::*const kStreamTexts[] = {&FileTags::sampling_rate,
                                                &FileTags::channels};

// Closes the descriptor on every way out of a scope. A failed open's negative value may be held
// too and is not closed; copying is barred because two owners would close the same descriptor
// twice.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0)
      close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  const int fd_;
};

}  // namespace

HeaderTagReader::HeaderTagReader(FallbackMaker make_fallback)
    : make_fallback_(std::move(make_fallback)) {}

HeaderTagReader::~HeaderTagReader() = default;

// Makes the fallback on first need and keeps it, so it costs nothing while the headers suffice.
// The result is null when there is no maker or the maker gives nothing; in the latter case the
// next call asks again.
TagReader* HeaderTagReader::fallback() {
  if (!fallback_ && make_fallback_)
    fallback_ = make_fallback_();
  return fallback_.get();
}

bool HeaderTagReader::ReadKnownFormat(TagSource* source, FileTags* tags) {
  std::vector<uint8_t> head;
  if (!source->ReadAt(0, kHeaderHeadBytes, &head))
    return false;
  for (const HeaderFormat* format : kHeaderFormats) {
    // The order of the table matters: the first format to recognise the bytes decides, and if its
    // read fails, the later ones are not tried.
    if (!format->recognises(head.data(), head.size()))
      continue;
    // A format may fill some texts before it gives up. Reading into a local keeps such leftovers
    // out of |tags|, which change only on success.
    FileTags read;
    if (!format->read(source, &read))
      return false;
    for (std::wstring FileTags::*text : kGeneralTexts)
      read.*text = CleanTagText(read.*text);
    for (std::wstring FileTags::*text : kStreamTexts)
      read.*text = TrimTagText(read.*text);
    *tags = std::move(read);
    return true;
  }
  return false;
}

// The pointers refer to the formats' own constant objects; the caller gets a copy of the list, in
// the order they are tried.
std::vector<const HeaderFormat*> HeaderTagReader::KnownFormats() {
  return std::vector<const HeaderFormat*>(std::begin(kHeaderFormats),
                                          std::end(kHeaderFormats));
}

TagReader::Result HeaderTagReader::ReadTags(const std::wstring& path,
                                            FileTags* tags) {
  {
    // The inner block ends the descriptor's life before the fallback is given the path.
    // FileTagSource only borrows the descriptor, so |fd| must be declared before it and outlive
    // it.
    const ScopedFd fd(
        open(NativeFileName(path, nullptr).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status;
    // Only a regular file has a size in st_size that the source can take as the end of its data.
    // Anything else, like a failed open, goes on to the fallback.
    if (fd.get() >= 0 && fstat(fd.get(), &status) == 0 &&
        S_ISREG(status.st_mode)) {
      FileTagSource source(fd.get(), static_cast<uint64_t>(status.st_size));
      if (ReadKnownFormat(&source, tags))
        return kRead;
    }
  }
  TagReader* library = fallback();
  // With a fallback its result is passed on unchanged; without one |tags| stay as they were.
  return library ? library->ReadTags(path, tags) : kOpenFailed;
}

TagReader::Result HeaderTagReader::ReadTagsFromMemory(const uint8_t* data,
                                                      size_t size,
                                                      FileTags* tags) {
  MemoryTagSource source(data, size);
  return ReadKnownFormat(&source, tags) ? kRead : kOpenFailed;
}
