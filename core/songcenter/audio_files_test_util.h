// Audio files made at test time with the encoders Debian ships (sox, lame,
// flac, oggenc, ffmpeg), for tests and benchmarks of the song list.

#ifndef CORE_SONGCENTER_AUDIO_FILES_TEST_UTIL_H_
#define CORE_SONGCENTER_AUDIO_FILES_TEST_UTIL_H_

#include <string>
#include <vector>

namespace audio_files {

// True when |program| is on the PATH.
bool HaveProgram(const std::string& program);
// Runs |argv| with its output thrown away; true when it exits with 0.
bool Run(const std::vector<std::string>& argv);

struct Tags {
  // Raw bytes, handed to the encoder as they are (so text in another
  // encoding than UTF-8 can be written).
  std::string title;
  std::string artist;
  std::string album;
};

// A tone of |seconds| at 8000 Hz mono (16 bits). Each other format is
// encoded from such a tone; false when its encoder is missing or failed.
bool MakeWave(const std::string& path, double seconds);
bool MakeMp3(const std::string& path, double seconds, const Tags& tags);
bool MakeFlac(const std::string& path, double seconds, const Tags& tags);
bool MakeOgg(const std::string& path, double seconds, const Tags& tags);
// Through ffmpeg: M4A (AAC, or Apple Lossless for "*.alac.m4a"), WMA, and
// WAVE with an INFO list.
bool MakeWithFfmpeg(const std::string& path, double seconds, const Tags& tags);
bool MakeOpus(const std::string& path, double seconds, const Tags& tags);
// |cd_audio|: 44.1 kHz stereo instead of the tone.
bool MakeWavPack(const std::string& path,
                 double seconds,
                 const Tags& tags,
                 bool cd_audio);
// A MIDI file of one note held for |seconds| (written here: no encoder).
bool MakeMidi(const std::string& path, double seconds);

}  // namespace audio_files

#endif  // CORE_SONGCENTER_AUDIO_FILES_TEST_UTIL_H_
