// For the header formats' tests: tones of any rate and channels to encode,
// and a format's answer beside the tag library's for the same bytes.

#ifndef CORE_SONGCENTER_HEADER_TAGS_HEADER_FORMAT_TEST_UTIL_H_
#define CORE_SONGCENTER_HEADER_TAGS_HEADER_FORMAT_TEST_UTIL_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "core/songcenter/tag_reader.h"

struct HeaderFormat;

namespace header_format_test {

// A 16-bit WAVE tone of |seconds| at |rate| Hz with |channels|.
bool MakeTone(const std::string& path, double seconds, int rate, int channels);

// The tags the tag library reads from |bytes|; false when it reads none.
bool LibraryTags(const std::vector<uint8_t>& bytes, FileTags* tags);

// |format|'s answer over |bytes| in memory, its texts cleaned as the
// reader that calls it cleans them.
bool FormatTags(const HeaderFormat& format,
                const std::vector<uint8_t>& bytes,
                FileTags* tags);

// Every text of |actual| against |expected|, each named on a mismatch.
void ExpectSameTags(const FileTags& expected, const FileTags& actual);

// |bytes| with some bytes set otherwise, for broken headers.
struct ByteChange {
  size_t offset;
  uint8_t value;
};
std::vector<uint8_t> Changed(std::vector<uint8_t> bytes,
                             const std::vector<ByteChange>& changes);

}  // namespace header_format_test

#endif  // CORE_SONGCENTER_HEADER_TAGS_HEADER_FORMAT_TEST_UTIL_H_
