/*
 * Checks drive types, the table of contents and raw reads through the public Win32 calls, using
 * disc images written to a temporary folder, so no real drive is needed. The images are opened by
 * the path of their cue sheet, like any file, and the handle is then given to DeviceIoControl. The
 * cue sheet parser is tested directly on strings, without files.
 */
#include "platform/cdrom.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/kernel.h"
#include "platform/kernel/cue_image_drive.h"
#include "support/disc_image.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using platform::cdrom::CueSheet;
using platform::cdrom::ParseCueSheet;
using test_support::Wide;

HANDLE OpenDrive(const std::string& root) {
  return CreateFileW(Wide(root).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

// Formats minute, second and frame from Address[1] to Address[3]; Address[0] holds no part of the
// time.
std::string Msf(const TRACK_DATA& entry) {
  char text[16];
  snprintf(text, sizeof(text), "%02d:%02d:%02d", entry.Address[1],
           entry.Address[2], entry.Address[3]);
  return text;
}

TEST(CdromTest, DriveTypes) {
  test_support::TempFolder folder;
  const test_support::DiscImage image =
      test_support::WriteDiscImage(folder.path(), {10});
  test_support::WriteFileBytes(folder.Path("plain.bin"), "x");
  // One byte of content is no valid sheet, yet the type expected below is DRIVE_CDROM, as
  // GetDriveTypeW looks only at the name.
  test_support::WriteFileBytes(folder.Path("UPPER.CUE"), "x");
  struct Case {
    std::string root;
    UINT type;
  } cases[] = {
      {folder.path(), DRIVE_FIXED},
      {folder.path() + "/", DRIVE_FIXED},
      {image.cue_path, DRIVE_CDROM},
      {image.cue_path + "/", DRIVE_CDROM},
      {folder.Path("UPPER.CUE"), DRIVE_CDROM},
      {folder.Path("plain.bin"), DRIVE_UNKNOWN},
      {folder.Path("missing"), DRIVE_NO_ROOT_DIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    EXPECT_EQ(c.type, GetDriveTypeW(Wide(c.root).c_str()));
  }
}

TEST(CdromTest, ImageTableOfContents) {
  test_support::TempFolder folder;
  // The numbers are track lengths in sectors, so the tracks start at 0, 100 and 250 and the disc
  // ends at 400.
  const test_support::DiscImage image =
      test_support::WriteDiscImage(folder.path(), {100, 150, 150});
  HANDLE drive = OpenDrive(image.cue_path);
  ASSERT_NE(INVALID_HANDLE_VALUE, drive);
  CDROM_TOC toc;
  static_assert(sizeof(toc) == 804, "the record's size is fixed");
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(drive, IOCTL_CDROM_READ_TOC, nullptr, 0, &toc,
                              sizeof(toc), &returned, nullptr));
  // Four entries of 8 bytes, three tracks and the lead-out, follow the 4-byte header: 36 bytes.
  // The Length field below says 34, as it leaves itself out.
  EXPECT_EQ(4u + 4 * 8, returned);
  EXPECT_EQ(0, toc.Length[0]);
  EXPECT_EQ(2 + 4 * 8, toc.Length[1]);
  EXPECT_EQ(1, toc.FirstTrack);
  EXPECT_EQ(3, toc.LastTrack);
  // Addresses include the two-second lead-in.
  EXPECT_EQ("00:02:00", Msf(toc.TrackData[0]));
  // Track 2 starts at sector 100; with the 150 sectors of lead-in that is 250, or 3 seconds and 25
  // frames at 75 frames a second. The lead-out is at 400 + 150 = 550, which is 00:07:25.
  EXPECT_EQ("00:03:25", Msf(toc.TrackData[1]));
  EXPECT_EQ("00:05:25", Msf(toc.TrackData[2]));
  EXPECT_EQ("00:07:25", Msf(toc.TrackData[3]));
  EXPECT_EQ(3, toc.TrackData[2].TrackNumber);
  EXPECT_EQ(CDROM_LEADOUT_TRACK, toc.TrackData[3].TrackNumber);
  // Bit 4 of the control nibble marks a data track.
  EXPECT_EQ(0, toc.TrackData[0].ControlAdr & 4);  // Audio.
  CloseHandle(drive);
}

TEST(CdromTest, RawReadsAndTheirErrors) {
  test_support::TempFolder folder;
  const test_support::DiscImage image =
      test_support::WriteDiscImage(folder.path(), {20, 20});
  HANDLE drive = OpenDrive(image.cue_path);
  ASSERT_NE(INVALID_HANDLE_VALUE, drive);
  std::vector<uint8_t> buffer(13 * CDROM_RAW_SECTOR_SIZE);
  // Returns the error code of one raw read, or ERROR_SUCCESS, and checks the reported byte count
  // either way: 0 on failure, the full size on success. |size| is the buffer size claimed to the
  // call, which may be less than the real one but must not be more.
  auto read = [&](int64_t lba, ULONG count, TRACK_MODE_TYPE mode,
                  DWORD size) -> DWORD {
    RAW_READ_INFO info = {};
    info.DiskOffset.QuadPart = lba * CDROM_COOKED_SECTOR_SIZE;
    info.SectorCount = count;
    info.TrackMode = mode;
    DWORD returned = 0;
    // Cleared so that an error left by an earlier read cannot be taken for this one's.
    SetLastError(0);
    if (!DeviceIoControl(drive, IOCTL_CDROM_RAW_READ, &info, sizeof(info),
                         buffer.data(), size, &returned, nullptr)) {
      EXPECT_EQ(0u, returned);
      return GetLastError();
    }
    EXPECT_EQ(count * CDROM_RAW_SECTOR_SIZE, returned);
    return ERROR_SUCCESS;
  };
  const DWORD whole = static_cast<DWORD>(buffer.size());
  // The disc has 40 sectors, so 13 from sector 27 reach exactly to its end, and a wrong offset
  // would show up in the bytes compared next.
  ASSERT_EQ(ERROR_SUCCESS, read(27, 13, CDDA, whole));
  EXPECT_EQ(test_support::DiscBytes(27 * CDROM_RAW_SECTOR_SIZE, whole), buffer);
  struct Case {
    const char* name;
    int64_t lba;
    ULONG count;
    TRACK_MODE_TYPE mode;
    DWORD size;
    DWORD error;
  } cases[] = {
      {"last sectors", 38, 2, CDDA, whole, ERROR_SUCCESS},
      {"past the end", 39, 2, CDDA, whole, ERROR_SECTOR_NOT_FOUND},
      {"not audio", 0, 1, YellowMode2, whole, ERROR_INVALID_PARAMETER},
      {"buffer too small", 0, 13, CDDA, whole - 1, ERROR_INSUFFICIENT_BUFFER},
  };
  // A read of 2 sectors from 39 needs sector 40, which does not exist, and fails as a whole, with
  // no short count. The buffer case claims one byte less than 13 sectors take.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error, read(c.lba, c.count, c.mode, c.size));
  }
  // The medium changing under an open drive: reads beyond it fail.
  ASSERT_EQ(0, truncate(image.bin_path.c_str(), 10 * CDROM_RAW_SECTOR_SIZE));
  EXPECT_EQ(ERROR_SECTOR_NOT_FOUND, read(12, 1, CDDA, whole));
  CloseHandle(drive);

  // Not a drive: a plain file, and codes that are not the drive's.
  test_support::WriteFileBytes(folder.Path("plain.txt"), "FILE");
  HANDLE plain = OpenDrive(folder.Path("plain.txt"));
  ASSERT_NE(INVALID_HANDLE_VALUE, plain);
  CDROM_TOC toc;
  DWORD returned = 0;
  // The control code is a known one here, so the refusal comes from the file being neither a block
  // device nor named as a cue sheet.
  EXPECT_FALSE(DeviceIoControl(plain, IOCTL_CDROM_READ_TOC, nullptr, 0, &toc,
                               sizeof(toc), &returned, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FUNCTION), GetLastError());
  CloseHandle(plain);
}

// Accepted sheets name one BINARY file and number their tracks without gaps, each with an INDEX 01
// that does not go back. Keywords may be in lower case, numbers may lack leading zeros and the
// last line may lack its line break. Second 60 and frame 75 are the first values out of range.
TEST(CueSheetTest, WhatIsADisc) {
  struct Case {
    const char* name;
    const char* text;
    bool ok;
  } cases[] = {
      {"two tracks",
       "FILE \"my disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
       "TRACK 02 AUDIO\nINDEX 00 00:10:00\nINDEX 01 00:12:05\n",
       true},
      {"lower case, CRLF",
       "file a.bin binary\r\ntrack 1 audio\r\nindex 1 0:0:0", true},
      {"no file", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", false},
      {"two files",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
       "FILE b.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
       false},
      {"wave file", "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
       false},
      {"no index 01", "FILE a.bin BINARY\nTRACK 01 AUDIO\n", false},
      {"gap in numbers",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
       "TRACK 03 AUDIO\nINDEX 01 00:10:00\n",
       false},
      {"going back",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:10:00\n"
       "TRACK 02 AUDIO\nINDEX 01 00:05:00\n",
       false},
      {"bad second", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n",
       false},
      {"bad frame", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n",
       false},
      {"track 0", "FILE a.bin BINARY\nTRACK 00 AUDIO\nINDEX 01 00:00:00\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sheet for each case keeps tracks parsed from one text out of the next.
    CueSheet sheet;
    EXPECT_EQ(c.ok, ParseCueSheet(c.text, &sheet));
  }
  CueSheet sheet;
  // Parses the first case again to look at the values, so that entry must stay first in the table.
  ASSERT_TRUE(ParseCueSheet(cases[0].text, &sheet));
  EXPECT_EQ("my disc.bin", sheet.file);
  ASSERT_EQ(2u, sheet.tracks.size());
  // The start comes from INDEX 01 at 00:12:05, sector 905, and not from the INDEX 00 before it at
  // 00:10:00, which would give 750.
  EXPECT_EQ(12 * 75 + 5, sheet.tracks[1].start);
  EXPECT_TRUE(sheet.tracks[1].audio);
}

}  // namespace
