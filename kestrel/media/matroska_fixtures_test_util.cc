/*
 * Builds Vorbis-in-Matroska files with command-line tools and decodes their Ogg sources with
 * vorbisfile as a reference. Both path getters share one cache keyed by kind: the first request
 * for a kind runs the tools, and later ones reuse the result, a failure included.
 */
#include "kestrel/media/matroska_fixtures_test_util.h"

#include <vorbis/vorbisfile.h>

#include <map>
#include <utility>

#include "base/synchronization/lock.h"
#include "kestrel/media/splitter_chain_test_util.h"
#include "support/temp_folder.h"

namespace {

struct Made {
  std::string mkv;
  std::string ogg[2];
};

Made Make(MkvKind kind, const test_support::TempFolder& dir) {
  // The kind's number keeps kinds apart in the shared folder: kTwoTracks, number 1, gives 1a.ogg,
  // 1b.ogg and 1.mkv.
  const std::string name = std::to_string(static_cast<int>(kind));
  Made made;
  const std::string wav1 = dir.Path(name + "a.wav");
  const std::string wav2 = dir.Path(name + "b.wav");
  made.ogg[0] = dir.Path(name + "a.ogg");
  made.ogg[1] = dir.Path(name + "b.ogg");
  made.mkv = dir.Path(name + ".mkv");
  std::string cmd;
  switch (kind) {
    case MkvKind::kStereo:
      cmd = "sox -n -r 44100 -c 2 -b 16 " + wav1 +
            " synth 6 sine 440 sine 660-1320 vol 0.8 && oggenc -Q -q 3 " +
            wav1 + " -o " + made.ogg[0] + " && mkvmerge -q -o " + made.mkv +
            " " + made.ogg[0];
      break;
    case MkvKind::kTwoTracks:
    case MkvKind::kTwoUnflaggedTracks: {
      // mkvmerge applies this option to the input file that follows it, so it is repeated before
      // each Ogg file.
      const std::string unflag = kind == MkvKind::kTwoUnflaggedTracks
                                     ? " --default-track-flag 0:0 "
                                     : " ";
      cmd = "sox -n -r 44100 -c 2 -b 16 " + wav1 +
            " synth 6 sine 440 sine 660-1320 vol 0.8 && sox -n -r 44100 -c 2 "
            "-b 16 " +
            wav2 + " synth 6 square 220 sine 1500 vol 0.3 && oggenc -Q -q 3 " +
            wav1 + " -o " + made.ogg[0] + " && oggenc -Q -q 3 " + wav2 +
            " -o " + made.ogg[1] + " && mkvmerge -q -o " + made.mkv + unflag +
            made.ogg[0] + unflag + made.ogg[1];
      break;
    }
    case MkvKind::kSixChannel:
      cmd = "sox -n -r 48000 -c 6 -b 16 " + wav1 +
            " synth 2 sine 200 sine 300 sine 400 sine 500 sine 600 sine 700 "
            "vol 0.5 && oggenc -Q -q 2 " +
            wav1 + " -o " + made.ogg[0] + " && mkvmerge -q -o " + made.mkv +
            " " + made.ogg[0];
      break;
  }
  // The && chain stops at the first failing tool, and the caller then gets empty paths.
  if (!RunQuietly(cmd))
    return Made();
  return made;
}

const Made& MadeFixture(MkvKind kind) {
  static test_support::TempFolder dir;
  static base::Lock lock;
  static std::map<MkvKind, Made> made;
  // Held while the tools run, so a second caller waits instead of writing the same files. The
  // returned reference outlives the lock because map entries stay in place and none is erased.
  base::AutoLock hold(lock);
  auto it = made.find(kind);
  if (it == made.end())
    it = made.emplace(kind, Make(kind, dir)).first;
  return it->second;
}

}  // namespace

std::string MkvFixturePath(MkvKind kind) {
  return MadeFixture(kind).mkv;
}

std::string OggFixturePath(MkvKind kind, int track) {
  return MadeFixture(kind).ogg[track == 2 ? 1 : 0];
}

VorbisPcm DecodeOggAlone(const std::string& path) {
  VorbisPcm pcm;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0)
    return pcm;
  vorbis_info* info = ov_info(&file, -1);
  pcm.channels = info->channels;
  pcm.rate = info->rate;
  int section = 0;
  float** channels = nullptr;
  long count = 0;
  // Zero means the end and a negative count an error; either stops the loop and keeps the samples
  // so far.
  while ((count = ov_read_float(&file, &channels, 4096, &section)) > 0) {
    for (long i = 0; i < count; ++i) {
      for (int c = 0; c < pcm.channels; ++c) {
        float v = channels[c][i] * 32767.f;
        // Decoded peaks can pass 1.0: 1.5 scales to 49150.5 and is held at 32767, as casting an
        // out-of-range float is undefined.
        v = v > 32767.f ? 32767.f : (v < -32768.f ? -32768.f : v);
        pcm.samples.push_back(static_cast<int16_t>(v));
      }
    }
  }
  ov_clear(&file);
  return pcm;
}
