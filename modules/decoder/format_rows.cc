#include "modules/decoder/format_rows.h"

#include <string.h>

#include <iterator>

namespace codec_module {

namespace {

// FFmpeg's names of its input formats.
const char* const kOgg[] = {"ogg", nullptr};
const char* const kFlac[] = {"flac", nullptr};
const char* const kMp4[] = {"mov,mp4,m4a,3gp,3g2,mj2", nullptr};
const char* const kAsf[] = {"asf", nullptr};
const char* const kLossless[] = {"ape", "wv", "tta", "tak", nullptr};
const char* const kPcmContainers[] = {"aiff", "au", "caf", "w64", nullptr};
const char* const kElementary[] = {"aac", "ac3", "eac3", "dts", "amr", nullptr};
const char* const kRealMedia[] = {"rm", nullptr};
const char* const kMusepack[] = {"mpc", "mpc8", nullptr};

// clang-format off
// In the order of the core's splitter table (rows 2-5 and 7-12).
const SplitterRow kSplitterRows[] = {
  {{0xC35E5024, 0x16AF, 0x48C0, {0xA6, 0xB1, 0xA4, 0xAC, 0x0A, 0x12, 0x8B, 0xA9}}, L"Ogg Splitter", SplitterKind::kDemuxer, kOgg},
  {{0xC5DCD889, 0xE8F9, 0x4B11, {0xBB, 0xC5, 0xA0, 0xE7, 0xB0, 0xAF, 0x55, 0x6C}}, L"FLAC Splitter", SplitterKind::kDemuxer, kFlac},
  {{0x51EDA091, 0x9B70, 0x46D2, {0x9E, 0x9B, 0xE5, 0x52, 0x05, 0x25, 0xD2, 0x49}}, L"MP4 Splitter", SplitterKind::kDemuxer, kMp4},
  {{0x7BF2EC6A, 0xD60C, 0x4B4D, {0xBD, 0xED, 0x61, 0x5D, 0x4E, 0xF5, 0x7A, 0xF5}}, L"ASF Splitter", SplitterKind::kDemuxer, kAsf},
  {{0xD0F0AAB1, 0x5A81, 0x4FEC, {0x82, 0xFA, 0xC9, 0x92, 0xAA, 0x96, 0x83, 0x89}}, L"Lossless Splitter", SplitterKind::kDemuxer, kLossless},
  {{0x6325605F, 0xFBF3, 0x4F2B, {0xA8, 0x07, 0x55, 0xC8, 0x9B, 0xFE, 0xF8, 0x58}}, L"MIDI Splitter", SplitterKind::kMidi, nullptr},
  {{0x90267EA3, 0x67B6, 0x48DA, {0xAA, 0x23, 0x1A, 0x5B, 0x47, 0xCE, 0xAE, 0xC3}}, L"PCM Container Splitter", SplitterKind::kDemuxer, kPcmContainers},
  {{0x449B3CD2, 0x87F3, 0x4684, {0xA9, 0x3B, 0x53, 0xF4, 0xFC, 0xE5, 0x13, 0x62}}, L"Elementary Stream Splitter", SplitterKind::kDemuxer, kElementary},
  {{0x9EE6BBB3, 0x64E2, 0x4DAC, {0x88, 0xEF, 0x93, 0x0F, 0xB0, 0xAE, 0x50, 0x7D}}, L"RealMedia Splitter", SplitterKind::kDemuxer, kRealMedia},
  {{0x1958BA29, 0xEB56, 0x4EAD, {0xB8, 0xBF, 0x0C, 0x26, 0x9B, 0xC0, 0xA0, 0xBA}}, L"Musepack Splitter", SplitterKind::kDemuxer, kMusepack},
};
// clang-format on

const AVCodecID kXiphCodecs[] = {AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS,
                                 AV_CODEC_ID_SPEEX, AV_CODEC_ID_NONE};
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
const AVCodecID kPcmCodecs[] = {
    AV_CODEC_ID_PCM_S8,        AV_CODEC_ID_PCM_U8,    AV_CODEC_ID_PCM_S16LE,
    AV_CODEC_ID_PCM_S16BE,     AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S24BE,
    AV_CODEC_ID_PCM_S32LE,     AV_CODEC_ID_PCM_S32BE, AV_CODEC_ID_PCM_F32LE,
    AV_CODEC_ID_PCM_F32BE,     AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_F64BE,
    AV_CODEC_ID_PCM_ALAW,      AV_CODEC_ID_PCM_MULAW, AV_CODEC_ID_ADPCM_IMA_QT,
    AV_CODEC_ID_ADPCM_IMA_WAV, AV_CODEC_ID_ADPCM_MS,  AV_CODEC_ID_ADPCM_G726,
    AV_CODEC_ID_GSM,           AV_CODEC_ID_GSM_MS,    AV_CODEC_ID_MACE3,
    AV_CODEC_ID_MACE6,         AV_CODEC_ID_QDM2,      AV_CODEC_ID_NONE};

// clang-format off
// In the order of the core's audio decoder table (rows 2-7).
const DecoderRow kDecoderRows[] = {
  {{0x10136B34, 0x0057, 0x4838, {0xB7, 0x42, 0x9D, 0x30, 0xB4, 0xA7, 0x4A, 0x10}}, L"Xiph Audio Decoder", kXiphCodecs},
  {{0x725321B5, 0x41B6, 0x4F6E, {0x8F, 0x85, 0x54, 0xF5, 0x23, 0xDA, 0x57, 0x66}}, L"Lossless Audio Decoder", kLosslessCodecs},
  {{0x88A9F1EA, 0x504E, 0x458E, {0xA3, 0x4A, 0x3C, 0xC4, 0x6A, 0x66, 0x13, 0x52}}, L"AAC Audio Decoder", kAacCodecs},
  {{0xADC27168, 0xB846, 0x4BCB, {0xAE, 0xCD, 0x2A, 0x3B, 0x36, 0xC7, 0xE8, 0xD5}}, L"Windows Media Audio Decoder", kWindowsMediaCodecs},
  {{0xE9D48F16, 0x74C3, 0x4FE5, {0x83, 0x74, 0xCF, 0x9A, 0xD3, 0xA0, 0xC6, 0x1F}}, L"Lossy Audio Decoder", kOtherLossyCodecs},
  {{0xB32F557F, 0x8EB4, 0x45EC, {0x9B, 0xD4, 0xCF, 0x79, 0x60, 0x7B, 0x42, 0x1D}}, L"PCM Audio Decoder", kPcmCodecs},
};
// clang-format on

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

const SplitterRow* SplitterRowForFormat(const char* name) {
  if (!name)
    return nullptr;
  for (const SplitterRow& row : kSplitterRows) {
    for (const char* const* format = row.formats; format && *format; ++format) {
      if (strcmp(*format, name) == 0)
        return &row;
    }
  }
  return nullptr;
}

bool RowTakesCodec(const DecoderRow& row, AVCodecID codec) {
  for (const AVCodecID* id = row.codecs; *id != AV_CODEC_ID_NONE; ++id) {
    if (*id == codec)
      return true;
  }
  return false;
}

const DecoderRow* DecoderRowForCodec(AVCodecID codec) {
  for (const DecoderRow& row : kDecoderRows) {
    if (RowTakesCodec(row, codec))
      return &row;
  }
  return nullptr;
}

const SplitterRow* SplitterRows(size_t* count) {
  *count = std::size(kSplitterRows);
  return kSplitterRows;
}

}  // namespace codec_module
