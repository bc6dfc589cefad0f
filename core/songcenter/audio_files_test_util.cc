/*
 * Makes small audio files by running command-line encoders as child processes. Most makers build
 * an argument list, have sox write a tone beside the target, pass that tone to the encoder and
 * delete it again. Run starts a program without a shell and waits for it, so the file is complete
 * when a maker returns true. The MIDI maker runs no program and writes its bytes itself.
 */
#include "core/songcenter/audio_files_test_util.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

extern char** environ;

namespace audio_files {

namespace {

// Milliseconds are the finest step the tools are given: 0.25 becomes "0.250" and 1.2346 becomes
// "1.235".
std::string Seconds(double seconds) {
  char text[32];
  snprintf(text, sizeof(text), "%.3f", seconds);
  return text;
}

// A tone beside |path|, removed by the caller.
std::string TempWave(const std::string& path, double seconds) {
  // Added to the whole name, so the tone differs from the target even when that is a WAVE file:
  // "a.wav" gives "a.wav.tone.wav".
  std::string wave = path + ".tone.wav";
  return MakeWave(wave, seconds) ? wave : std::string();
}

// The tone goes between |before| (the program and its options) and |after|, because the tools
// differ in where they want the output: flac has "-o path" ahead of the input, lame takes the path
// behind it.
bool EncodeFromTone(const std::string& path,
                    double seconds,
                    const std::vector<std::string>& before,
                    const std::vector<std::string>& after) {
  std::string wave = TempWave(path, seconds);
  if (wave.empty())
    return false;
  std::vector<std::string> argv = before;
  argv.push_back(wave);
  argv.insert(argv.end(), after.begin(), after.end());
  // The result is kept until the tone is removed, so a failed encoding leaves no tone behind
  // either.
  bool ok = Run(argv);
  unlink(wave.c_str());
  return ok;
}

}  // namespace

bool HaveProgram(const std::string& program) {
  const char* path = getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos)
      end = folders.size();
    std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0)
      return true;
    // Steps over the colon. After the last folder this lies past the end and stops the loop: with
    // "/usr/bin:/bin" (13 characters) the folders start at 0 and 9, and the next start is 14.
    start = end + 1;
  }
  return false;
}

bool Run(const std::vector<std::string>& argv) {
  // The empty list must be ruled out first, since argv[0] is read right after.
  if (argv.empty() || !HaveProgram(argv[0]))
    return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions take effect in the child alone. With its input on /dev/null, a tool that asks a
  // question meets the end of input instead of waiting for a terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  // Holds pointers into the strings of |argv|, not copies, so |argv| must stay unchanged until the
  // program is started. The null pointer added last marks the end of the list for posix_spawnp.
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // The error number is the return value; errno is not used for it.
  int error =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return false;
  // A program ended by a signal has no exit code and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeWave(const std::string& path, double seconds) {
  return Run({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", path, "synth",
              Seconds(seconds), "sine", "440", "vol", "0.5"});
}

// An empty tag leaves its option out altogether. Option and value are separate arguments and no
// shell reads them, so blanks and quotes in a tag need no escaping.
bool MakeMp3(const std::string& path, double seconds, const Tags& tags) {
  std::vector<std::string> options = {"lame", "--quiet", "-b", "32",
                                      "--id3v2-only"};
  if (!tags.title.empty())
    options.insert(options.end(), {"--tt", tags.title});
  if (!tags.artist.empty())
    options.insert(options.end(), {"--ta", tags.artist});
  if (!tags.album.empty())
    options.insert(options.end(), {"--tl", tags.album});
  return EncodeFromTone(path, seconds, options, {path});
}

bool MakeFlac(const std::string& path, double seconds, const Tags& tags) {
  // "-f" lets flac replace an existing file. The output is named here, so nothing follows the
  // tone.
  std::vector<std::string> options = {"flac",         "--silent", "-f",
                                      "--no-padding", "-o",       path};
  if (!tags.title.empty())
    options.push_back("--tag=TITLE=" + tags.title);
  if (!tags.artist.empty())
    options.push_back("--tag=ARTIST=" + tags.artist);
  if (!tags.album.empty())
    options.push_back("--tag=ALBUM=" + tags.album);
  return EncodeFromTone(path, seconds, options, {});
}

bool MakeOgg(const std::string& path, double seconds, const Tags& tags) {
  std::vector<std::string> options = {"oggenc", "--quiet", "-q",
                                      "0",      "-o",      path};
  if (!tags.title.empty())
    options.insert(options.end(), {"-t", tags.title});
  if (!tags.artist.empty())
    options.insert(options.end(), {"-a", tags.artist});
  if (!tags.album.empty())
    options.insert(options.end(), {"-l", tags.album});
  return EncodeFromTone(path, seconds, options, {});
}

bool MakeWithFfmpeg(const std::string& path, double seconds, const Tags& tags) {
  std::string wave = TempWave(path, seconds);
  if (wave.empty())
    return false;
  // "-y" replaces an existing file without the question that could not be answered on an empty
  // input.
  std::vector<std::string> argv = {"ffmpeg", "-loglevel", "error",
                                   "-y",     "-i",        wave};
  // The ".alac.m4a" test must come before the plain "m4a" one, which such names would match too;
  // its size check keeps size() - 9 from wrapping. For other extensions, such as "wav", no codec
  // is named and ffmpeg chooses by the file name.
  std::string extension = path.substr(path.rfind('.') + 1);
  // "name.alac.m4a": Apple Lossless in M4A.
  if (path.size() > 9 && path.compare(path.size() - 9, 9, ".alac.m4a") == 0)
    argv.insert(argv.end(), {"-c:a", "alac"});
  else if (extension == "m4a")
    argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "16k"});
  else if (extension == "wma")
    argv.insert(argv.end(), {"-c:a", "wmav2", "-b:a", "32k"});
  if (!tags.title.empty())
    argv.insert(argv.end(), {"-metadata", "title=" + tags.title});
  if (!tags.artist.empty())
    argv.insert(argv.end(), {"-metadata", "artist=" + tags.artist});
  if (!tags.album.empty())
    argv.insert(argv.end(), {"-metadata", "album=" + tags.album});
  // The path comes last because ffmpeg applies output options to the file named after them.
  argv.push_back(path);
  bool ok = Run(argv);
  unlink(wave.c_str());
  return ok;
}

bool MakeOpus(const std::string& path, double seconds, const Tags& tags) {
  std::vector<std::string> options = {"opusenc", "--quiet", "--bitrate", "16"};
  if (!tags.title.empty())
    options.insert(options.end(), {"--title", tags.title});
  if (!tags.artist.empty())
    options.insert(options.end(), {"--artist", tags.artist});
  if (!tags.album.empty())
    options.insert(options.end(), {"--album", tags.album});
  return EncodeFromTone(path, seconds, options, {path});
}

bool MakeWavPack(const std::string& path,
                 double seconds,
                 const Tags& tags,
                 bool cd_audio) {
  std::vector<std::string> options = {"wavpack", "-q", "-y"};
  const std::pair<const char*, const std::string*> fields[] = {
      {"Title=", &tags.title},
      {"Artist=", &tags.artist},
      {"Album=", &tags.album}};
  for (const auto& field : fields) {
    if (!field.second->empty())
      options.insert(options.end(), {"-w", field.first + *field.second});
  }
  if (!cd_audio)
    return EncodeFromTone(path, seconds, options, {"-o", path});
  const std::string wave = path + ".cd.wav";
  // The comma expression completes the options and runs wavpack just when sox has succeeded, as &&
  // stops at the first failure.
  const bool made =
      Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth",
           Seconds(seconds), "sine", "440", "vol", "0.5"}) &&
      (options.insert(options.end(), {wave, "-o", path}), Run(options));
  unlink(wave.c_str());
  return made;
}

bool MakeMidi(const std::string& path, double seconds) {
  // 120 beats a minute (the default tempo) at 480 ticks a beat.
  uint32_t ticks = static_cast<uint32_t>(seconds * 2 * 480 + 0.5);
  // MIDI writes a delay in groups of 7 bits, highest first, with the top bit set on all but the
  // last byte. One second is 960 ticks: the low group is 0x40, the rest is 7, giving 0x87 0x40.
  std::string delta(1, static_cast<char>(ticks & 0x7F));
  while (ticks >>= 7)
    delta.insert(delta.begin(), static_cast<char>(0x80 | (ticks & 0x7F)));
  // The lengths 4 and 7 are needed because the bytes include zeros, at which a plain C string
  // would end.
  const std::string track = std::string("\x00\x90\x3c\x64", 4) + delta +
                            std::string("\x80\x3c\x00\x00\xff\x2f\x00", 7);
  // The division 0x01E0 is the 480 ticks a beat used above; the two must change together. The
  // three zeros at the end are the upper bytes of the track length. One byte completes it, as a
  // track has at most 4 + 5 + 7 = 16 bytes.
  std::string file("MThd\0\0\0\x06\0\0\0\x01\x01\xe0MTrk\0\0\0", 21);
  file.push_back(static_cast<char>(track.size()));
  file += track;
  FILE* out = fopen(path.c_str(), "wb");
  if (!out)
    return false;
  const bool written = fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose stands first so that the file is closed after a short write too; its own result counts
  // because buffered bytes may fail to reach the disk until then.
  return fclose(out) == 0 && written;
}

}  // namespace audio_files
