// The key=value comments FLAC, Vorbis and Opus files carry their tags in.

#ifndef CORE_SONGCENTER_HEADER_TAGS_VORBIS_COMMENT_H_
#define CORE_SONGCENTER_HEADER_TAGS_VORBIS_COMMENT_H_

#include <stddef.h>
#include <stdint.h>

struct FileTags;

// Reads the comment list in |data| (a vendor text, then the comments) into
// |tags|. False for anything the tag library could read otherwise than
// plainly: a key it is not known to ignore, a tag given twice, a genre
// number, text that is not UTF-8, a list that does not fit.
bool ReadVorbisComment(const uint8_t* data, size_t size, FileTags* tags);

#endif  // CORE_SONGCENTER_HEADER_TAGS_VORBIS_COMMENT_H_
