// A ripped disc served as a CD drive: a CUE sheet and the one raw BINARY
// file it names, 2352 bytes of 16-bit stereo little-endian PCM per sector.
// Internal to the layer.

#ifndef PLATFORM_KERNEL_CUE_IMAGE_DRIVE_H_
#define PLATFORM_KERNEL_CUE_IMAGE_DRIVE_H_

#include <string>
#include <vector>

#include "platform/kernel/cd_drive.h"

namespace platform {
namespace cdrom {

struct CueSheet {
  struct Track {
    int number = 0;
    bool audio = false;
    // The INDEX 01 position: sectors from the start of the BIN file.
    int64_t start = 0;
  };
  std::string file;  // As written in the sheet.
  std::vector<Track> tracks;
};

// Reads a CUE sheet with one BINARY file and consecutively numbered tracks
// in ascending order, each with an INDEX 01. False for anything else.
PLATFORM_EXPORT_FOR_TESTING bool ParseCueSheet(const std::string& text,
                                               CueSheet* sheet);

class PLATFORM_EXPORT_FOR_TESTING CueImageDrive : public CdDrive {
 public:
  // The sheet read from |fd|; |path| locates the BIN file named relative to
  // it. Null when the sheet does not describe a disc this drive can serve.
  static std::unique_ptr<CueImageDrive> Open(int fd, const std::string& path);

  DWORD ReadToc(CDROM_TOC* toc) override;
  DWORD ReadAudio(int64_t lba, uint32_t count, uint8_t* buffer) override;

 private:
  CueImageDrive(CueSheet sheet, std::string bin_path);

  const CueSheet sheet_;
  const std::string bin_path_;
};

}  // namespace cdrom
}  // namespace platform

#endif  // PLATFORM_KERNEL_CUE_IMAGE_DRIVE_H_
