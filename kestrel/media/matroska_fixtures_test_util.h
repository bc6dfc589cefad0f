// Matroska files with Vorbis audio made at test time (sox, oggenc and
// mkvmerge), once per test binary, and what libvorbis alone makes of the
// Ogg files they were muxed from.

#ifndef KESTREL_MEDIA_MATROSKA_FIXTURES_TEST_UTIL_H_
#define KESTREL_MEDIA_MATROSKA_FIXTURES_TEST_UTIL_H_

#include <stdint.h>

#include <string>
#include <vector>

enum class MkvKind {
  kStereo,      // 6 s, 44.1 kHz stereo Vorbis, one track.
  kTwoTracks,   // Track 1: the stereo tone; track 2: another 6 s stereo tone.
  kSixChannel,  // 2 s, 48 kHz 5.1 Vorbis.
  kTwoUnflaggedTracks  // As kTwoTracks, neither track flagged default.
};

// Path of the file; empty when the tools are missing.
std::string MkvFixturePath(MkvKind kind);
// The Ogg file of track `track` (1 or 2) of `kind`.
std::string OggFixturePath(MkvKind kind, int track = 1);

struct VorbisPcm {
  std::vector<int16_t> samples;  // Interleaved, in Vorbis channel order.
  int channels = 0;
  long rate = 0;
};

// libvorbis over the whole Ogg file, each sample scaled by 32767 and
// truncated toward zero, as the decoder filter converts.
VorbisPcm DecodeOggAlone(const std::string& path);

#endif  // KESTREL_MEDIA_MATROSKA_FIXTURES_TEST_UTIL_H_
