/*
 * Presents one CD track as a seekable byte stream whose first 44 bytes come from header_ and whose
 * other bytes come from the drive. Open must succeed first: it finds the drive and track number in
 * the path, turns the table of contents into a sector range and builds the header. After that,
 * SetPosition only stores a position, and Read copies from the header and then from sectors_,
 * calling Refill whenever the position lies outside the buffered range. Positions, buffer_start_
 * and total_size_ all count from the start of the header, not of the audio.
 */
#include "kestrel/media/cd_stream.h"

#include <string.h>
#include <wctype.h>

#include <algorithm>

#include "platform/kernel.h"

namespace {

constexpr int32_t kFramesPerMinute = 4500;
constexpr int32_t kFramesPerSecond = 75;
// Addresses in the table of contents count the two-second lead-in.
constexpr int32_t kLeadInFrames = 150;

// Writes the lowest byte first whatever the host's byte order, as RIFF fields require: 44100 in 4
// bytes becomes 44 AC 00 00.
void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Address[1] to Address[3] hold minute, second and frame, so 00:02:00 gives 2 * 75 = 150, which is
// sector 0 once the lead-in is taken off.
int32_t FrameOf(const TRACK_DATA& entry) {
  return entry.Address[1] * kFramesPerMinute +
         entry.Address[2] * kFramesPerSecond + entry.Address[3];
}

// The track number of a name like "Track07.cda": the digits after the
// five-character prefix, up to the extension. 0 when there are none.
int TrackNumberOf(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  // At least one character must follow the dot, or the unsigned subtraction below would wrap
  // around.
  if (dot == std::wstring::npos || name.size() < dot + 2)
    return 0;
  // The count comes from the extension's length: "Track07.cda" gives 11 - 7 - 2 = 2 and so "07".
  // For "Track7.cda" the two characters are "7.", and the loop stops at the dot.
  const size_t count = name.size() - dot - 2;
  if (name.size() <= 5)
    return 0;
  const std::wstring digits = name.substr(5, count);
  int number = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9')
      break;
    number = number * 10 + (c - L'0');
    if (number > MAXIMUM_NUMBER_TRACKS)
      return 0;
  }
  return number;
}

}  // namespace

CDStream::CDStream(const std::wstring& path, IUnknown* outer, HRESULT* result)
    : velk::Unknown(outer),
      sectors_(new uint8_t[kSectorsPerRead * kSectorBytes]) {
  if (result && SUCCEEDED(*result))
    *result = Open(path) ? S_OK : E_FAIL;
}

// Open can fail after it has opened the drive, so the handle may need closing even for a stream
// that never became usable.
CDStream::~CDStream() {
  CloseDevice();
}

HRESULT CDStream::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (out && IsEqualIID(iid, IID_ISourceStream))
    return GetInterface(static_cast<ISourceStream*>(this), out);
  return velk::Unknown::NonDelegatingQueryInterface(iid, out);
}

void CDStream::CloseDevice() {
  if (device_ != INVALID_HANDLE_VALUE)
    CloseHandle(device_);
  device_ = INVALID_HANDLE_VALUE;
}

bool CDStream::Open(const std::wstring& path) {
  CloseDevice();
  // The drive is the folder the track lies in.
  const size_t slash = path.rfind(L'/');
  // A slash at index 0 would leave an empty drive name.
  if (slash == std::wstring::npos || slash == 0)
    return false;
  const std::wstring root = path.substr(0, slash);
  const std::wstring name = path.substr(slash + 1);
  std::wstring extension;
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos)
    extension = name.substr(dot);
  for (wchar_t& c : extension)
    c = towupper(c);
  if (extension != L".CDA" ||
      GetDriveTypeW((root + L"/").c_str()) != DRIVE_CDROM)
    return false;
  device_ = CreateFileW(root.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
  if (device_ == INVALID_HANDLE_VALUE)
    return false;
  const int track = TrackNumberOf(name);
  if (track < 1)
    return false;
  DWORD returned = 0;
  if (!DeviceIoControl(device_, IOCTL_CDROM_READ_TOC, nullptr, 0, &toc_,
                       sizeof(toc_), &returned, nullptr) ||
      toc_.LastTrack < track) {
    return false;
  }
  // TrackData counts from 0, so track N is entry N - 1 and entry N marks where it ends. For the
  // last track that entry is the lead-out.
  first_sector_ = FrameOf(toc_.TrackData[track - 1]) - kLeadInFrames;
  // The sector before the next track's (or the lead-out's) start is left out.
  last_sector_ = FrameOf(toc_.TrackData[track]) - kLeadInFrames - 1;
  // A table of contents whose track ends before it starts has no audio.
  if (first_sector_ < 0 || last_sector_ < first_sector_)
    return false;
  // last_sector_ itself is not counted. A 100-sector track starting at sector 0 has last_sector_
  // 99 and yields 99 sectors of audio.
  const int64_t audio_bytes =
      static_cast<int64_t>(last_sector_ - first_sector_) * kSectorBytes;
  total_size_ = audio_bytes + kHeaderBytes;

  memcpy(header_, "RIFF", 4);
  // The RIFF size leaves out the tag and the size field themselves, 8 bytes.
  PutLittleEndian(header_ + 4, static_cast<uint32_t>(total_size_ - 8), 4);
  memcpy(header_ + 8, "WAVEfmt ", 8);
  PutLittleEndian(header_ + 16, 16, 4);
  PutLittleEndian(header_ + 20, 1, 2);  // PCM.
  // Two channels of 16 bits make 4 bytes per sample frame, and 44100 * 4 = 176400 bytes per
  // second.
  PutLittleEndian(header_ + 22, 2, 2);
  PutLittleEndian(header_ + 24, 44100, 4);
  PutLittleEndian(header_ + 28, 176400, 4);
  PutLittleEndian(header_ + 32, 4, 2);
  PutLittleEndian(header_ + 34, 16, 2);
  memcpy(header_ + 36, "data", 4);
  PutLittleEndian(header_ + 40, static_cast<uint32_t>(audio_bytes), 4);
  // An empty buffer makes the first read of audio go through Refill.
  buffer_start_ = kHeaderBytes;
  buffer_length_ = 0;
  position_ = 0;
  return true;
}

HRESULT CDStream::BeginFlush() {
  return S_OK;  // A drive read never waits for arriving data.
}

HRESULT CDStream::EndFlush() {
  return S_OK;
}

HRESULT CDStream::GetSize(int64_t* size) {
  if (!size)
    return E_POINTER;
  *size = total_size_;
  return S_OK;
}

HRESULT CDStream::GetPosition(int64_t* position) {
  if (!position)
    return E_POINTER;
  *position = position_;
  return S_OK;
}

HRESULT CDStream::IsEndOfStream(bool* at_end) {
  if (!at_end)
    return E_POINTER;
  *at_end = position_ >= total_size_;
  return S_OK;
}

HRESULT CDStream::SetPosition(int64_t position) {
  // The buffer is kept, so a later read inside its range needs no drive access.
  position_ = position;
  return S_OK;
}

// Needs a position at or past the header, which Read ensures by serving the header first. For
// position 17509 and 2352-byte sectors the offset is 17465, that is sector 7 plus 1001 bytes, so
// the buffer starts at 17509 - 1001 = 16508.
bool CDStream::Refill() {
  const int64_t offset = position_ - kHeaderBytes;
  const int64_t sector = offset / kSectorBytes;
  const int64_t count =
      std::min<int64_t>(last_sector_ - first_sector_ - sector, kSectorsPerRead);
  if (count <= 0)
    return false;
  RAW_READ_INFO info = {};
  // The drive interface expects the offset in units of cooked sectors even though raw sectors are
  // returned. sector is 64 bits wide, so the product is too.
  info.DiskOffset.QuadPart =
      (first_sector_ + sector) * CDROM_COOKED_SECTOR_SIZE;
  info.SectorCount = static_cast<ULONG>(count);
  info.TrackMode = CDDA;
  DWORD returned = 0;
  // A failed read may have overwritten part of the buffer, so the old range must stop counting
  // before the call.
  buffer_length_ = 0;
  if (!DeviceIoControl(device_, IOCTL_CDROM_RAW_READ, &info, sizeof(info),
                       sectors_.get(), kSectorsPerRead * kSectorBytes,
                       &returned, nullptr)) {
    return false;
  }
  buffer_length_ = static_cast<int32_t>(returned);
  buffer_start_ = position_ - offset % kSectorBytes;
  // A drive that hands back less than the sector asked for would otherwise
  // be asked again and again.
  return position_ < buffer_start_ + buffer_length_;
}

HRESULT CDStream::Read(void* buffer, int32_t length, int32_t* bytes_read) {
  if (!bytes_read)
    return E_POINTER;
  *bytes_read = 0;
  if (length < 0 || (!buffer && length > 0))
    return E_INVALIDARG;
  // Any position may be stored; before the start nothing can be read.
  if (position_ < 0)
    return E_FAIL;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  // At or past the end this is 0, so nothing is copied and a nonzero length ends in E_FAIL.
  int64_t remaining =
      std::max<int64_t>(0, std::min<int64_t>(length, total_size_ - position_));
  int32_t copied = 0;
  if (position_ < kHeaderBytes && remaining > 0) {
    const int64_t n = std::min<int64_t>(kHeaderBytes - position_, remaining);
    memcpy(out, header_ + position_, static_cast<size_t>(n));
    position_ += n;
    remaining -= n;
    copied += static_cast<int32_t>(n);
  }
  while (remaining > 0) {
    if (position_ < buffer_start_ ||
        position_ >= buffer_start_ + buffer_length_) {
      if (!Refill()) {
        *bytes_read = copied;
        return E_FAIL;
      }
      // The range check runs again because Refill has moved the buffer; the copy below relies on
      // the position lying inside it.
      continue;
    }
    const int64_t n = std::min<int64_t>(
        buffer_start_ + buffer_length_ - position_, remaining);
    memcpy(out + copied, sectors_.get() + (position_ - buffer_start_),
           static_cast<size_t>(n));
    position_ += n;
    remaining -= n;
    copied += static_cast<int32_t>(n);
  }
  *bytes_read = copied;
  // A short read counts as a failure although its bytes are valid: 10 bytes asked for 6 before the
  // end give bytes_read 6 and E_FAIL.
  return copied == length ? S_OK : E_FAIL;
}
