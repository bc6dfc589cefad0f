// The CUE sheet reader over a sheet file's bytes, through the same text
// decoding a sheet on disk gets.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "base/utf_string_conversions.h"
#include "core/songcenter/cue_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* folder = getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/cue_fuzz_" +
           std::to_string(getpid()) + ".cue";
  }();
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  CueSheet sheet;
  sheet.Read(UTF8ToWide(path));
  for (const CueTrack& track : sheet.tracks()) {
    if (track.StartTime < 0 || track.EndTime < 0)
      __builtin_trap();
  }
  unlink(path.c_str());
  return 0;
}
