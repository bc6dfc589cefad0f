// The CUE sheet of a disc image the layer serves as a CD drive: the sheet
// alone, then, when it describes a disc, its table of contents and a raw
// read over a BIN file made of the input's bytes.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kernel/cue_image_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::cdrom::CueSheet sheet;
  if (!platform::cdrom::ParseCueSheet(text, &sheet))
    return 0;
  // The BIN file: the input itself, named as the sheet names it when that
  // is a plain name, read through the drive like a disc.
  char folder[] = "/tmp/cue_fuzzXXXXXX";
  if (!mkdtemp(folder))
    return 0;
  const std::string cue = std::string(folder) + "/disc.cue";
  const std::string bin = std::string(folder) + "/disc.bin";
  FILE* out = fopen(cue.c_str(), "wb");
  if (!out)
    return 0;
  std::string sheet_text = text;
  // Point the sheet at our BIN whatever it named.
  const size_t at = sheet_text.find(sheet.file);
  if (at != std::string::npos)
    sheet_text.replace(at, sheet.file.size(), "disc.bin");
  fwrite(sheet_text.data(), 1, sheet_text.size(), out);
  fclose(out);
  out = fopen(bin.c_str(), "wb");
  if (out) {
    // Room for the last track's first two sectors, when that stays small.
    const size_t bytes =
        (static_cast<size_t>(sheet.tracks.back().start) + 2) * 2352;
    if (bytes < (16u << 20)) {
      const std::vector<uint8_t> zeros(bytes, 0x5A);
      fwrite(zeros.data(), 1, zeros.size(), out);
    }
    fclose(out);
  }
  FILE* in = fopen(cue.c_str(), "rb");
  if (in) {
    auto drive = platform::cdrom::CueImageDrive::Open(fileno(in), cue);
    if (drive) {
      CDROM_TOC toc;
      drive->ReadToc(&toc);
      std::vector<uint8_t> sector(2352 * 2);
      drive->ReadAudio(sheet.tracks.back().start, 2, sector.data());
    }
    fclose(in);
  }
  unlink(cue.c_str());
  unlink(bin.c_str());
  rmdir(folder);
  return 0;
}
