/*
 * Reads the tags, length and sound format of a plain WMA file from its ASF header, or declines so
 * that the tag library reads the file instead. ReadAsf loads the header, walks its objects with
 * Objects and hands each to the reader that kObjectKinds lists for its GUID, while results gather
 * in an AsfRead. An unknown object, an unlisted descriptor, a repeated text or a malformed size
 * makes the whole read return false. By then the caller's FileTags may be partly filled, so its
 * contents count only after true.
 */
#include "core/songcenter/header_tags/asf_format.h"

#include <string.h>

#include <string>
#include <vector>

#include "base/utf_string_conversions.h"
#include "core/songcenter/header_tags/header_bytes.h"
#include "core/songcenter/header_tags/tag_source.h"
#include "core/songcenter/tag_reader.h"

// Named, so that the formats' own names stay apart when their sources
// are built as one.
namespace asf_format {
namespace {

using header_bytes::Le16;
using header_bytes::Le32;
using header_bytes::Le64;

// The constants below hold the bytes in the order they have in the file, so a plain memcmp finds
// them without swapping any fields.
typedef uint8_t Guid[16];

const Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Guid kFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Guid kStreamProperties = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66,
                                  0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA,
                                  0x00, 0x62, 0xCE, 0x6C};
const Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3,
                                          0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0,
                                          0xC9, 0x5E, 0xA8, 0x50};
const Guid kHeaderExtension = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                               0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Guid kCodecList = {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                         0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
const Guid kStreamBitrateProperties = {0xCE, 0x75, 0xF8, 0x7B, 0x8D, 0x46,
                                       0xD1, 0x11, 0x8D, 0x82, 0x00, 0x60,
                                       0x97, 0xC9, 0xA2, 0xB2};
const Guid kPadding = {0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45,
                       0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8};
const Guid kExtendedStreamProperties = {0xCB, 0xA5, 0xE6, 0x14, 0x72, 0xC6,
                                        0x32, 0x43, 0x83, 0x99, 0xA9, 0x69,
                                        0x52, 0x06, 0x5B, 0x5A};
const Guid kLanguageList = {0xA9, 0x46, 0x43, 0x7C, 0xE0, 0xEF, 0xFC, 0x4B,
                            0xB2, 0x29, 0x39, 0x3E, 0xDE, 0x41, 0x5C, 0x85};
const Guid kCompatibility = {0x5D, 0x8B, 0xF1, 0x26, 0x84, 0x45, 0xEC, 0x47,
                             0x9F, 0x5F, 0x0E, 0x65, 0x1F, 0x04, 0x52, 0xC9};
const Guid kMetadata = {0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48,
                        0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA};
const Guid kMetadataLibrary = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                               0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};
const Guid kAudioMedia = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                          0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};

// 16 bytes of GUID and 8 of size, hence also the smallest size an object can state.
constexpr size_t kObjectHeaderSize = 24;
// The header object's own fields: its size, object count and two reserved
// bytes.
constexpr size_t kHeaderObjectSize = 30;
// Larger headers (pictures in the tags) are left to the library.
constexpr uint64_t kMaxHeaderBytes = 4 << 20;
// Windows Media Audio 1 and 2, the codecs whose figures the stream
// properties tell plainly.
constexpr uint16_t kWmaFormats[] = {0x160, 0x161};

// What the object readers share during one ReadAsf call. Texts go straight into |tags|, while the
// length waits here until the file's size can be joined to it.
struct AsfRead {
  FileTags* tags;
  // 0 means that no file properties have been read yet; ReadFileProperties stores nothing but
  // positive lengths, so the value doubles as its guard against a second object.
  uint64_t duration_ms = 0;
  bool audio_seen = false;
};

bool IsGuid(const uint8_t* data, const Guid& guid) {
  return memcmp(data, guid, sizeof(Guid)) == 0;
}

// The objects one after the other in |data|: each a GUID and a 64-bit size
// that counts its own header.
class Objects {
 public:
  // Borrows |data|: the buffer must stay alive and unchanged while this object, or any pointer
  // Next() has handed out, is in use.
  Objects(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Returns false both at a clean end and at a malformed object, so a caller has to ask failed()
  // after its loop to tell them apart.
  bool Next(const uint8_t** guid, const uint8_t** body, size_t* size) {
    // |at_| never passes |size_|, because an object is stepped over only after its size was found
    // to fit; the subtraction cannot wrap.
    const size_t left = size_ - at_;
    if (left == 0)
      return false;
    if (left < kObjectHeaderSize) {
      failed_ = true;
      return false;
    }
    const uint64_t object_size = Le64(data_ + at_ + 16);
    // The lower bound keeps the walk moving, as a size of 0 would return the same object for ever.
    // The upper bound is tested on the full 64 bits, before the casts below: with 100 bytes left,
    // 24 to 100 are accepted and 101 fails.
    if (object_size < kObjectHeaderSize || object_size > left) {
      failed_ = true;
      return false;
    }
    *guid = data_ + at_;
    *body = data_ + at_ + kObjectHeaderSize;
    *size = static_cast<size_t>(object_size) - kObjectHeaderSize;
    at_ += static_cast<size_t>(object_size);
    return true;
  }
  bool failed() const { return failed_; }

 private:
  const uint8_t* const data_;
  const size_t size_;
  size_t at_ = 0;
  bool failed_ = false;
};

// UTF-16LE text without its terminating nulls; false for a null inside, an
// odd length or a broken surrogate pair.
bool ReadText(const uint8_t* data, size_t size, std::wstring* text) {
  if (size % 2)
    return false;
  std::u16string units;
  for (size_t at = 0; at < size; at += 2)
    units.push_back(Le16(data + at));
  // Goes before the search for nulls, so that "a" followed by two nulls reads as "a", while a null
  // between two letters still fails. Nothing but nulls gives an empty text and true.
  while (!units.empty() && units.back() == 0)
    units.pop_back();
  // Checks the surrogates before the conversion. 0xD83C followed by 0xDFB5 is one pair, and the
  // extra step past its second half keeps that half from being judged alone. 0xDFB5 first, or
  // 0xD83C at the end, makes the text fail.
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit == 0)
      return false;
    if (unit >= 0xD800 && unit <= 0xDFFF &&
        (unit >= 0xDC00 || i + 1 == units.size() || units[i + 1] < 0xDC00 ||
         units[i + 1] > 0xDFFF)) {
      return false;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF)
      ++i;
  }
  *text = UTF16StringToWide(units);
  return true;
}

// A text once: the library joins a tag given twice.
bool SetText(const uint8_t* data, size_t size, std::wstring* text) {
  // "Once" is judged by the target being empty, so an empty text does not use up the turn: a
  // filled one may still follow it.
  return text->empty() && ReadText(data, size, text);
}

bool ReadFileProperties(const uint8_t* body, size_t size, AsfRead* read) {
  // The fields used end with the flags at 64 to 67, hence the 68 bytes.
  if (size < 68 || read->duration_ms != 0)
    return false;
  // The play length counts the preroll too; a broadcast has none.
  const uint64_t play_ms = Le64(body + 40) / 10000;
  // The preroll is in milliseconds already, unlike the play length, which counts units of 100
  // nanoseconds. A play length of 43450000 is 4345 ms; less a preroll of 3100 ms, that leaves 1245
  // ms.
  const uint64_t preroll_ms = Le64(body + 56);
  // Bit 0 marks a broadcast. Requiring the play length to exceed the preroll keeps the unsigned
  // subtraction from wrapping and the result from being 0.
  if ((Le32(body + 64) & 1) || play_ms <= preroll_ms)
    return false;
  read->duration_ms = play_ms - preroll_ms;
  return true;
}

// The one stream, of audio in a WAVEFORMATEX the codec list names.
bool ReadStreamProperties(const uint8_t* body, size_t size, AsfRead* read) {
  // 54 bytes of fixed fields come before the format data. A second audio stream or a stream of
  // another kind ends the read, so the figures kept belong to the file's sole stream.
  if (size < 54 || read->audio_seen || !IsGuid(body, kAudioMedia))
    return false;
  const uint32_t format_size = Le32(body + 40);
  // 16 bytes cover the fields read below. The size is compared with what remains after the fixed
  // part, which the test above has shown not to be negative.
  if (format_size < 16 || format_size > size - 54)
    return false;
  const uint8_t* format = body + 54;
  bool known = false;
  for (uint16_t codec : kWmaFormats)
    known = known || Le16(format) == codec;
  const uint32_t channels = Le16(format + 2);
  const uint32_t rate = Le32(format + 4);
  if (!known || channels == 0 || rate == 0)
    return false;
  read->tags->sampling_rate = std::to_wstring(rate);
  read->tags->channels = std::to_wstring(channels);
  read->audio_seen = true;
  return true;
}

// Title, author, copyright, description and rating, in that order.
bool ReadContentDescription(const uint8_t* body, size_t size, AsfRead* read) {
  std::wstring FileTags::*const kTexts[5] = {&FileTags::title,
                                             &FileTags::performer, nullptr,
                                             &FileTags::comment, nullptr};
  if (size < 10)
    return false;
  // The five 16-bit lengths come first, in bytes, and the texts follow without gaps. With lengths
  // 4, 6, 0, 0 and 0 the title lies at 10 and the author at 14, and the walk ends at 20.
  size_t at = 10;
  for (int i = 0; i < 5; ++i) {
    const size_t length = Le16(body + 2 * i);
    if (length > size - at)
      return false;
    std::wstring ignored;
    std::wstring* text = kTexts[i] ? &(read->tags->*kTexts[i]) : &ignored;
    if (!SetText(body + at, length, text))
      return false;
    at += length;
  }
  return true;
}

// Ties a descriptor's name to the text it fills. ReadDescriptor also compares the member pointer
// to find the track number and the genre, which have rules of their own.
struct Descriptor {
  const char* name;
  std::wstring FileTags::*text;
};

const Descriptor kDescriptors[] = {
    {"WM/AlbumTitle", &FileTags::album},
    {"WM/Year", &FileTags::recorded_date},
    {"WM/TrackNumber", &FileTags::track_position},
    {"WM/Genre", &FileTags::genre},
};

// Names the library shows in none of the texts read (checked one by one
// beside every text above); any other is left to the library.
const char* const kIgnoredDescriptors[] = {
    "Author",
    "DeviceConformanceTemplate",
    "Description",
    "IsVBR",
    "WM/AlbumSortOrder",
    "WM/ArtistSortOrder",
    "WM/BeatsPerMinute",
    "WM/Composer",
    "WM/Conductor",
    "WM/ContentGroupDescription",
    "WM/Copyright",
    "WM/Director",
    "WM/EncodedBy",
    "WM/EncodingSettings",
    "WM/Language",
    "WM/Lyrics",
    "WM/MediaPrimaryClassID",
    "WM/Mood",
    "WM/OriginalReleaseYear",
    "WM/PartOfSet",
    "WM/Provider",
    "WM/Publisher",
    "WM/SubTitle",
    "WM/Text",
    "WM/TitleSortOrder",
    "WM/ToolName",
    "WM/ToolVersion",
    "WM/UniqueFileIdentifier",
    "WM/WMADRCAverageReference",
    "WM/WMADRCPeakReference",
    "WM/Writer",
    "WMFSDKNeeded",
    "WMFSDKVersion",
    "date",
    "title",
};

constexpr uint16_t kUnicodeValue = 0;
constexpr uint16_t kDwordValue = 3;

// Returns true when the descriptor was stored or can be passed over, false when the library has to
// read the file. Names are compared exactly, case included: "title" is passed over, but "Title" is
// in neither list and gives false.
bool ReadDescriptor(const std::wstring& name,
                    uint16_t type,
                    const uint8_t* value,
                    size_t size,
                    FileTags* tags) {
  // Ignored names are accepted before type and value are looked at, so their values may be of any
  // type and need not be valid text.
  for (const char* ignored : kIgnoredDescriptors) {
    if (name == ASCIIToWide(ignored))
      return true;
  }
  for (const Descriptor& descriptor : kDescriptors) {
    if (name != ASCIIToWide(descriptor.name))
      continue;
    std::wstring* text = &(tags->*descriptor.text);
    // A track number may be a number; a genre number becomes the genre's
    // name.
    if (descriptor.text == &FileTags::track_position && type == kDwordValue) {
      // This path does not go through SetText, so it repeats the test for a text already given.
      // The bytes 05 00 00 00 become "5"; a track of 0 is left to the library.
      if (!text->empty() || size != 4 || Le32(value) == 0)
        return false;
      *text = std::to_wstring(Le32(value));
      return true;
    }
    // The order counts: SetText has to fill |text| before the genre test can look at it. A number
    // used as a genre therefore fails after it was stored.
    return type == kUnicodeValue && SetText(value, size, text) &&
           !(descriptor.text == &FileTags::genre &&
             header_bytes::IsGenreNumber(*text));
  }
  return false;
}

bool ReadExtendedContentDescription(const uint8_t* body,
                                    size_t size,
                                    AsfRead* read) {
  if (size < 2)
    return false;
  const uint32_t count = Le16(body);
  size_t at = 2;
  for (uint32_t i = 0; i < count; ++i) {
    // The first test makes sure that the length itself can be read, and that size - at - 2 cannot
    // wrap in the second.
    if (size - at < 2 || Le16(body + at) > size - at - 2)
      return false;
    const size_t name_size = Le16(body + at);
    std::wstring name;
    if (!ReadText(body + at + 2, name_size, &name))
      return false;
    // A descriptor is a name length, the name, a type, a value length and the value. "WM/Year"
    // with its null takes 16 bytes and "1999" with its null 10, so the whole takes 2 + 16 + 4 + 10
    // = 32.
    at += 2 + name_size;
    if (size - at < 4)
      return false;
    const uint16_t type = Le16(body + at);
    const size_t value_size = Le16(body + at + 2);
    at += 4;
    if (value_size > size - at ||
        !ReadDescriptor(name, type, body + at, value_size, read->tags)) {
      return false;
    }
    at += value_size;
  }
  return true;
}

// For objects that may be present but add nothing to the tags; their contents are not checked
// beyond the size Objects has tested.
bool Ignore(const uint8_t* body, size_t size, AsfRead* read) {
  return true;
}

// The extension's objects the tag library reads none of the texts read
// from (its metadata objects included: it shows none of their tags); any
// other object is left to it.
const Guid* const kExtensionObjects[] = {
    &kExtendedStreamProperties,
    &kLanguageList,
    &kPadding,
    &kCompatibility,
    &kMetadata,
    &kMetadataLibrary,
};

bool ReadHeaderExtension(const uint8_t* body, size_t size, AsfRead* read) {
  // 18 reserved bytes and a 32-bit size come before the nested objects. That size must be exactly
  // what remains, so an object of 100 body bytes has to state 78.
  if (size < 22 || Le32(body + 18) != size - 22)
    return false;
  Objects objects(body + 22, size - 22);
  const uint8_t* guid;
  const uint8_t* object;
  size_t object_size;
  // Only the kinds are checked here. The loop needs the body and its size for Next(), but takes
  // nothing from them.
  while (objects.Next(&guid, &object, &object_size)) {
    bool known = false;
    for (const Guid* kind : kExtensionObjects)
      known = known || IsGuid(guid, *kind);
    if (!known)
      return false;
  }
  return !objects.failed();
}

struct ObjectKind {
  const Guid* guid;
  bool (*read)(const uint8_t* body, size_t size, AsfRead* read);
};

const ObjectKind kObjectKinds[] = {
    {&kFileProperties, ReadFileProperties},
    {&kStreamProperties, ReadStreamProperties},
    {&kContentDescription, ReadContentDescription},
    {&kExtendedContentDescription, ReadExtendedContentDescription},
    {&kHeaderExtension, ReadHeaderExtension},
    {&kCodecList, Ignore},
    {&kStreamBitrateProperties, Ignore},
    {&kPadding, Ignore},
};

bool ReadObject(const uint8_t* guid,
                const uint8_t* body,
                size_t size,
                AsfRead* read) {
  // A GUID listed in kObjectKinds decides the result through its reader; what a reader refuses is
  // not tried again elsewhere.
  for (const ObjectKind& kind : kObjectKinds) {
    if (IsGuid(guid, *kind.guid))
      return kind.read(body, size, read);
  }
  // Markers, script commands and the like: more than plain audio.
  return false;
}

// Needs just the first 16 bytes, and answers false for a shorter head instead of reading past it.
bool RecognisesAsf(const uint8_t* head, size_t size) {
  return size >= sizeof(Guid) && IsGuid(head, kHeaderObject);
}

bool ReadAsf(TagSource* source, FileTags* tags) {
  std::vector<uint8_t> bytes;
  if (!header_bytes::ReadExact(source, 0, kHeaderObjectSize, &bytes) ||
      !RecognisesAsf(bytes.data(), bytes.size())) {
    return false;
  }
  // Both numbers are taken out before |bytes| is used again for the rest of the header.
  const uint64_t header_size = Le64(&bytes[16]);
  const uint32_t count = Le32(&bytes[24]);
  // The lower bound keeps the subtraction from wrapping, and the upper one is applied before so
  // much is read: a damaged size field cannot ask for more than 4 MiB.
  if (header_size < kHeaderObjectSize || header_size > kMaxHeaderBytes ||
      !header_bytes::ReadExact(source, kHeaderObjectSize,
                               header_size - kHeaderObjectSize, &bytes)) {
    return false;
  }
  AsfRead read{tags};
  Objects objects(bytes.data(), bytes.size());
  const uint8_t* guid;
  const uint8_t* body;
  size_t size;
  uint32_t objects_read = 0;
  // The header's size bounds the walk, not the stated count, which is only compared afterwards. A
  // count that is too high or too low therefore fails the read.
  while (objects.Next(&guid, &body, &size)) {
    if (!ReadObject(guid, body, size, &read))
      return false;
    ++objects_read;
  }
  // Evaluated from left to right: the length and bit rate are worked out once the header has
  // proved whole and an audio stream was found, and the end of the file is looked at last.
  return !objects.failed() && objects_read == count && read.audio_seen &&
         header_bytes::SetLengthAndOverallBitRate(
             read.duration_ms, source->size(), &tags->duration,
             &tags->bit_rate) &&
         header_bytes::EndsWithoutForeignTag(source);
}

}  // namespace
}  // namespace asf_format

const HeaderFormat kAsfHeaderFormat = {"ASF", asf_format::RecognisesAsf,
                                       asf_format::ReadAsf};
