/*
 * Builds WAVE files in memory (header, INFO tags, a sine tone) and writes each in one go.
 * GenerateSongLibrary names the songs and passes each to WriteGeneratedSong, giving up at the
 * first failure. The chunk sizes are written before the samples exist, so they must agree with
 * what is appended after them.
 */
#include "support/generated_songs.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>

namespace test_support {

namespace {

// Lowest byte first, as RIFF wants: 8000 (0x1F40) becomes 40 1F 00 00.
void Put32(std::string* bytes, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    bytes->push_back(static_cast<char>(v >> (8 * i)));
}

void Put16(std::string* bytes, uint16_t v) {
  bytes->push_back(static_cast<char>(v));
  bytes->push_back(static_cast<char>(v >> 8));
}

// One INFO entry: its id, the text with its terminator, padded to even.
void PutInfo(std::string* bytes, const char* id, const std::string& text) {
  *bytes += id;
  // The size counts the terminator but not the pad byte: "Daybreak" gives 9 and a pad, "Song 0001"
  // gives 10 and none.
  const uint32_t size = static_cast<uint32_t>(text.size() + 1);
  Put32(bytes, size);
  *bytes += text;
  bytes->push_back(0);
  if (size % 2)
    bytes->push_back(0);
}

}  // namespace

bool WriteGeneratedSong(const GeneratedSong& song) {
  const uint32_t rate = 8000;
  const uint32_t frames = static_cast<uint32_t>(rate * song.seconds);
  std::string info = "INFO";
  PutInfo(&info, "INAM", song.title);
  PutInfo(&info, "IART", song.singer);
  PutInfo(&info, "IPRD", song.album);
  std::string bytes = "RIFF";
  // The RIFF size covers all that follows it: "WAVE", then the fmt, LIST and data chunks with
  // their 8-byte headers.
  Put32(&bytes,
        static_cast<uint32_t>(4 + 8 + 16 + 8 + info.size() + 8 + frames * 2));
  bytes += "WAVEfmt ";
  Put32(&bytes, 16);
  Put16(&bytes, 1);
  Put16(&bytes, 1);
  Put32(&bytes, rate);
  Put32(&bytes, rate * 2);
  Put16(&bytes, 2);
  Put16(&bytes, 16);
  bytes += "LIST";
  Put32(&bytes, static_cast<uint32_t>(info.size()));
  bytes += info;
  bytes += "data";
  Put32(&bytes, frames * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    Put16(&bytes, static_cast<uint16_t>(static_cast<int16_t>(
                      14000 * sin(2 * M_PI * song.frequency * i / rate))));
  }
  FILE* file = fopen(song.path.c_str(), "wb");
  if (!file)
    return false;
  const bool written =
      fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose runs first, so the file is closed even after a short write, and a failed flush counts
  // as a failure.
  return fclose(file) == 0 && written;
}

std::vector<GeneratedSong> GenerateSongLibrary(const std::string& folder,
                                               int count,
                                               double seconds,
                                               int long_count,
                                               double long_seconds) {
  std::vector<GeneratedSong> songs;
  char name[64];
  for (int i = 0; i < count + long_count; ++i) {
    GeneratedSong song;
    const bool is_long = i >= count;
    if (is_long) {
      snprintf(name, sizeof(name), "Daybreak %d", i - count + 1);
      song.singer = "Morning Singer";
      song.album = "Daybreak";
      song.seconds = long_seconds;
    } else {
      snprintf(name, sizeof(name), "Song %04d", i + 1);
      song.singer = "Singer " + std::to_string(i % 50 + 1);
      song.album = "Album " + std::to_string(i % 50 + 1);
      song.seconds = seconds;
    }
    song.title = name;
    song.path = folder + "/" + name + ".wav";
    // Index 0 gives 220 Hz, 63 gives 1165 Hz, and 64 starts again at 220.
    song.frequency = 220 + (i % 64) * 15;
    if (!WriteGeneratedSong(song))
      return std::vector<GeneratedSong>();
    songs.push_back(song);
  }
  return songs;
}

}  // namespace test_support
