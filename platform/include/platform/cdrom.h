// Drive types and the CD-ROM device controls of the platform layer (rules:
// platform/DESIGN.md): the table of contents and raw CD-DA sector reads.
//
// Notes on this platform:
// - There are no drive letters. A "drive root" is a path: a folder is a
//   fixed drive; a CD drive is its block device (for example /dev/sr0 or
//   /dev/cdrom); a CUE sheet whose tracks lie in one raw BINARY file (the
//   BIN/CUE pair of a ripped disc) is served as a CD drive holding that disc.
//   A drive's track N is reached as the file "TrackNN.cda" below the drive
//   root ("/dev/sr0/Track01.cda", "/music/disc.cue/Track03.cda").
// - CreateFileW on a drive root opens it; DeviceIoControl on that handle
//   answers IOCTL_CDROM_READ_TOC and IOCTL_CDROM_RAW_READ (CDDA only). Block
//   devices are read with the kernel's CD-ROM ioctls; images from their BIN
//   file, whose track addresses are the sheet's INDEX 01 positions with the
//   disc's usual two-second lead-in added (as a drive reports them).
// - Other control codes and handles that are not drives fail with
//   ERROR_INVALID_FUNCTION. Overlapped calls are not provided.

#ifndef PLATFORM_CDROM_H_
#define PLATFORM_CDROM_H_

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

#ifndef ERROR_SECTOR_NOT_FOUND
#define ERROR_SECTOR_NOT_FOUND 27L
#endif
#ifndef ERROR_NOT_READY
#define ERROR_NOT_READY 21L
#endif

#define IOCTL_CDROM_READ_TOC 0x00024000
#define IOCTL_CDROM_RAW_READ 0x0002403E

#define MAXIMUM_NUMBER_TRACKS 100
#define CDROM_RAW_SECTOR_SIZE 2352
#define CDROM_COOKED_SECTOR_SIZE 2048
// The track number of the lead-out entry of a table of contents.
#define CDROM_LEADOUT_TRACK 0xAA

typedef struct _TRACK_DATA {
  UCHAR Reserved;
  // Control (low four bits: 4 = data track) and ADR, one byte.
  UCHAR ControlAdr;
  UCHAR TrackNumber;
  UCHAR Reserved1;
  // Address[1..3] = minute, second, frame of the track's start.
  UCHAR Address[4];
} TRACK_DATA;

// 804 bytes. Length is big-endian: the bytes after the Length field.
typedef struct _CDROM_TOC {
  UCHAR Length[2];
  UCHAR FirstTrack;
  UCHAR LastTrack;
  TRACK_DATA TrackData[MAXIMUM_NUMBER_TRACKS];
} CDROM_TOC;

typedef enum _TRACK_MODE_TYPE { YellowMode2, XAForm2, CDDA } TRACK_MODE_TYPE;

typedef struct _RAW_READ_INFO {
  // Logical block address x 2048.
  LARGE_INTEGER DiskOffset;
  ULONG SectorCount;
  TRACK_MODE_TYPE TrackMode;
} RAW_READ_INFO;

// lpRootPathName: a drive root as above, with or without a trailing "/";
// NULL means the current folder. A missing path is DRIVE_NO_ROOT_DIR.
PLATFORM_EXPORT UINT WINAPI GetDriveTypeW(LPCWSTR lpRootPathName);

// IOCTL_CDROM_READ_TOC: out is a CDROM_TOC (at least its 4-byte header plus
// the entries that fit; ERROR_INSUFFICIENT_BUFFER below 4 bytes); the
// entries of the tracks and then the lead-out. IOCTL_CDROM_RAW_READ: in is a
// RAW_READ_INFO with TrackMode CDDA; out receives SectorCount x 2352 bytes
// (ERROR_INSUFFICIENT_BUFFER when it cannot); sectors outside the disc fail
// with ERROR_SECTOR_NOT_FOUND, a read the medium cannot serve with
// ERROR_READ_FAULT.
PLATFORM_EXPORT BOOL WINAPI DeviceIoControl(HANDLE hDevice,
                                            DWORD dwIoControlCode,
                                            LPVOID lpInBuffer,
                                            DWORD nInBufferSize,
                                            LPVOID lpOutBuffer,
                                            DWORD nOutBufferSize,
                                            LPDWORD lpBytesReturned,
                                            LPOVERLAPPED lpOverlapped);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_CDROM_H_
