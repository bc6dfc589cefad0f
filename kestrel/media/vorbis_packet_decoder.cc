/*
 * Feeds single Vorbis packets to libvorbis and turns its float output into interleaved 16-bit
 * samples. The first three accepted packets are the headers; the third sets up synthesis, and
 * later packets are treated as audio. packet_count_ tells which stage applies. Without the
 * library, Decode refuses every packet.
 */
#include "kestrel/media/vorbis_packet_decoder.h"

#include <cmath>

#include "kestrel/media/vorbis_library.h"

VorbisPacketDecoder::VorbisPacketDecoder() : vorbis_(VorbisLibrary::Get()) {
  if (!vorbis_)
    return;
  vorbis_->vorbis_info_init(&info_);
  vorbis_->vorbis_comment_init(&comment_);
}

VorbisPacketDecoder::~VorbisPacketDecoder() {
  if (!vorbis_)
    return;
  // The block and synthesis state exist only after an accepted setup header. They are cleared
  // before info_, which the synthesis state points to.
  if (synthesis_ready_) {
    vorbis_->vorbis_block_clear(&block_);
    vorbis_->vorbis_dsp_clear(&dsp_);
  }
  vorbis_->vorbis_comment_clear(&comment_);
  vorbis_->vorbis_info_clear(&info_);
}

// Audio is appended to pcm, which the caller clears; frames may be null.
VorbisPacketDecoder::Result VorbisPacketDecoder::Decode(
    const uint8_t* data,
    size_t length,
    std::vector<int16_t>* pcm,
    int32_t* frames) {
  if (frames)
    *frames = 0;
  if (!vorbis_)
    return kIdentificationRefused;
  ogg_packet packet = {};
  packet.packet = const_cast<unsigned char*>(data);
  packet.bytes = static_cast<long>(length);
  // libvorbis refuses an identification header that is not marked as the beginning of the stream.
  packet.b_o_s = packet_count_ == 0;
  packet.e_o_s = 0;
  packet.granulepos = 0;
  packet.packetno = packet_count_;

  if (packet_count_ < 3) {
    const int header = packet_count_;
    // libvorbis reads the three headers strictly in order; a refused one
    // is not counted, so the stream's next packet is tried in its place.
    if (vorbis_->vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) {
      RestoreHeaders();
      return static_cast<Result>(kIdentificationRefused + header);
    }
    // The first two headers are kept for RestoreHeaders. The setup header needs no copy, as
    // nothing is replayed once it is accepted.
    if (header < 2) {
      taken_[header].assign(data, data + length);
      ++packet_count_;
      return static_cast<Result>(kIdentification + header);
    }
    // A setup header can pass the header check with code books that
    // cannot be built: it counts only once synthesis can run on it.
    bool ready = vorbis_->vorbis_synthesis_init(&dsp_, &info_) == 0;
    if (ready && vorbis_->vorbis_block_init(&dsp_, &block_) != 0) {
      vorbis_->vorbis_dsp_clear(&dsp_);
      ready = false;
    }
    if (!ready) {
      RestoreHeaders();
      return kSetupRefused;
    }
    ++packet_count_;
    synthesis_ready_ = true;
    channels_ = info_.channels;
    sample_rate_ = static_cast<int32_t>(info_.rate);
    return kSetup;
  }

  ++packet_count_;
  if (vorbis_->vorbis_synthesis(&block_, &packet) != 0)
    return kSynthesisFailed;
  if (vorbis_->vorbis_synthesis_blockin(&dsp_, &block_) != 0)
    return kBlockInFailed;
  float** channels = nullptr;
  int count = 0;
  int32_t written = 0;
  // The first audio packet only primes the overlap and gives 0 frames, still reported as kAudio.
  while ((count = vorbis_->vorbis_synthesis_pcmout(&dsp_, &channels)) > 0) {
    const size_t at = pcm->size();
    pcm->resize(at + static_cast<size_t>(count) * channels_);
    int16_t* out = pcm->data() + at;
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < channels_; ++c) {
        // Scaled by 32767 and truncated toward zero, then clamped.
        float v = channels[c][i] * 32767.f;
        // Converting NaN to an integer is undefined, and the clamp below would let it through.
        if (std::isnan(v))
          v = 0.f;
        int32_t s = static_cast<int32_t>(
            v >= 32767.f ? 32767.f : (v <= -32768.f ? -32768.f : v));
        *out++ = static_cast<int16_t>(s);
      }
    }
    // Marks the frames as consumed; without this the loop would get the same ones again.
    vorbis_->vorbis_synthesis_read(&dsp_, count);
    written += count;
  }
  if (frames)
    *frames = written;
  return kAudio;
}

// A refused header can leave info_ and comment_ half filled, so both are rebuilt from the accepted
// headers. After a refused setup header packet_count_ is 2, and the identification and comment
// headers are replayed.
void VorbisPacketDecoder::RestoreHeaders() {
  vorbis_->vorbis_comment_clear(&comment_);
  vorbis_->vorbis_info_clear(&info_);
  vorbis_->vorbis_info_init(&info_);
  vorbis_->vorbis_comment_init(&comment_);
  for (int32_t i = 0; i < packet_count_; ++i) {
    ogg_packet packet = {};
    packet.packet = taken_[i].data();
    packet.bytes = static_cast<long>(taken_[i].size());
    packet.b_o_s = i == 0;
    packet.packetno = i;
    // These bytes were accepted in this order before.
    vorbis_->vorbis_synthesis_headerin(&info_, &comment_, &packet);
  }
}

// Drops the overlap but keeps the headers, so the next packet primes again. Before setup there is
// nothing to reset.
void VorbisPacketDecoder::Restart() {
  if (synthesis_ready_)
    vorbis_->vorbis_synthesis_restart(&dsp_);
}
