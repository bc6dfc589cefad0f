// MP4 audio files (M4A: AAC or Apple Lossless): the movie box's length, the
// audio track's sample description and the item list's tags. The movie box
// is found by the top boxes' sizes, wherever it lies; the media data is
// never read.

#ifndef CORE_SONGCENTER_HEADER_TAGS_MP4_FORMAT_H_
#define CORE_SONGCENTER_HEADER_TAGS_MP4_FORMAT_H_

#include "core/songcenter/header_tags/header_format.h"

extern const HeaderFormat kMp4HeaderFormat;

#endif  // CORE_SONGCENTER_HEADER_TAGS_MP4_FORMAT_H_
