#include "core/songcenter/header_tags/header_tag_reader.h"

#include <mpg123.h>
#include <stdint.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/songcenter/audio_files_test_util.h"
#include "core/songcenter/media_info_tag_reader.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using audio_files::Run;

// A tone of |seconds| at |rate| Hz with |channels|, 16 bits, by sox.
bool Tone(const std::string& path, double seconds, int rate, int channels) {
  return Run({"sox", "-n", "-r", std::to_string(rate), "-c",
              std::to_string(channels), "-b", "16", path, "synth",
              std::to_string(seconds), "sine", "440", "vol", "0.5"});
}

// The tone encoded by lame with |options| before the input.
bool Lame(const std::string& path,
          double seconds,
          int rate,
          int channels,
          std::vector<std::string> options) {
  const std::string wave = path + ".wav";
  options.insert(options.begin(), {"lame", "--quiet"});
  options.insert(options.end(), {wave, path});
  const bool made = Tone(wave, seconds, rate, channels) && Run(options);
  unlink(wave.c_str());
  return made;
}

// Another encoder's counted stream: lame's Xing frame (MPEG-1 stereo,
// untagged) rewritten as the VBRI frame that encoder writes, with the
// same counts.
bool ToVbri(const std::string& path) {
  std::vector<uint8_t> bytes = test_support::ReadFileBytes(path);
  const size_t kMark = 36;
  if (bytes.size() < kMark + 120 ||
      std::string(bytes.begin() + kMark, bytes.begin() + kMark + 4) != "Xing") {
    return false;
  }
  const std::vector<uint8_t> frames(bytes.begin() + kMark + 8,
                                    bytes.begin() + kMark + 12);
  std::fill(bytes.begin() + kMark, bytes.begin() + kMark + 120, 0);
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  const uint8_t vbri[] = {'V',
                          'B',
                          'R',
                          'I',
                          0,
                          1,
                          0x03,
                          0xE8,
                          0,
                          75,
                          static_cast<uint8_t>(size >> 24),
                          static_cast<uint8_t>(size >> 16),
                          static_cast<uint8_t>(size >> 8),
                          static_cast<uint8_t>(size)};
  std::copy(std::begin(vbri), std::end(vbri), bytes.begin() + kMark);
  std::copy(frames.begin(), frames.end(), bytes.begin() + kMark + 14);
  return test_support::WriteFileBytes(path, bytes);
}

struct MadeFile {
  const char* name;
  bool (*make)(const std::string& path);
};

// Files as encoders write them: every one is read from its headers, and to
// the same texts as the tag library's.
const MadeFile kSameAsTheLibrary[] = {
    {"tagged.mp3",
     [](const std::string& path) {
       return audio_files::MakeMp3(path, 1.0, {"  Title\t", "歌手", "Album"});
     }},
    {"untagged.mp3",
     [](const std::string& path) {
       return audio_files::MakeMp3(path, 0.7, {});
     }},
    {"gbk_title.mp3",
     [](const std::string& path) {
       return audio_files::MakeMp3(path, 1.0, {"\xb8\xe8\xca\xd6", "", ""});
     }},
    {"cbr_stereo_44100.mp3",
     [](const std::string& path) {
       return Lame(path, 2.3, 44100, 2, {"-b", "128", "--tt", "歌"});
     }},
    {"vbr_stereo_44100_both_tags.mp3",
     [](const std::string& path) {
       return Lame(path, 3.31, 44100, 2,
                   {"-V", "4", "--tt", "T", "--ta", "A", "--tl", "L", "--ty",
                    "2001", "--tn", "3/9", "--tc", "comment", "--tg", "Rock"});
     }},
    {"vbr_mono_22050.mp3",
     [](const std::string& path) {
       return Lame(
           path, 1.7, 22050, 1,
           {"-V", "2", "--id3v1-only", "--tt", "Version one", "--tg", "Jazz"});
     }},
    {"abr_stereo_16000.mp3",
     [](const std::string& path) {
       return Lame(path, 3.31, 16000, 2, {"--abr", "56"});
     }},
    {"vbr_stereo_32000.mp3",
     [](const std::string& path) {
       return Lame(path, 0.77, 32000, 2, {"-V", "5"});
     }},
    {"vbri_stereo_44100.mp3",
     [](const std::string& path) {
       return Lame(path, 2.7, 44100, 2, {"-V", "5"}) && ToVbri(path);
     }},
    {"cbr_mono_11025.mp3",
     [](const std::string& path) {
       return Lame(path, 3.31, 11025, 1, {"-b", "48"});
     }},
    {"cbr_without_info_frame_long.mp3",
     [](const std::string& path) {
       return Lame(path, 30, 44100, 2, {"-b", "128", "-t", "--tt", "X"});
     }},
    {"id3v24_by_ffmpeg.mp3",
     [](const std::string& path) {
       const std::string wave = path + ".wav";
       const bool made =
           Tone(wave, 1.3, 48000, 2) && Run({"ffmpeg",    "-loglevel",
                                             "error",     "-y",
                                             "-i",        wave,
                                             "-c:a",      "libmp3lame",
                                             "-b:a",      "96k",
                                             "-metadata", "title=标题",
                                             "-metadata", "artist=Artist",
                                             "-metadata", "date=2003-04",
                                             "-metadata", "track=7",
                                             "-metadata", "genre=Folk",
                                             path});
       unlink(wave.c_str());
       return made;
     }},
    {"plain.wav",
     [](const std::string& path) { return audio_files::MakeWave(path, 1.0); }},
    {"info.wav",
     [](const std::string& path) {
       return audio_files::MakeWithFfmpeg(path, 1.2345,
                                          {"标题", "Artist", "Album"});
     }},
    {"gbk_info.wav",
     [](const std::string& path) {
       return audio_files::MakeWithFfmpeg(path, 0.5, {"\xb8\xe8", "", ""});
     }},
    {"stereo_24_bit.wav",
     [](const std::string& path) {
       const std::string tone = path + ".tone.wav";
       const bool made =
           Tone(tone, 2.3, 44100, 2) &&
           Run({"ffmpeg", "-loglevel", "error", "-y", "-i", tone, "-c:a",
                "pcm_s24le", "-metadata", "comment=Com", path});
       unlink(tone.c_str());
       return made;
     }},
    {"float.wav",
     [](const std::string& path) {
       return Run({"sox", "-n", "-r", "48000", "-c", "2", "-e",
                   "floating-point", "-b", "32", path, "synth", "0.333", "sine",
                   "440"});
     }},
    {"mu_law.wav",
     [](const std::string& path) {
       return Run({"sox", "-n", "-r", "22050", "-c", "1", "-e", "u-law", path,
                   "synth", "1.7", "sine", "440"});
     }},
};

// A reader whose fallback counts its setups and reads nothing.
struct CountingFallback {
  int made = 0;
  HeaderTagReader::FallbackMaker maker() {
    return [this]() -> std::unique_ptr<TagReader> {
      ++made;
      return nullptr;
    };
  }
};

TEST(HeaderTagReaderTest, ReadsWhatTheTagLibraryReads) {
  test_support::TempFolder folder;
  CountingFallback fallback;
  HeaderTagReader reader(fallback.maker());
  MediaInfoTagReader library;
  for (const MadeFile& file : kSameAsTheLibrary) {
    SCOPED_TRACE(file.name);
    if (!file.make(folder.Path(file.name)))
      GTEST_SKIP() << "sox, lame and ffmpeg are needed";
    FileTags ours;
    FileTags theirs;
    EXPECT_EQ(TagReader::kRead,
              library.ReadTags(folder.WidePath(file.name), &theirs));
    if (reader.ReadTags(folder.WidePath(file.name), &ours) !=
        TagReader::kRead) {
      ADD_FAILURE() << "not read from its headers";
      continue;
    }
    for (std::wstring FileTags::*text : kFileTagTexts)
      EXPECT_EQ(theirs.*text, ours.*text);
  }
  EXPECT_EQ(0, fallback.made);
}

// Decoded sample frames of an MP3, encoder delay and padding included.
int64_t DecodedSamples(const std::string& path) {
  mpg123_init();
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  int64_t samples = -1;
  if (handle && mpg123_open(handle, path.c_str()) == MPG123_OK &&
      mpg123_scan(handle) == MPG123_OK) {
    samples = mpg123_length(handle);
  }
  mpg123_delete(handle);
  return samples;
}

// The tag library times a short stream with no frame count by the few
// frames it parsed (about 100 ms for any length); its bytes over its
// constant rate give the decoder's length.
TEST(HeaderTagReaderTest, AShortStreamWithoutAFrameCountIsTimedByItsBytes) {
  test_support::TempFolder folder;
  const std::string path = folder.Path("short_cbr.mp3");
  if (!Lame(path, 1.7, 22050, 1, {"-b", "64", "-t"}))
    GTEST_SKIP() << "sox and lame are needed";
  CountingFallback fallback;
  HeaderTagReader reader(fallback.maker());
  FileTags tags;
  ASSERT_EQ(TagReader::kRead,
            reader.ReadTags(folder.WidePath("short_cbr.mp3"), &tags));
  const int64_t samples = DecodedSamples(path);
  ASSERT_GT(samples, 0);
  // Within one frame (576 samples) of the decoded length.
  EXPECT_NEAR(samples * 1000 / 22050, std::stoll(tags.duration), 27);
  EXPECT_EQ(L"64000", tags.bit_rate);
}

// A file in a format the table does not know, or whose headers the quick
// reading is unsure of, is the fallback's to read, not answered with
// whatever the headers seemed to say.
TEST(HeaderTagReaderTest, FormatsAndHeadersItDoesNotKnowGoToTheFallback) {
  test_support::TempFolder folder;
  if (!audio_files::MakeWithFfmpeg(folder.Path("a.mka"), 0.5,
                                   {"Matroska", "", ""}) ||
      !audio_files::MakeMp3(folder.Path("a.mp3"), 0.5, {"Good", "", ""}) ||
      !audio_files::MakeWave(folder.Path("a.wav"), 0.5)) {
    GTEST_SKIP() << "sox, lame and ffmpeg are needed";
  }
  const std::vector<uint8_t> mp3 =
      test_support::ReadFileBytes(folder.Path("a.mp3"));
  const std::vector<uint8_t> wave =
      test_support::ReadFileBytes(folder.Path("a.wav"));
  const size_t id3_end =
      10 + (mp3[6] << 21 | mp3[7] << 14 | mp3[8] << 7 | mp3[9]);
  struct Broken {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t at;
    std::vector<uint8_t> with;
  };
  const Broken kBroken[] = {
      // The first frame's sync lost.
      {"no_sync.mp3", mp3, id3_end, {0x00}},
      // A title frame running past its tag.
      {"frame_past_tag.mp3", mp3, 14, {0x7F}},
      // An ID3 tag running past the file.
      {"tag_past_file.mp3", mp3, 6, {0x7F}},
      // Audio data running past the file.
      {"data_past_file.wav", wave, 40, {0xFF, 0xFF, 0xFF, 0x7F}},
      // A sample coding the quick reading does not time (IMA ADPCM).
      {"adpcm.wav", wave, 20, {0x11}},
  };
  for (const Broken& broken : kBroken) {
    std::vector<uint8_t> bytes = broken.bytes;
    std::copy(broken.with.begin(), broken.with.end(),
              bytes.begin() + static_cast<ptrdiff_t>(broken.at));
    ASSERT_TRUE(test_support::WriteFileBytes(folder.Path(broken.name), bytes));
  }

  int made = 0;
  std::vector<std::wstring> asked;
  struct Recorder : TagReader {
    explicit Recorder(std::vector<std::wstring>* asked) : asked(asked) {}
    Result ReadTags(const std::wstring& path, FileTags* tags) override {
      asked->push_back(path);
      tags->title = L"from the fallback";
      return kRead;
    }
    std::vector<std::wstring>* asked;
  };
  HeaderTagReader reader([&]() -> std::unique_ptr<TagReader> {
    ++made;
    return std::make_unique<Recorder>(&asked);
  });
  FileTags tags;
  ASSERT_EQ(TagReader::kRead, reader.ReadTags(folder.WidePath("a.mp3"), &tags));
  EXPECT_EQ(L"Good", tags.title);
  EXPECT_EQ(0, made) << "set up before a file needed it";
  for (const Broken& broken : kBroken) {
    SCOPED_TRACE(broken.name);
    FileTags read;
    EXPECT_EQ(TagReader::kRead,
              reader.ReadTags(folder.WidePath(broken.name), &read));
    EXPECT_EQ(L"from the fallback", read.title);
  }
  EXPECT_EQ(1, made);
  EXPECT_EQ(std::size(kBroken), asked.size());

  // The tag library, as the helper sets it up, reads the unknown format.
  HeaderTagReader with_library([]() -> std::unique_ptr<TagReader> {
    return std::make_unique<MediaInfoTagReader>();
  });
  FileTags matroska;
  ASSERT_EQ(TagReader::kRead,
            with_library.ReadTags(folder.WidePath("a.mka"), &matroska));
  EXPECT_EQ(L"Matroska", matroska.title);
}

// A name with bytes that are not UTF-8 is opened by its bytes on disk.
TEST(HeaderTagReaderTest, OpensANameThatIsNotUtf8) {
  test_support::TempFolder folder;
  if (!audio_files::MakeMp3(folder.Path("\xff.mp3"), 0.5, {"Bytes", "", ""}))
    GTEST_SKIP() << "sox and lame are needed";
  CountingFallback fallback;
  HeaderTagReader reader(fallback.maker());
  FileTags tags;
  ASSERT_EQ(TagReader::kRead,
            reader.ReadTags(test_support::Wide(folder.path()) + L"/\xDCFF.mp3",
                            &tags));
  EXPECT_EQ(L"Bytes", tags.title);
  EXPECT_EQ(0, fallback.made);
}

}  // namespace
