// One file format the header tag reader knows: how a file of it begins, and
// how its tags, length and stream figures are read from its headers. A
// format's reader that meets anything it is not sure of (a layout it does
// not know, a length it cannot tell exactly) answers false, and the tag
// library reads the file instead: a quick answer must never be a worse one.

#ifndef CORE_SONGCENTER_HEADER_TAGS_HEADER_FORMAT_H_
#define CORE_SONGCENTER_HEADER_TAGS_HEADER_FORMAT_H_

#include <stddef.h>
#include <stdint.h>

struct FileTags;
class TagSource;

// How many of a file's first bytes a format is recognised by (fewer for a
// shorter file).
constexpr size_t kHeaderHeadBytes = 64;

struct HeaderFormat {
  const char* name;
  // Whether a file beginning with |head| is of this format.
  bool (*recognises)(const uint8_t* head, size_t size);
  // Fills |tags| as the tag library would: texts as read (the reader that
  // calls this cleans and trims them), the length in milliseconds and the
  // bit rate in bit/s as decimal text, the first audio stream's rate and
  // channels. False: the tag library is asked instead.
  bool (*read)(TagSource* source, FileTags* tags);
};

#endif  // CORE_SONGCENTER_HEADER_TAGS_HEADER_FORMAT_H_
