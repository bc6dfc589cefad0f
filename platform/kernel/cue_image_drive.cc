/*
 * Turns a CUE sheet into a CD's table of contents and serves raw sectors from the BIN file it
 * names. Open reads the sheet, has ParseCueSheet check it and settles the BIN file's path; neither
 * changes afterwards. ReadToc and ReadAudio look at the BIN file afresh on each call, so a missing
 * file shows up there and not in Open. Positions are sectors from the start of that file; the
 * lead-in is added only when an address is written to the table.
 */
#include "platform/kernel/cue_image_drive.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>

#include <utility>

namespace platform {
namespace cdrom {

namespace {

// Sheets are a few kilobytes; anything much larger is not one.
constexpr size_t kMaxSheetBytes = 64 * 1024;
// A disc starts its first track after a two-second lead-in, which the
// addresses of its table of contents include.
constexpr int64_t kLeadInFrames = 150;
// At 2352 bytes a sector this makes 176,400 bytes a second, or 44,100 stereo samples of four
// bytes.
constexpr int64_t kFramesPerSecond = 75;
// The largest address a table of contents can give: 99:59:74.
constexpr int64_t kLastAddress = 99 * 60 * kFramesPerSecond + 59 * 75 + 74;

// Splits a line into words; a double-quoted part is one word.
std::vector<std::string> Words(const std::string& line) {
  // FILE "My Disc.bin" BINARY gives three words, the quotes dropped. A missing closing quote takes
  // the rest of the line, and "" gives an empty word, which ParseCueSheet refuses as a file name.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i >= line.size())
      break;
    std::string word;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      const size_t end = close == std::string::npos ? line.size() : close;
      word = line.substr(i + 1, end - i - 1);
      i = close == std::string::npos ? end : close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Takes digits only, without a sign. The limit of three digits keeps the sum below 1000, so it
// cannot overflow; value is untouched on failure.
bool Number(const std::string& text, int limit, int* value) {
  if (text.empty() || text.size() > 3)
    return false;
  int result = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    result = result * 10 + (c - '0');
  }
  if (result > limit)
    return false;
  *value = result;
  return true;
}

// "mm:ss:ff" as frames.
bool Position(const std::string& text, int64_t* frames) {
  const size_t first = text.find(':');
  const size_t second =
      first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos)
    return false;
  // 02:03:10 is (2 * 60 + 3) * 75 + 10 = 9235 frames. A third colon ends up in the last part,
  // where Number refuses it.
  int minutes = 0, seconds = 0, frame = 0;
  if (!Number(text.substr(0, first), 99, &minutes) ||
      !Number(text.substr(first + 1, second - first - 1), 59, &seconds) ||
      !Number(text.substr(second + 1), 74, &frame)) {
    return false;
  }
  *frames = (minutes * 60 + seconds) * kFramesPerSecond + frame;
  return true;
}

// Sector 9235 becomes frame 9385, written as 2, 5, 10. The minutes fit because ReadToc refuses a
// disc that ends past kLastAddress.
void PutAddress(TRACK_DATA* entry, int64_t lba) {
  const int64_t frames = lba + kLeadInFrames;
  entry->Address[0] = 0;
  entry->Address[1] = static_cast<UCHAR>(frames / (60 * kFramesPerSecond));
  entry->Address[2] = static_cast<UCHAR>(frames / kFramesPerSecond % 60);
  entry->Address[3] = static_cast<UCHAR>(frames % kFramesPerSecond);
}

}  // namespace

// A false return can leave sheet partly filled, so it must be discarded then. FILE has to come
// before the first TRACK, and a track needs its INDEX 01 before the next TRACK; has_file and
// has_index carry this from line to line.
bool ParseCueSheet(const std::string& text, CueSheet* sheet) {
  *sheet = CueSheet();
  bool has_file = false;
  bool has_index = true;  // Of the track before; none before the first.
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const std::vector<std::string> words = Words(line);
    if (words.empty())
      continue;
    const char* command = words[0].c_str();
    if (strcasecmp(command, "FILE") == 0) {
      // One raw file: the addresses of the tracks are positions in it.
      if (has_file || words.size() < 3 || words[1].empty() ||
          strcasecmp(words[2].c_str(), "BINARY") != 0) {
        return false;
      }
      sheet->file = words[1];
      has_file = true;
    } else if (strcasecmp(command, "TRACK") == 0) {
      CueSheet::Track track;
      if (!has_file || !has_index || words.size() < 3 ||
          !Number(words[1], MAXIMUM_NUMBER_TRACKS - 1, &track.number) ||
          track.number < 1) {
        return false;
      }
      if (!sheet->tracks.empty() &&
          track.number != sheet->tracks.back().number + 1) {
        return false;
      }
      track.audio = strcasecmp(words[2].c_str(), "AUDIO") == 0;
      sheet->tracks.push_back(track);
      has_index = false;
    } else if (strcasecmp(command, "INDEX") == 0) {
      int index = 0;
      int64_t frames = 0;
      if (sheet->tracks.empty() || words.size() < 3 ||
          !Number(words[1], 99, &index) || !Position(words[2], &frames)) {
        return false;
      }
      // Other indexes must be well formed but are then ignored: INDEX 00 does not move the track's
      // start.
      if (index != 1)
        continue;
      if (has_index)
        return false;  // A second INDEX 01.
      // The new track is already at the back, so the one before it is at size() - 2. Starts must
      // strictly rise, which gives each earlier track at least one sector.
      if (sheet->tracks.size() > 1 &&
          frames <= sheet->tracks[sheet->tracks.size() - 2].start) {
        return false;
      }
      sheet->tracks.back().start = frames;
      has_index = true;
    }
    // Titles, performers, remarks, pregaps and flags change no address.
  }
  return has_file && has_index && !sheet->tracks.empty();
}

// static
std::unique_ptr<CueImageDrive> CueImageDrive::Open(int fd,
                                                   const std::string& path) {
  std::string text;
  char chunk[4096];
  off_t offset = 0;
  for (;;) {
    // pread starts at offset 0 wherever the descriptor's own position is, and leaves that position
    // alone. The descriptor is not closed here.
    const ssize_t n = pread(fd, chunk, sizeof(chunk), offset);
    if (n < 0)
      return nullptr;
    if (n == 0)
      break;
    text.append(chunk, static_cast<size_t>(n));
    offset += n;
    if (text.size() > kMaxSheetBytes)
      return nullptr;
  }
  CueSheet sheet;
  if (!ParseCueSheet(text, &sheet))
    return nullptr;
  std::string bin_path = sheet.file;
  // The parser has refused an empty name, so there is a first character. /d/a.cue naming a.bin
  // gives /d/a.bin; a sheet path without a slash leaves the name as it is.
  if (bin_path[0] != '/') {
    const size_t slash = path.rfind('/');
    bin_path = (slash == std::string::npos ? std::string()
                                           : path.substr(0, slash + 1)) +
               bin_path;
  }
  return std::unique_ptr<CueImageDrive>(
      new CueImageDrive(std::move(sheet), std::move(bin_path)));
}

CueImageDrive::CueImageDrive(CueSheet sheet, std::string bin_path)
    : sheet_(std::move(sheet)), bin_path_(std::move(bin_path)) {}

DWORD CueImageDrive::ReadToc(CDROM_TOC* toc) {
  memset(toc, 0, sizeof(*toc));
  struct stat info;
  if (stat(bin_path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return ERROR_NOT_READY;
  // The lead-out follows the last whole sector of the BIN file.
  const int64_t sectors = info.st_size / CDROM_RAW_SECTOR_SIZE;
  // The last track needs at least one sector. The lead-out has the highest address, so testing it
  // covers the tracks too: 449,849 sectors plus 150 is 449,999, exactly 99:59:74.
  if (sectors <= sheet_.tracks.back().start ||
      sectors + kLeadInFrames > kLastAddress) {
    return ERROR_READ_FAULT;
  }
  toc->FirstTrack = static_cast<UCHAR>(sheet_.tracks.front().number);
  toc->LastTrack = static_cast<UCHAR>(sheet_.tracks.back().number);
  size_t index = 0;
  for (const CueSheet::Track& track : sheet_.tracks) {
    TRACK_DATA* entry = &toc->TrackData[index++];
    entry->ControlAdr = static_cast<UCHAR>(0x10 | (track.audio ? 0 : 4));
    entry->TrackNumber = static_cast<UCHAR>(track.number);
    PutAddress(entry, track.start);
  }
  TRACK_DATA* lead_out = &toc->TrackData[index++];
  lead_out->ControlAdr = 0x10;
  lead_out->TrackNumber = CDROM_LEADOUT_TRACK;
  PutAddress(lead_out, sectors);
  // Length leaves out its own two bytes; the 2 stands for FirstTrack and LastTrack. Twelve tracks
  // and the lead-out give 2 + 13 * 8 = 106, stored high byte first.
  const size_t length = 2 + index * sizeof(TRACK_DATA);
  toc->Length[0] = static_cast<UCHAR>(length >> 8);
  toc->Length[1] = static_cast<UCHAR>(length);
  return ERROR_SUCCESS;
}

DWORD CueImageDrive::ReadAudio(int64_t lba, uint32_t count, uint8_t* buffer) {
  const int fd = open(bin_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return ERROR_NOT_READY;
  struct stat info;
  DWORD error = ERROR_SUCCESS;
  const int64_t sectors =
      fstat(fd, &info) == 0 ? info.st_size / CDROM_RAW_SECTOR_SIZE : 0;
  if (lba < 0 || lba + count > sectors) {
    error = ERROR_SECTOR_NOT_FOUND;
  } else {
    const size_t want = static_cast<size_t>(count) * CDROM_RAW_SECTOR_SIZE;
    size_t done = 0;
    // pread may return less than asked, so it is repeated from done. Zero means the file ended
    // early, perhaps cut short since the fstat, and counts as an error; the buffer may then be
    // partly filled.
    while (done < want) {
      const ssize_t n = pread(fd, buffer + done, want - done,
                              lba * CDROM_RAW_SECTOR_SIZE + done);
      if (n <= 0) {
        error = ERROR_READ_FAULT;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  close(fd);
  return error;
}

}  // namespace cdrom
}  // namespace platform
