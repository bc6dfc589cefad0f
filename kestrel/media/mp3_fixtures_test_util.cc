/*
 * Builds small MP3 files with command-line tools and offers helpers to take them apart or put a
 * tag in front. Mp3FixturePath makes a file on first demand and remembers the path,
 * Mp3FixtureBytes reads that file, and an empty result tells a test to skip. WalkFrames and
 * MakeId3Tag work on bytes alone and need no tools.
 */
#include "kestrel/media/mp3_fixtures_test_util.h"

#include <stdlib.h>

#include <map>

#include "base/synchronization/lock.h"
#include "kestrel/media/mpeg_audio_frame_header.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

bool Run(const std::string& cmd) {
  return system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

std::string Mp3FixturePath(Mp3Kind kind) {
  static test_support::TempFolder dir;
  static base::Lock lock;
  static std::map<Mp3Kind, std::string> made;
  // Held while the tools run, so two threads asking for one kind cannot write the same file at
  // once.
  base::AutoLock hold(lock);
  auto it = made.find(kind);
  if (it != made.end())
    return it->second;
  if (dir.path().empty())
    return std::string();
  const std::string wav44 = dir.Path("s44.wav");
  const std::string wav22 = dir.Path("s22.wav");
  const std::string wav22m = dir.Path("m22.wav");
  // A chord with a sweep, so that VBR frames differ in size.
  const std::string synth = " synth 3 sine 440 sine 660-1320 ";
  std::string out = dir.Path(std::to_string(static_cast<int>(kind)) + ".mp3");
  std::string cmd;
  switch (kind) {
    case Mp3Kind::kCbr:
      cmd = "sox -n -r 44100 -c 2 " + wav44 + synth + " && lame --cbr -b 128 " +
            wav44 + " " + out;
      break;
    case Mp3Kind::kCbrNoTag:
      cmd = "sox -n -r 44100 -c 2 " + wav44 + synth +
            " && lame -t --cbr -b 128 " + wav44 + " " + out;
      break;
    case Mp3Kind::kVbr:
      cmd = "sox -n -r 44100 -c 2 " + wav44 + synth + " && lame -V 4 " + wav44 +
            " " + out;
      break;
    case Mp3Kind::kMono22:
      cmd = "sox -n -r 22050 -c 1 " + wav22m + synth +
            " && lame --cbr -b 32 -m m " + wav22m + " " + out;
      break;
    case Mp3Kind::kStereo22:
      cmd = "sox -n -r 22050 -c 2 " + wav22 + synth + " && lame -V 5 " + wav22 +
            " " + out;
      break;
  }
  // A failure is remembered as an empty path, so missing tools are tried once per kind.
  if (!Run(cmd))
    out.clear();
  made[kind] = out;
  return out;
}

std::vector<uint8_t> Mp3FixtureBytes(Mp3Kind kind) {
  std::string path = Mp3FixturePath(kind);
  return path.empty() ? std::vector<uint8_t>()
                      : test_support::ReadFileBytes(path);
}

std::vector<std::pair<size_t, size_t>> WalkFrames(
    const std::vector<uint8_t>& bytes,
    size_t offset) {
  std::vector<std::pair<size_t, size_t>> frames;
  // Only the 4 header bytes have to fit, so in a cut file the last pair may reach past the end.
  while (offset + 4 <= bytes.size()) {
    MpegAudioFrameHeader header;
    if (!header.Parse(&bytes[offset]))
      break;
    size_t length = header.frame_length();
    frames.emplace_back(offset, length);
    offset += length;
  }
  return frames;
}

std::vector<uint8_t> MakeId3Tag(size_t body) {
  std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
  // The size is stored 7 bits per byte and leaves out the 10 header bytes: 300000 becomes 0, 18,
  // 39, 96, and the result is 300010 bytes long.
  tag.push_back((body >> 21) & 0x7F);
  tag.push_back((body >> 14) & 0x7F);
  tag.push_back((body >> 7) & 0x7F);
  tag.push_back(body & 0x7F);
  for (size_t i = 0; i < body; ++i)
    tag.push_back(static_cast<uint8_t>(i % 251));  // Padding-like junk.
  return tag;
}
