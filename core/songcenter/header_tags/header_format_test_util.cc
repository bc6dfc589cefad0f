/*
 * Runs one format over bytes in memory the way the header tag reader does, and asks the tag
 * library about the same bytes, so that a test can compare the two. One table of the tags' texts
 * drives both the cleaning and the comparison. Helpers that make tones and alter single bytes
 * supply the input.
 */
#include "core/songcenter/header_tags/header_format_test_util.h"

#include <algorithm>

#include "core/songcenter/audio_files_test_util.h"
#include "core/songcenter/header_tags/header_format.h"
#include "core/songcenter/header_tags/tag_source.h"
#include "core/songcenter/media_info_tag_reader.h"
#include "core/songcenter/tag_text.h"
#include "gtest/gtest.h"

namespace header_format_test {

namespace {

struct NamedText {
  const char* name;
  std::wstring FileTags::*text;
  // Stream texts are trimmed only; the others are cleaned.
  bool stream;
};

// A text missing from this table is neither cleaned nor compared, so a new one in FileTags must be
// added here. The split into stream texts and others has to match the lists in
// header_tag_reader.cc.
const NamedText kTexts[] = {
    {"title", &FileTags::title, false},
    {"performer", &FileTags::performer, false},
    {"album", &FileTags::album, false},
    {"duration", &FileTags::duration, false},
    {"bit_rate", &FileTags::bit_rate, false},
    {"sampling_rate", &FileTags::sampling_rate, true},
    {"channels", &FileTags::channels, true},
    {"recorded_date", &FileTags::recorded_date, false},
    {"track_position", &FileTags::track_position, false},
    {"comment", &FileTags::comment, false},
    {"genre", &FileTags::genre, false},
};

}  // namespace

// The -n stands for sox's empty input, so the synth effect alone makes the sound, and the length
// is passed with six decimals.
bool MakeTone(const std::string& path, double seconds, int rate, int channels) {
  return audio_files::Run({"sox", "-n", "-r", std::to_string(rate), "-c",
                           std::to_string(channels), "-b", "16", path, "synth",
                           std::to_string(seconds), "sine", "440", "vol",
                           "0.5"});
}

bool LibraryTags(const std::vector<uint8_t>& bytes, FileTags* tags) {
  return MediaInfoTagReader::ReadTagsFromMemory(bytes.data(), bytes.size(),
                                                tags) == TagReader::kRead;
}

bool FormatTags(const HeaderFormat& format,
                const std::vector<uint8_t>& bytes,
                FileTags* tags) {
  // The format sees no more than kHeaderHeadBytes, as in the real reader, so one that needed more
  // to recognise a file would fail here too.
  const size_t head = std::min(bytes.size(), kHeaderHeadBytes);
  if (!format.recognises(bytes.data(), head))
    return false;
  MemoryTagSource source(bytes.data(), bytes.size());
  // The format writes straight into |tags|, so after false they may be partly filled.
  if (!format.read(&source, tags))
    return false;
  for (const NamedText& text : kTexts) {
    std::wstring* value = &(tags->*text.text);
    *value = text.stream ? TrimTagText(*value) : CleanTagText(*value);
  }
  return true;
}

void ExpectSameTags(const FileTags& expected, const FileTags& actual) {
  // EXPECT and not ASSERT, so that one run reports every text that differs.
  for (const NamedText& text : kTexts)
    EXPECT_EQ(expected.*text.text, actual.*text.text) << text.name;
}

// Works on a copy, so one good file can serve many broken cases. A change past the end is passed
// over in silence: a wrong offset leaves the bytes as they were.
std::vector<uint8_t> Changed(std::vector<uint8_t> bytes,
                             const std::vector<ByteChange>& changes) {
  for (const ByteChange& change : changes) {
    if (change.offset < bytes.size())
      bytes[change.offset] = change.value;
  }
  return bytes;
}

}  // namespace header_format_test
