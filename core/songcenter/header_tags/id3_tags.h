// ID3 tags as the tag library reads them into a file's texts: version 2
// (2.2, 2.3, 2.4) at the start of a file, version 1 in its last 128 bytes.
// Anything the library would read otherwise than done here (unsynchronised,
// compressed or encrypted frames, dates split over frames, numbered genres
// past the common ones) makes the read fail.

#ifndef CORE_SONGCENTER_HEADER_TAGS_ID3_TAGS_H_
#define CORE_SONGCENTER_HEADER_TAGS_ID3_TAGS_H_

#include <stdint.h>

struct FileTags;
class TagSource;

// The size of a version 2 tag at |offset| with its header (and footer), 0
// when none is there; false when one is there that cannot be read.
bool Id3v2TagSize(TagSource* source, uint64_t offset, uint64_t* size);

// Reads the version 2 tag at |offset| (its size from Id3v2TagSize) into
// |tags|.
bool ReadId3v2(TagSource* source, uint64_t offset, FileTags* tags);

// Whether the last 128 bytes of |source| are a version 1 tag; its fields
// fill the texts of |tags| still empty (a version 2 tag's come first).
bool ReadId3v1(TagSource* source, bool* present, FileTags* tags);

#endif  // CORE_SONGCENTER_HEADER_TAGS_ID3_TAGS_H_
