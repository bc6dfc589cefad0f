// A CD drive's block device, read with the kernel's CD-ROM ioctls. Internal
// to the layer.

#ifndef PLATFORM_KERNEL_CD_DEVICE_DRIVE_H_
#define PLATFORM_KERNEL_CD_DEVICE_DRIVE_H_

#include "platform/kernel/cd_drive.h"

namespace platform {
namespace cdrom {

class CdDeviceDrive : public CdDrive {
 public:
  // |fd| stays the caller's.
  explicit CdDeviceDrive(int fd) : fd_(fd) {}

  // Whether |fd| is a CD-ROM device (it answers the capability query).
  static bool IsCdDevice(int fd);

  DWORD ReadToc(CDROM_TOC* toc) override;
  DWORD ReadAudio(int64_t lba, uint32_t count, uint8_t* buffer) override;

 private:
  const int fd_;
};

}  // namespace cdrom
}  // namespace platform

#endif  // PLATFORM_KERNEL_CD_DEVICE_DRIVE_H_
