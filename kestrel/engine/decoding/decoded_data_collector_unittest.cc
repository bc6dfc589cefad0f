// The collector without a graph: which media types its pin takes, and the
// ways a read ends when no data comes.

#include "kestrel/engine/decoding/decoded_data_collector.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "kestrel/foundation/com_ptr.h"

namespace {

// The defaults form a type the pin accepts, so a case changes just what it is about. The size is
// what the media type will claim for its format block and may be less than the structure.
struct WaveBlock {
  WORD tag = 1;
  WORD channels = 2;
  DWORD rate = 44100;
  WORD bits = 16;
  ULONG size = sizeof(WAVEFORMATEX);
};

CMediaType MakeType(const GUID& major,
                    const GUID& subtype,
                    const GUID& format_type,
                    const WaveBlock& block) {
  CMediaType type(&major);
  type.SetSubtype(&subtype);
  type.SetFormatType(&format_type);
  WAVEFORMATEX format = {};
  format.wFormatTag = block.tag;
  format.nChannels = block.channels;
  format.nSamplesPerSec = block.rate;
  format.wBitsPerSample = block.bits;
  // For the defaults 2 x 16 / 8 = 4 bytes a frame, and 4 x 44,100 = 176,400 bytes a second.
  format.nBlockAlign = block.channels * block.bits / 8;
  format.nAvgBytesPerSec = format.nBlockAlign * block.rate;
  // Never smaller than the structure, so the copy fits even when block.size is 16; SetFormat is
  // then told of those 16 bytes only.
  std::vector<BYTE> bytes(std::max<size_t>(block.size, sizeof(format)));
  memcpy(bytes.data(), &format, sizeof(format));
  type.SetFormat(bytes.data(), block.size);
  return type;
}

TEST(DecodedDataCollectorTest, PinTakesWholePcmFramesOnly) {
  ComPtr<DecodedDataCollector> collector(DecodedDataCollector::Create(), false);
  ASSERT_EQ(1, collector->GetPinCount());
  CBasePin* pin = collector->GetPin(0);
  ASSERT_TRUE(pin);
  EXPECT_FALSE(collector->GetPin(1));
  EXPECT_EQ(E_POINTER, pin->CheckMediaType(nullptr));

  // Only the subtype differs from the accepted case: the format block still carries tag 1, so the
  // refusal has to come from the subtype check.
  const GUID kFloat = {0x00000003,
                       0x0000,
                       0x0010,
                       {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
  WaveBlock pcm;
  WaveBlock mono8;
  mono8.channels = 1;
  mono8.bits = 8;
  WaveBlock no_channels;
  no_channels.channels = 0;
  WaveBlock no_bits;
  no_bits.bits = 0;
  WaveBlock odd_bits;
  // In stereo this still makes a whole 3-byte frame, but the pin wants each single sample to fill
  // whole bytes.
  odd_bits.bits = 12;
  WaveBlock no_rate;
  no_rate.rate = 0;
  WaveBlock short_block;  // The older 16-byte form, without cbSize.
  short_block.size = 16;
  struct Case {
    const char* name;
    CMediaType type;
    HRESULT want;
  } cases[] = {
      {"pcm",
       MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, pcm),
       S_OK},
      {"8-bit mono",
       MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, mono8),
       S_OK},
      {"not audio",
       MakeType(MEDIATYPE_Stream, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, pcm),
       S_FALSE},
      {"float", MakeType(MEDIATYPE_Audio, kFloat, FORMAT_WaveFormatEx, pcm),
       S_FALSE},
      {"no format block",
       MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, GUID_NULL, pcm), S_FALSE},
      {"no channels",
       MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx,
                no_channels),
       S_FALSE},
      {"no bits",
       MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx,
                no_bits),
       S_FALSE},
      {"12 bits",
       MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx,
                odd_bits),
       S_FALSE},
      {"no rate",
       MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx,
                no_rate),
       S_FALSE},
      {"short block",
       MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx,
                short_block),
       S_FALSE},
  };
  // Exact values are compared because S_FALSE is a success code, which a SUCCEEDED test would not
  // tell from S_OK.
  for (const Case& c : cases)
    EXPECT_EQ(c.want, pin->CheckMediaType(&c.type)) << c.name;

  // Unconnected, there is no format to tell.
  int bits = -1;
  // The -1 shows that a failed call leaves its outputs untouched.
  EXPECT_EQ(E_FAIL, collector->GetAudioFormat(&bits, nullptr, nullptr));
  EXPECT_EQ(-1, bits);
}

TEST(DecodedDataCollectorTest, ReadsEndWithoutData) {
  ComPtr<DecodedDataCollector> collector(DecodedDataCollector::Create(), false);
  ASSERT_EQ(1, collector->GetPinCount());
  char buffer[8];
  int count = -1;
  // A request for nothing is complete before any wait, so it needs no callback. The count starts
  // at -1 to prove that Read writes the 0.
  EXPECT_EQ(S_OK, collector->Read(buffer, 0, &count));
  EXPECT_EQ(0, count);

  // Nothing arrives: the reader is asked whether to go on waiting.
  int asked = 0;
  // The question comes after each 20 ms without data, so the third one ends the read after at
  // least 60 ms. With no callback this read would wait forever.
  EXPECT_EQ(E_ABORT, collector->Read(buffer, sizeof(buffer), &count,
                                     [&asked] { return ++asked == 3; }));
  EXPECT_EQ(3, asked);
  EXPECT_EQ(0, count);

  collector->SetFailed();
  count = -1;
  // No callback is given here: the failure alone has to end the read.
  EXPECT_EQ(E_FAIL, collector->Read(buffer, sizeof(buffer), &count));
  EXPECT_EQ(0, count);
  // Flushing reports success even on a failed collector.
  EXPECT_EQ(S_OK, collector->Flush());
}

}  // namespace
