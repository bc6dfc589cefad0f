/*
 * Serves table-of-contents and raw audio requests by passing them to the kernel's CD-ROM ioctls
 * and turning its answers and errno values into Win32 records and error codes. The borrowed
 * descriptor is the only state held, so requests need no particular order. The first ioctl that
 * fails ends the request.
 */
#include "platform/kernel/cd_device_drive.h"

#include <errno.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>

#include <string.h>

namespace platform {
namespace cdrom {

namespace {

DWORD ErrorOf(int error) {
  switch (error) {
    case ENOMEDIUM:
    case EBUSY:
      return ERROR_NOT_READY;
    case EINVAL:
      return ERROR_SECTOR_NOT_FOUND;
    default:
      return ERROR_READ_FAULT;
  }
}

void PutEntry(TRACK_DATA* entry, const struct cdrom_tocentry& kernel) {
  // Both nibbles share one byte, adr on top: adr 1 with control 4 gives 0x14.
  entry->ControlAdr =
      static_cast<UCHAR>((kernel.cdte_ctrl & 0x0F) | (kernel.cdte_adr << 4));
  entry->TrackNumber = kernel.cdte_track;
  entry->Address[1] = kernel.cdte_addr.msf.minute;
  entry->Address[2] = kernel.cdte_addr.msf.second;
  entry->Address[3] = kernel.cdte_addr.msf.frame;
}

}  // namespace

// static
bool CdDeviceDrive::IsCdDevice(int fd) {
  return ioctl(fd, CDROM_GET_CAPABILITY, 0) >= 0;
}

DWORD CdDeviceDrive::ReadToc(CDROM_TOC* toc) {
  memset(toc, 0, sizeof(*toc));
  struct cdrom_tochdr header;
  if (ioctl(fd_, CDROMREADTOCHDR, &header) < 0)
    return ErrorOf(errno);
  // These limits bound the loop below: the tracks plus the lead-out never need more than
  // MAXIMUM_NUMBER_TRACKS entries.
  if (header.cdth_trk0 < 1 || header.cdth_trk1 < header.cdth_trk0 ||
      header.cdth_trk1 >= MAXIMUM_NUMBER_TRACKS) {
    return ERROR_READ_FAULT;
  }
  toc->FirstTrack = header.cdth_trk0;
  toc->LastTrack = header.cdth_trk1;
  int index = 0;
  for (int track = header.cdth_trk0; track <= header.cdth_trk1 + 1; ++track) {
    struct cdrom_tocentry entry;
    memset(&entry, 0, sizeof(entry));
    entry.cdte_track = track > header.cdth_trk1 ? CDROM_LEADOUT : track;
    entry.cdte_format = CDROM_MSF;
    if (ioctl(fd_, CDROMREADTOCENTRY, &entry) < 0)
      return ErrorOf(errno);
    PutEntry(&toc->TrackData[index++], entry);
  }
  // The length leaves out its own two bytes and is stored high byte first: three tracks and the
  // lead-out give 2 + 4 * 8 = 34.
  const int length = 2 + index * static_cast<int>(sizeof(TRACK_DATA));
  toc->Length[0] = static_cast<UCHAR>(length >> 8);
  toc->Length[1] = static_cast<UCHAR>(length);
  return ERROR_SUCCESS;
}

DWORD CdDeviceDrive::ReadAudio(int64_t lba, uint32_t count, uint8_t* buffer) {
  // The kernel reads at most 75 frames a call.
  while (count > 0) {
    const uint32_t now = count < 75 ? count : 75;
    struct cdrom_read_audio request;
    memset(&request, 0, sizeof(request));
    request.addr.lba = static_cast<int>(lba);
    request.addr_format = CDROM_LBA;
    request.nframes = static_cast<int>(now);
    request.buf = buffer;
    // A failure in a later round leaves the sectors already read in the buffer; 160 sectors go as
    // 75, 75 and 10.
    if (ioctl(fd_, CDROMREADAUDIO, &request) < 0)
      return ErrorOf(errno);
    lba += now;
    count -= now;
    buffer += now * CDROM_RAW_SECTOR_SIZE;
  }
  return ERROR_SUCCESS;
}

}  // namespace cdrom
}  // namespace platform
