// Drive types and the CD-ROM device controls (platform/cdrom.h).

#include "platform/cdrom.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "platform/kernel/cd_device_drive.h"
#include "platform/kernel/cd_drive.h"
#include "platform/kernel/cue_image_drive.h"
#include "platform/kernel/files_internal.h"

using platform::files::FailWith;
using platform::files::FileObject;
using platform::files::LookupFile;

namespace platform {
namespace cdrom {

namespace {

// Goes by the name alone, in either case, and needs something before the extension, so a path that
// is just ".cue" does not count.
bool IsCueSheetName(const std::string& path) {
  return path.size() > 4 &&
         strcasecmp(path.c_str() + path.size() - 4, ".cue") == 0;
}

}  // namespace

// The file's type decides first: a block device must also answer the capability query, and a
// regular file must be named as a cue sheet before its content is looked at. The descriptor is not
// closed here on failure.
std::unique_ptr<CdDrive> OpenCdDrive(int fd, const std::string& path) {
  struct stat info;
  if (fstat(fd, &info) != 0)
    return nullptr;
  if (S_ISBLK(info.st_mode))
    return CdDeviceDrive::IsCdDevice(fd) ? std::make_unique<CdDeviceDrive>(fd)
                                         : nullptr;
  if (S_ISREG(info.st_mode) && IsCueSheetName(path))
    return CueImageDrive::Open(fd, path);
  return nullptr;
}

}  // namespace cdrom
}  // namespace platform

UINT WINAPI GetDriveTypeW(LPCWSTR lpRootPathName) {
  // A null or empty root stands for the current directory.
  std::string path = ".";
  if (lpRootPathName && *lpRootPathName &&
      !platform::files::ToNativePath(lpRootPathName, &path)) {
    return DRIVE_NO_ROOT_DIR;
  }
  // Callers may write a root with a trailing slash, but stat fails on a regular file named that
  // way, so "disc.cue/" becomes "disc.cue". The size check keeps "/" itself.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return DRIVE_NO_ROOT_DIR;
  if (S_ISDIR(info.st_mode))
    return DRIVE_FIXED;
  if (S_ISREG(info.st_mode))
    return platform::cdrom::IsCueSheetName(path) ? DRIVE_CDROM : DRIVE_UNKNOWN;
  if (S_ISBLK(info.st_mode)) {
    // Opening without waiting for a medium, as the drive may be empty.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return DRIVE_UNKNOWN;
    const bool cd = platform::cdrom::CdDeviceDrive::IsCdDevice(fd);
    close(fd);
    return cd ? DRIVE_CDROM : DRIVE_FIXED;
  }
  return DRIVE_UNKNOWN;
}

BOOL WINAPI DeviceIoControl(HANDLE hDevice,
                            DWORD dwIoControlCode,
                            LPVOID lpInBuffer,
                            DWORD nInBufferSize,
                            LPVOID lpOutBuffer,
                            DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned,
                            LPOVERLAPPED lpOverlapped) {
  // Cleared before any check, so every failure below reports 0 bytes.
  if (lpBytesReturned)
    *lpBytesReturned = 0;
  if (lpOverlapped)
    return FailWith(ERROR_INVALID_PARAMETER);
  std::shared_ptr<FileObject> file = LookupFile(hDevice);
  if (!file)
    return FALSE;
  // Checked before the drive is opened, so other codes fail alike on a drive and on a plain file.
  if (dwIoControlCode != IOCTL_CDROM_READ_TOC &&
      dwIoControlCode != IOCTL_CDROM_RAW_READ) {
    return FailWith(ERROR_INVALID_FUNCTION);
  }
  // The handle's path locates an image's BIN file beside its sheet.
  char link[64];
  snprintf(link, sizeof(link), "/proc/self/fd/%d", file->fd());
  char target[4096];
  // readlink adds no terminator, so the string is built from the returned length. On failure the
  // path is empty: a block device still works, but an image is no longer recognised by its name.
  const ssize_t length = readlink(link, target, sizeof(target) - 1);
  const std::string path(target, length > 0 ? static_cast<size_t>(length) : 0);
  // The drive object lives for this one call; nothing read from the disc or the sheet is kept
  // between requests.
  std::unique_ptr<platform::cdrom::CdDrive> drive =
      platform::cdrom::OpenCdDrive(file->fd(), path);
  if (!drive)
    return FailWith(ERROR_INVALID_FUNCTION);

  if (dwIoControlCode == IOCTL_CDROM_READ_TOC) {
    if (!lpOutBuffer || nOutBufferSize < 4)
      return FailWith(ERROR_INSUFFICIENT_BUFFER);
    CDROM_TOC toc;
    const DWORD error = drive->ReadToc(&toc);
    if (error != ERROR_SUCCESS)
      return FailWith(error);
    // Length does not count its own two bytes, hence the 2 added back. A smaller output buffer
    // gets the front part and the call still succeeds, but the 4 header bytes are the least
    // accepted.
    const DWORD whole = 2u + ((toc.Length[0] << 8) | toc.Length[1]);
    const DWORD copied = whole < nOutBufferSize ? whole : nOutBufferSize;
    memcpy(lpOutBuffer, &toc, copied);
    if (lpBytesReturned)
      *lpBytesReturned = copied;
    return TRUE;
  }

  if (!lpInBuffer || nInBufferSize < sizeof(RAW_READ_INFO))
    return FailWith(ERROR_INVALID_PARAMETER);
  RAW_READ_INFO info;
  memcpy(&info, lpInBuffer, sizeof(info));
  // The offset counts in cooked sectors of 2048 bytes although raw ones of 2352 are returned:
  // sector 27 is asked for as 27 * 2048 = 55296.
  if (info.TrackMode != CDDA || info.DiskOffset.QuadPart < 0 ||
      info.DiskOffset.QuadPart % CDROM_COOKED_SECTOR_SIZE != 0) {
    return FailWith(ERROR_INVALID_PARAMETER);
  }
  // The product is taken in 64 bits because a DWORD would wrap: 1826092 sectors come to 4294968384
  // bytes, which would pass the size check below as 1088.
  const uint64_t bytes =
      static_cast<uint64_t>(info.SectorCount) * CDROM_RAW_SECTOR_SIZE;
  if (!lpOutBuffer || bytes > nOutBufferSize)
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  const DWORD error =
      drive->ReadAudio(info.DiskOffset.QuadPart / CDROM_COOKED_SECTOR_SIZE,
                       info.SectorCount, static_cast<uint8_t*>(lpOutBuffer));
  if (error != ERROR_SUCCESS)
    return FailWith(error);
  if (lpBytesReturned)
    *lpBytesReturned = static_cast<DWORD>(bytes);
  return TRUE;
}
