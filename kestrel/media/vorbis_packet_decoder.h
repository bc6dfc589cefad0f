// VorbisPacketDecoder: libvorbis over single packets. The first three
// packets are the identification, comment and setup headers; every later
// one is audio, decoded to interleaved signed 16-bit samples in the
// stream's own channel order.

#ifndef KESTREL_MEDIA_VORBIS_PACKET_DECODER_H_
#define KESTREL_MEDIA_VORBIS_PACKET_DECODER_H_

#include <stddef.h>
#include <stdint.h>
#include <vorbis/codec.h>

#include <vector>

struct VorbisLibrary;

class VorbisPacketDecoder {
 public:
  // Results of Decode.
  enum Result {
    kAudio = 0,
    kIdentification = 1,
    kComment = 2,
    kSetup = 3,
    kIdentificationRefused = 65,
    kCommentRefused = 66,
    kSetupRefused = 67,
    kSynthesisFailed = 68,
    kBlockInFailed = 69,
  };

  VorbisPacketDecoder();
  ~VorbisPacketDecoder();
  VorbisPacketDecoder(const VorbisPacketDecoder&) = delete;
  VorbisPacketDecoder& operator=(const VorbisPacketDecoder&) = delete;

  // Decodes one packet. Audio frames are appended to `pcm` (interleaved,
  // channels() samples per frame); `*frames` (may be null) gets their
  // number. A refused packet leaves the decoder as it was.
  Result Decode(const uint8_t* data,
                size_t length,
                std::vector<int16_t>* pcm,
                int32_t* frames);

  // Forgets the audio before a seek: the next packet only primes the
  // overlap and yields nothing.
  void Restart();

  // After the setup header.
  bool ready() const { return synthesis_ready_; }
  int32_t channels() const { return channels_; }
  int32_t sample_rate() const { return sample_rate_; }
  int32_t packet_count() const { return packet_count_; }

 private:
  // Refills the libvorbis header state from the headers taken so far:
  // libvorbis clears it when it refuses a header.
  void RestoreHeaders();

  // Null when the library cannot be loaded: every header is then refused.
  const VorbisLibrary* const vorbis_;
  int32_t packet_count_ = 0;
  // The identification and comment headers taken, for RestoreHeaders.
  std::vector<uint8_t> taken_[2];
  int32_t channels_ = 0;
  int32_t sample_rate_ = 0;
  vorbis_info info_;
  vorbis_comment comment_;
  vorbis_dsp_state dsp_;
  vorbis_block block_;
  bool synthesis_ready_ = false;
};

#endif  // KESTREL_MEDIA_VORBIS_PACKET_DECODER_H_
