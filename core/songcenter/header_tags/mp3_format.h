// MPEG audio layer III files: ID3 tags, and the length and rates from the
// stream's first frames (a Xing or Info frame's count when there is one,
// else a constant bit rate over the audio's bytes).

#ifndef CORE_SONGCENTER_HEADER_TAGS_MP3_FORMAT_H_
#define CORE_SONGCENTER_HEADER_TAGS_MP3_FORMAT_H_

#include "core/songcenter/header_tags/header_format.h"

extern const HeaderFormat kMp3HeaderFormat;

#endif  // CORE_SONGCENTER_HEADER_TAGS_MP3_FORMAT_H_
