/*
 * Keeps two constant tables, one tying splitter class ids to FFmpeg input format names and one
 * tying decoder class ids to FFmpeg codec ids, and answers lookups by scanning them in order. A
 * lookup starts from a class id, a format name or a codec id and gives a pointer to the matching
 * row, or null. Rows and the lists they point to have static storage, so a returned pointer stays
 * valid while the module is loaded and must not be freed.
 */
#include "modules/decoder/format_rows.h"

#include <string.h>

#include <iterator>

#include "kestrel/codec_module.h"

namespace codec_module {

namespace {

// FFmpeg's names of its input formats.
const char* const kOgg[] = {"ogg", nullptr};
const char* const kFlac[] = {"flac", nullptr};
// One entry, commas included: FFmpeg reports this whole string as the demuxer's name.
// SplitterRowForFormat compares whole strings, so "mp4" alone finds no row.
const char* const kMp4[] = {"mov,mp4,m4a,3gp,3g2,mj2", nullptr};
const char* const kAsf[] = {"asf", nullptr};
const char* const kLossless[] = {"ape", "wv", "tta", "tak", nullptr};
const char* const kPcmContainers[] = {"aiff", "au", "caf", "w64", nullptr};
const char* const kElementary[] = {"aac", "ac3", "eac3", "dts", "amr", nullptr};
const char* const kRealMedia[] = {"rm", nullptr};
const char* const kMusepack[] = {"mpc", "mpc8", nullptr};

// In the order of the core's splitter table (rows 2-5 and 7-12).
const SplitterRow kSplitterRows[] = {
    {CLSID_DecoderSplitter1, L"Ogg Splitter", SplitterKind::kDemuxer, kOgg},
    {CLSID_DecoderSplitter2, L"FLAC Splitter", SplitterKind::kDemuxer, kFlac},
    {CLSID_DecoderSplitter3, L"MP4 Splitter", SplitterKind::kDemuxer, kMp4},
    {CLSID_DecoderSplitter4, L"ASF Splitter", SplitterKind::kDemuxer, kAsf},
    {CLSID_DecoderSplitter5, L"Lossless Splitter", SplitterKind::kDemuxer,
     kLossless},
    {CLSID_DecoderSplitter6, L"MIDI Splitter", SplitterKind::kMidi, nullptr},
    {CLSID_DecoderSplitter7, L"PCM Container Splitter", SplitterKind::kDemuxer,
     kPcmContainers},
    {CLSID_DecoderSplitter8, L"Elementary Stream Splitter",
     SplitterKind::kDemuxer, kElementary},
    {CLSID_DecoderSplitter9, L"RealMedia Splitter", SplitterKind::kDemuxer,
     kRealMedia},
    {CLSID_DecoderSplitter10, L"Musepack Splitter", SplitterKind::kDemuxer,
     kMusepack},
};

// AV_CODEC_ID_NONE must stay last in this list and the ones below, since RowTakesCodec has no
// other way to tell where a list ends.
const AVCodecID kXiphCodecs[] = {AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS,
                                 AV_CODEC_ID_SPEEX, AV_CODEC_ID_NONE};
// Decoders are chosen by codec, not by container: FLAC inside an Ogg file still gets this list's
// row.
const AVCodecID kLosslessCodecs[] = {
    AV_CODEC_ID_FLAC, AV_CODEC_ID_ALAC, AV_CODEC_ID_APE, AV_CODEC_ID_WAVPACK,
    AV_CODEC_ID_TTA,  AV_CODEC_ID_TAK,  AV_CODEC_ID_NONE};
const AVCodecID kAacCodecs[] = {AV_CODEC_ID_AAC, AV_CODEC_ID_AAC_LATM,
                                AV_CODEC_ID_NONE};
const AVCodecID kWindowsMediaCodecs[] = {
    AV_CODEC_ID_WMAV1,    AV_CODEC_ID_WMAV2,       AV_CODEC_ID_WMAPRO,
    AV_CODEC_ID_WMAVOICE, AV_CODEC_ID_WMALOSSLESS, AV_CODEC_ID_NONE};
const AVCodecID kOtherLossyCodecs[] = {
    AV_CODEC_ID_AC3,       AV_CODEC_ID_EAC3,      AV_CODEC_ID_DTS,
    AV_CODEC_ID_MP1,       AV_CODEC_ID_MP2,       AV_CODEC_ID_MP3,
    AV_CODEC_ID_MUSEPACK7, AV_CODEC_ID_MUSEPACK8, AV_CODEC_ID_COOK,
    AV_CODEC_ID_RA_144,    AV_CODEC_ID_RA_288,    AV_CODEC_ID_ATRAC3,
    AV_CODEC_ID_SIPR,      AV_CODEC_ID_AMR_NB,    AV_CODEC_ID_AMR_WB,
    AV_CODEC_ID_NONE};
// Wider than its name: ADPCM, GSM, MACE and QDM2 are decoded by this row too.
const AVCodecID kPcmCodecs[] = {
    AV_CODEC_ID_PCM_S8,        AV_CODEC_ID_PCM_U8,    AV_CODEC_ID_PCM_S16LE,
    AV_CODEC_ID_PCM_S16BE,     AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S24BE,
    AV_CODEC_ID_PCM_S32LE,     AV_CODEC_ID_PCM_S32BE, AV_CODEC_ID_PCM_F32LE,
    AV_CODEC_ID_PCM_F32BE,     AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_F64BE,
    AV_CODEC_ID_PCM_ALAW,      AV_CODEC_ID_PCM_MULAW, AV_CODEC_ID_ADPCM_IMA_QT,
    AV_CODEC_ID_ADPCM_IMA_WAV, AV_CODEC_ID_ADPCM_MS,  AV_CODEC_ID_ADPCM_G726,
    AV_CODEC_ID_GSM,           AV_CODEC_ID_GSM_MS,    AV_CODEC_ID_MACE3,
    AV_CODEC_ID_MACE6,         AV_CODEC_ID_QDM2,      AV_CODEC_ID_NONE};

// In the order of the core's audio decoder table (rows 2-7).
const DecoderRow kDecoderRows[] = {
    {CLSID_DecoderAudio1, L"Xiph Audio Decoder", kXiphCodecs},
    {CLSID_DecoderAudio2, L"Lossless Audio Decoder", kLosslessCodecs},
    {CLSID_DecoderAudio3, L"AAC Audio Decoder", kAacCodecs},
    {CLSID_DecoderAudio4, L"Windows Media Audio Decoder", kWindowsMediaCodecs},
    {CLSID_DecoderAudio5, L"Lossy Audio Decoder", kOtherLossyCodecs},
    {CLSID_DecoderAudio6, L"PCM Audio Decoder", kPcmCodecs},
};

}  // namespace

const SplitterRow* FindSplitterRow(REFCLSID clsid) {
  for (const SplitterRow& row : kSplitterRows) {
    if (IsEqualCLSID(row.clsid, clsid))
      return &row;
  }
  return nullptr;
}

const DecoderRow* FindDecoderRow(REFCLSID clsid) {
  for (const DecoderRow& row : kDecoderRows) {
    if (IsEqualCLSID(row.clsid, clsid))
      return &row;
  }
  return nullptr;
}

// The match is exact and case-sensitive. The MIDI row has no names, so it can only be found by
// class id or through SplitterRows.
const SplitterRow* SplitterRowForFormat(const char* name) {
  if (!name)
    return nullptr;
  for (const SplitterRow& row : kSplitterRows) {
    // The test of the pointer itself is for the MIDI row, whose list is null. A search for "aiff"
    // passes that row before it reaches the PCM containers.
    for (const char* const* format = row.formats; format && *format; ++format) {
      if (strcmp(*format, name) == 0)
        return &row;
    }
  }
  return nullptr;
}

// The end mark is tested before the comparison, so AV_CODEC_ID_NONE belongs to no row.
bool RowTakesCodec(const DecoderRow& row, AVCodecID codec) {
  for (const AVCodecID* id = row.codecs; *id != AV_CODEC_ID_NONE; ++id) {
    if (*id == codec)
      return true;
  }
  return false;
}

// No codec id stands in two lists, so the order of the rows does not change the answer. Keep it so
// when adding one, or the earlier row wins.
const DecoderRow* DecoderRowForCodec(AVCodecID codec) {
  for (const DecoderRow& row : kDecoderRows) {
    if (RowTakesCodec(row, codec))
      return &row;
  }
  return nullptr;
}

// The count includes the MIDI row, so a caller that walks the rows must expect a null format list.
// |count| itself must not be null.
const SplitterRow* SplitterRows(size_t* count) {
  *count = std::size(kSplitterRows);
  return kSplitterRows;
}

}  // namespace codec_module
