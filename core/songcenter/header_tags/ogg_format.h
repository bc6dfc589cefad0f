// Ogg Vorbis and Ogg Opus files: the stream's identification and comment
// headers, and its length from the granule position of its last page.

#ifndef CORE_SONGCENTER_HEADER_TAGS_OGG_FORMAT_H_
#define CORE_SONGCENTER_HEADER_TAGS_OGG_FORMAT_H_

#include "core/songcenter/header_tags/header_format.h"

extern const HeaderFormat kOggHeaderFormat;

#endif  // CORE_SONGCENTER_HEADER_TAGS_OGG_FORMAT_H_
