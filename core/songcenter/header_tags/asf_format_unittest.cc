/*
 * Holds the ASF header reader to one rule: either it gives the same tags as the tag library, or it
 * declines the file. MakeAsf encodes real files with sox and ffmpeg, and the tests skip themselves
 * where these are not available. For contents ffmpeg does not write, WithDescriptors and
 * WithMetadata build an object's bytes and WithObject puts it in place of the file's own. The
 * changed bytes then go through the library and the reader for comparison, or through the reader
 * alone where it must refuse.
 */
#include "core/songcenter/header_tags/asf_format.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/utf_string_conversions.h"
#include "core/songcenter/audio_files_test_util.h"
#include "core/songcenter/header_tags/header_format_test_util.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using header_format_test::Changed;
using header_format_test::FormatTags;
using header_format_test::LibraryTags;

// One file to encode; |name| labels failures and does not reach the file.
struct AsfCase {
  const char* name;
  int rate;
  int channels;
  // Codec options, then tags ("-metadata" pairs).
  std::vector<std::string> options;
};

// Returns the encoded file's bytes, or an empty vector when the tone could not be made or ffmpeg
// failed, which callers take as the sign to skip.
std::vector<uint8_t> MakeAsf(const test_support::TempFolder& folder,
                             const AsfCase& asf) {
  const std::string tone = folder.Path("tone.wav");
  const std::string path = folder.Path("song.wma");
  // "-y" lets ffmpeg overwrite song.wma, since several cases share one folder. The options are
  // added after the input and before the output path, where ffmpeg applies them to the output.
  std::vector<std::string> argv = {"ffmpeg", "-loglevel", "error",
                                   "-y",     "-i",        tone};
  argv.insert(argv.end(), asf.options.begin(), asf.options.end());
  argv.push_back(path);
  if (!header_format_test::MakeTone(tone, 1.2345, asf.rate, asf.channels) ||
      !audio_files::Run(argv)) {
    return {};
  }
  return test_support::ReadFileBytes(path);
}

// The cases cover each text the reader fills, a file without tags, which must not count as an
// error, and the other accepted codec. The blanks around " Album " check that both sides treat
// them alike.
TEST(AsfHeaderFormatTest, ReadsWhatTheTagLibraryReads) {
  const AsfCase kCases[] = {
      {"every text, mono",
       8000,
       1,
       {"-c:a", "wmav2", "-b:a", "32k", "-metadata", "title=中文标题",
        "-metadata", "artist=Artist", "-metadata", "album= Album ", "-metadata",
        "date=2020", "-metadata", "track=3/9", "-metadata", "comment=A comment",
        "-metadata", "genre=Rock"}},
      {"untagged stereo", 44100, 2, {"-c:a", "wmav2", "-b:a", "64k"}},
      {"the older codec, a title",
       22050,
       1,
       {"-c:a", "wmav1", "-b:a", "32k", "-metadata", "title=歌"}},
  };
  test_support::TempFolder folder;
  for (const AsfCase& asf : kCases) {
    SCOPED_TRACE(asf.name);
    const std::vector<uint8_t> bytes = MakeAsf(folder, asf);
    if (bytes.empty())
      GTEST_SKIP() << "sox and ffmpeg are needed";
    FileTags expected, actual;
    ASSERT_TRUE(LibraryTags(bytes, &expected));
    ASSERT_TRUE(FormatTags(kAsfHeaderFormat, bytes, &actual));
    header_format_test::ExpectSameTags(expected, actual);
  }
}

// A tag for WithDescriptors or WithMetadata to write. |type| goes into the file as it is; the code
// here looks at it only to tell text from raw bytes.
struct TestDescriptor {
  const char* name;
  uint16_t type;
  // UTF-16 text for type 0, else the value's bytes.
  std::string value;
};

// Appends the low |bytes| bytes of |value|, lowest first: 300 in 2 bytes becomes 2C 01.
void AppendLe(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t Le64At(const std::vector<uint8_t>& bytes, size_t at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i)
    value = value << 8 | bytes[at + i];
  return value;
}

// |bytes| with the object of |guid| replaced by one of |body|, the header's
// size mended.
std::vector<uint8_t> WithObject(const std::vector<uint8_t>& bytes,
                                const uint8_t (&guid)[16],
                                const std::vector<uint8_t>& body) {
  // Finds the first place where the GUID's bytes occur and takes it for the object's start, so its
  // size is expected 16 bytes further on.
  const auto at =
      std::search(bytes.begin(), bytes.end(), std::begin(guid), std::end(guid));
  if (at == bytes.end())
    return {};
  const size_t offset = at - bytes.begin();
  const uint64_t old_size = Le64At(bytes, offset + 16);
  std::vector<uint8_t> object(std::begin(guid), std::end(guid));
  AppendLe(&object, 24 + body.size(), 8);
  object.insert(object.end(), body.begin(), body.end());
  std::vector<uint8_t> result(bytes.begin(), bytes.begin() + offset);
  result.insert(result.end(), object.begin(), object.end());
  result.insert(result.end(), bytes.begin() + offset + old_size, bytes.end());
  // The new object may be longer or shorter than the old one: a header of 700 bytes whose object
  // shrinks from 100 to 60 becomes 660. The object count stays right, as one object replaces
  // another. Without this the reader would stop short of the header's end or run into the data
  // after it.
  const uint64_t header_size = Le64At(bytes, 16) + object.size() - old_size;
  for (int i = 0; i < 8; ++i)
    result[16 + i] = static_cast<uint8_t>(header_size >> (8 * i));
  return result;
}

void AppendText(std::vector<uint8_t>* out, const std::string& utf8) {
  // The null is added before the conversion, so it ends up as a 16-bit unit and is counted in the
  // sizes written for the text.
  for (char16_t unit : UTF8ToUTF16(utf8 + '\0'))
    AppendLe(out, unit, 2);
}

std::vector<uint8_t> Value(const TestDescriptor& descriptor) {
  std::vector<uint8_t> value;
  if (descriptor.type == 0)
    AppendText(&value, descriptor.value);
  else
    value.assign(descriptor.value.begin(), descriptor.value.end());
  return value;
}

// |bytes| with its extended content description holding |descriptors|.
std::vector<uint8_t> WithDescriptors(
    const std::vector<uint8_t>& bytes,
    const std::vector<TestDescriptor>& descriptors) {
  const uint8_t kGuid[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                             0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
  // The layout ReadExtendedContentDescription walks: a 16-bit count, then for each descriptor the
  // name's size and bytes, the type, the value's size and its bytes. Sizes are in bytes, not
  // characters.
  std::vector<uint8_t> body;
  AppendLe(&body, descriptors.size(), 2);
  for (const TestDescriptor& descriptor : descriptors) {
    std::vector<uint8_t> name;
    AppendText(&name, descriptor.name);
    const std::vector<uint8_t> value = Value(descriptor);
    AppendLe(&body, name.size(), 2);
    body.insert(body.end(), name.begin(), name.end());
    AppendLe(&body, descriptor.type, 2);
    AppendLe(&body, value.size(), 2);
    body.insert(body.end(), value.begin(), value.end());
  }
  return WithObject(bytes, kGuid, body);
}

// |bytes| with a header extension holding a metadata object of |records|.
std::vector<uint8_t> WithMetadata(const std::vector<uint8_t>& bytes,
                                  const std::vector<TestDescriptor>& records) {
  const uint8_t kExtension[16] = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9,
                                  0xCF, 0x11, 0x8E, 0xE3, 0x00, 0xC0,
                                  0x0C, 0x20, 0x53, 0x65};
  const uint8_t kMetadata[16] = {0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B,
                                 0x77, 0x48, 0x84, 0x67, 0xAA, 0x8C,
                                 0x44, 0xFA, 0x4C, 0xCA};
  // Metadata records differ from descriptors: both sizes come before the name, and the value's
  // size takes 4 bytes instead of 2.
  std::vector<uint8_t> metadata;
  AppendLe(&metadata, records.size(), 2);
  for (const TestDescriptor& record : records) {
    std::vector<uint8_t> name;
    AppendText(&name, record.name);
    const std::vector<uint8_t> value = Value(record);
    AppendLe(&metadata, 0, 2);  // Reserved.
    AppendLe(&metadata, 0, 2);  // The whole file's.
    AppendLe(&metadata, name.size(), 2);
    AppendLe(&metadata, record.type, 2);
    AppendLe(&metadata, value.size(), 4);
    metadata.insert(metadata.end(), name.begin(), name.end());
    metadata.insert(metadata.end(), value.begin(), value.end());
  }
  // Reserved GUID and number, the extension data's size, then the object.
  std::vector<uint8_t> body(18, 0);
  // Says how much follows the first 22 bytes, which is the one object with its 24-byte header;
  // ReadHeaderExtension refuses the file unless this fits exactly.
  AppendLe(&body, 24 + metadata.size(), 4);
  body.insert(body.end(), std::begin(kMetadata), std::end(kMetadata));
  AppendLe(&body, 24 + metadata.size(), 8);
  body.insert(body.end(), metadata.begin(), metadata.end());
  return WithObject(bytes, kExtension, body);
}

// A header extension's metadata object holds tags the library shows in
// none of the texts read, even those it reads from the content
// descriptions.
TEST(AsfHeaderFormatTest, MetadataObjectsChangeNoText) {
  test_support::TempFolder folder;
  const std::vector<uint8_t> bytes =
      MakeAsf(folder, {"", 8000, 1, {"-c:a", "wmav2", "-metadata", "title=T"}});
  if (bytes.empty())
    GTEST_SKIP() << "sox and ffmpeg are needed";
  // The album is the telling record: the reader would store the same name from a content
  // descriptor, yet has to leave it alone here. The file itself is given no album that could hide
  // a difference.
  const std::vector<uint8_t> changed =
      WithMetadata(bytes, {{"WM/AlbumArtist", 0, "Album artist"},
                           {"WM/AlbumTitle", 0, "Album"},
                           {"IsVBR", 2, std::string(2, '\0')}});
  FileTags expected, actual;
  ASSERT_TRUE(LibraryTags(changed, &expected));
  ASSERT_TRUE(FormatTags(kAsfHeaderFormat, changed, &actual));
  header_format_test::ExpectSameTags(expected, actual);
}

// Descriptors other encoders write (a year, a track as a number) read as
// the library reads them; those it reads its own way (an album artist it
// takes for the performer, comments it joins, a track counted from 0, a
// genre by number) are left to it.
TEST(AsfHeaderFormatTest, DescriptorsAreReadOrLeftAsTheLibraryReadsThem) {
  test_support::TempFolder folder;
  const std::vector<uint8_t> bytes = MakeAsf(
      folder,
      {"", 8000, 1, {"-c:a", "wmav2", "-metadata", "comment=Description"}});
  if (bytes.empty())
    GTEST_SKIP() << "sox and ffmpeg are needed";
  // The length is given because the value holds nulls; without it the string would end after its
  // first byte.
  const std::string kDwordFive("\x05\0\0\0", 4);
  // The first set goes into one file together. "3/9" has a set of its own because a second track
  // number beside the first would make the reader decline. IsVBR takes 4 bytes here, against 2 in
  // a metadata record.
  const std::vector<TestDescriptor> kRead[] = {
      {{"WM/Year", 0, "1999"},
       {"WM/TrackNumber", 3, kDwordFive},
       {"WM/AlbumTitle", 0, "专辑"},
       {"WM/Genre", 0, "Jazz"},
       {"WM/Composer", 0, "x"},
       {"IsVBR", 2, std::string(4, '\0')}},
      {{"WM/TrackNumber", 0, "3/9"}},
  };
  for (const std::vector<TestDescriptor>& descriptors : kRead) {
    SCOPED_TRACE(descriptors[0].name);
    const std::vector<uint8_t> changed = WithDescriptors(bytes, descriptors);
    FileTags expected, actual;
    ASSERT_TRUE(LibraryTags(changed, &expected));
    ASSERT_TRUE(FormatTags(kAsfHeaderFormat, changed, &actual));
    header_format_test::ExpectSameTags(expected, actual);
  }
  // The first four names stand in neither of the reader's lists. The last set uses a known name
  // twice, and the second year is refused because the first has already filled the text.
  const std::vector<TestDescriptor> kLeft[] = {
      {{"WM/AlbumArtist", 0, "x"}},
      {{"Comment", 0, "x"}},
      {{"WM/Track", 3, kDwordFive}},
      {{"WM/GenreID", 0, "Pop"}},
      {{"WM/Year", 0, "1999"}, {"WM/Year", 0, "2000"}},
  };
  for (const std::vector<TestDescriptor>& descriptors : kLeft) {
    FileTags ignored;
    EXPECT_FALSE(FormatTags(kAsfHeaderFormat,
                            WithDescriptors(bytes, descriptors), &ignored))
        << descriptors[0].name;
  }
}

// Each broken file differs from a good one in a single respect, and the good one is read first, so
// a refusal below comes from that change and not from the file as such.
TEST(AsfHeaderFormatTest, BrokenOrUnusualFilesAreLeftToTheLibrary) {
  test_support::TempFolder folder;
  const std::vector<uint8_t> bytes =
      MakeAsf(folder, {"", 8000, 1, {"-c:a", "wmav2", "-metadata", "title=T"}});
  // The genre is a number in text form, which the reader declines because the library would show
  // the genre's name instead.
  const std::vector<uint8_t> genre_number = MakeAsf(
      folder, {"", 8000, 1, {"-c:a", "wmav2", "-metadata", "genre=17"}});
  if (bytes.empty() || genre_number.empty())
    GTEST_SKIP() << "sox and ffmpeg are needed";
  FileTags tags;
  ASSERT_TRUE(FormatTags(kAsfHeaderFormat, bytes, &tags));
  // The header object: its GUID, size (16) and object count (24), then the
  // first object's GUID and size (30 + 16).
  const uint64_t header_size = bytes[16] | bytes[17] << 8;
  // The pairs are an offset and its new value. Byte 21 is the sixth of the header's size, so 0x7F
  // there means over 139 million million bytes. Byte 47 is the second of the first object's size,
  // making it at least 0x7F00, or 32512. Setting bytes 46 and 47 to 8 and 0 gives a size of 8,
  // below the 24 an object's own header takes.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } kBroken[] = {
      {"cut in the header",
       std::vector<uint8_t>(bytes.begin(), bytes.begin() + header_size - 1)},
      {"a header past the end", Changed(bytes, {{21, 0x7F}})},
      {"an object past the header", Changed(bytes, {{47, 0x7F}})},
      {"an object too short for its own header",
       Changed(bytes, {{46, 8}, {47, 0}})},
      {"fewer objects than counted",
       Changed(bytes, {{24, static_cast<uint8_t>(bytes[24] + 1)}})},
      {"a genre number", genre_number},
  };
  // |tags| may be partly filled when a read is refused, so only the result is checked.
  for (const auto& broken : kBroken) {
    FileTags ignored;
    EXPECT_FALSE(FormatTags(kAsfHeaderFormat, broken.bytes, &ignored))
        << broken.name;
  }
}

}  // namespace
