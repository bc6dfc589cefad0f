// RIFF WAVE files of PCM, floating point or G.711 samples: the INFO list's
// texts and the length from the data's size.

#ifndef CORE_SONGCENTER_HEADER_TAGS_WAVE_FORMAT_H_
#define CORE_SONGCENTER_HEADER_TAGS_WAVE_FORMAT_H_

#include "core/songcenter/header_tags/header_format.h"

extern const HeaderFormat kWaveHeaderFormat;

#endif  // CORE_SONGCENTER_HEADER_TAGS_WAVE_FORMAT_H_
