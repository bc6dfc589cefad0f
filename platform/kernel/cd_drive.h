// What DeviceIoControl asks of a CD drive, whatever serves it: a block
// device through the kernel's ioctls or a BIN/CUE disc image. Internal to the
// layer.

#ifndef PLATFORM_KERNEL_CD_DRIVE_H_
#define PLATFORM_KERNEL_CD_DRIVE_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "platform/cdrom.h"

namespace platform {
namespace cdrom {

class PLATFORM_EXPORT_FOR_TESTING CdDrive {
 public:
  virtual ~CdDrive() = default;

  // Fills |toc| (all of it: header, tracks, lead-out). A Win32 error code,
  // ERROR_SUCCESS on success.
  virtual DWORD ReadToc(CDROM_TOC* toc) = 0;
  // Reads |count| raw CD-DA sectors from logical block |lba| into |buffer|
  // (room for count x 2352 bytes). A Win32 error code.
  virtual DWORD ReadAudio(int64_t lba, uint32_t count, uint8_t* buffer) = 0;
};

// The drive behind an open descriptor: a CD block device or a CUE sheet file
// (|path| names it, for the BIN file beside it). Null when it is neither.
std::unique_ptr<CdDrive> OpenCdDrive(int fd, const std::string& path);

}  // namespace cdrom
}  // namespace platform

#endif  // PLATFORM_KERNEL_CD_DRIVE_H_
