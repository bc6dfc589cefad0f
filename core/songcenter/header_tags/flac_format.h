// Native FLAC files: the stream information and the comments of their
// metadata blocks.

#ifndef CORE_SONGCENTER_HEADER_TAGS_FLAC_FORMAT_H_
#define CORE_SONGCENTER_HEADER_TAGS_FLAC_FORMAT_H_

#include "core/songcenter/header_tags/header_format.h"

extern const HeaderFormat kFlacHeaderFormat;

#endif  // CORE_SONGCENTER_HEADER_TAGS_FLAC_FORMAT_H_
