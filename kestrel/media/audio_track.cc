#include "kestrel/media/audio_track.h"

void AudioTrack::SetCodecPrivate(const void* data, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (bytes && length)
    codec_private_.assign(bytes, bytes + length);
  else
    codec_private_.clear();
}

void AudioTrack::BuildMediaTypes() {}
