// ASF audio files (WMA): the header object's file and stream properties and
// its content descriptions. Only the header is read.

#ifndef CORE_SONGCENTER_HEADER_TAGS_ASF_FORMAT_H_
#define CORE_SONGCENTER_HEADER_TAGS_ASF_FORMAT_H_

#include "core/songcenter/header_tags/header_format.h"

extern const HeaderFormat kAsfHeaderFormat;

#endif  // CORE_SONGCENTER_HEADER_TAGS_ASF_FORMAT_H_
