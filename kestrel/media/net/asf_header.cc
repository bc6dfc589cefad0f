/*
 * Extracts file properties and a choice of streams from an ASF header in memory, and finds where a
 * partial local file can be continued. asf_parse_header copies the header into an asf_info and
 * works from that copy. asf_resume_info reads a file's header and last whole packet from disk,
 * using the same object search and property reader. Objects are located by scanning for their
 * GUIDs, not by following their sizes. Failure shows in the return value, or as a zero time and
 * offset when resuming.
 */
#include "kestrel/media/net/asf_header.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <vector>

#include "base/little_endian.h"
#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_text.h"

namespace {

// A 16-byte GUID and an 8-byte size come before the content of an object.
constexpr int kObjectHeaderSize = 24;
constexpr int kHeaderObjectSize = 30;
constexpr int kStreamFlagsOffset = 48;
// Counted from the content of a stream object. It reaches past the 2-byte flags at 48, so one
// bounds check on it covers both fields that are read.
constexpr int kNextStreamSearch = 54;
// Only the first four bytes of the stream type GUID are compared, read as a little-endian number.
constexpr uint32_t kAudioType = 0xF8699E40;
constexpr uint32_t kVideoType = 0xBC19EFC0;
// Also the smallest file that can be resumed: a shorter first read is refused.
constexpr int kResumeReadSize = 10000;
constexpr int kDataObjectHeaderSize = 50;

// The index of the stream with the highest rate not above |limit| (the
// first on equal rates), or -1.
int Best(const int32_t* rates, int count, int64_t limit) {
  // The limit is 64-bit because callers subtract a rate from it, which could overflow 32 bits. For
  // rates 32000, 64000, 64000 and limit 64000 the result is 1: the strict comparison keeps the
  // first of equals.
  int best = -1;
  for (int i = 0; i < count; ++i) {
    if (rates[i] <= limit && (best < 0 || rates[i] > rates[best]))
      best = i;
  }
  return best;
}

// Bytes of a length field of 2-bit |type|: 0, 1, 2 or 4.
int FieldSize(int type) {
  static const int kSizes[] = {0, 1, 2, 4};
  // The mask lets callers pass a flags byte merely shifted, with higher bits still set.
  return kSizes[type & 3];
}

void NoResume() {
  print_message(MSGL_NORMAL, "just get file from beginning.\n");
}

}  // namespace

// The GUIDs are stored in the byte order of the file, so they can be compared with memcmp.
const unsigned char kAsfHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66,
                                            0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA,
                                            0x00, 0x62, 0xCE, 0x6C};
const unsigned char kAsfDataObject[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66,
                                          0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA,
                                          0x00, 0x62, 0xCE, 0x6C};
const unsigned char kAsfFilePropertiesObject[16] = {
    0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
    0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const unsigned char kAsfStreamPropertiesObject[16] = {
    0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
    0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const unsigned char kAsfStreamBitratePropertiesObject[16] = {
    0xCE, 0x75, 0xF8, 0x7B, 0x8D, 0x46, 0xD1, 0x11,
    0x8D, 0x82, 0x00, 0x60, 0x97, 0xC9, 0xA2, 0xB2};

asf_info* new_asf_info() {
  // The parentheses zero the struct, so free_asf_info works on an info that never received a
  // header.
  asf_info* info = new (std::nothrow) asf_info();
  if (!info)
    return nullptr;
  info->choice = new (std::nothrow) asf_stream_choice();
  if (!info->choice) {
    delete info;
    return nullptr;
  }
  return info;
}

// The header is released with free and the rest with delete, so any header stored in the info must
// come from the malloc family.
void free_asf_info(asf_info* info) {
  if (!info)
    return;
  free(info->header);
  delete info->choice;
  delete info;
}

// Tries every byte position, so a GUID inside another object's content matches too. The result can
// lie beyond the length: a match in the last 20 bytes returns an offset 4 past the end. Callers
// must check it before reading.
int asf_find_object(int start,
                    int length,
                    const unsigned char* header,
                    const unsigned char* guid) {
  if (!header || start < 0)
    return -1;
  for (int i = start; length - i >= 20; ++i) {
    if (length - i >= 16 && memcmp(header + i, guid, 16) == 0)
      return i + kObjectHeaderSize;
  }
  return -1;
}

int asf_get_file_property(const unsigned char* header,
                          unsigned char* properties,
                          int length) {
  const int content =
      asf_find_object(0, length, header, kAsfFilePropertiesObject);
  if (content < 0 || content + kAsfFilePropertiesSize > length)
    return -1;
  memcpy(properties, header + content, kAsfFilePropertiesSize);
  // A packet size of 2^31 or more turns negative here, and both callers then treat it as a failure
  // although the properties have been copied.
  return static_cast<int>(asf_packet_size(properties));
}

int64_t asf_file_size(const unsigned char* properties) {
  return static_cast<int64_t>(base::ReadLe64(properties + 16));
}

uint32_t asf_packet_count(const unsigned char* properties) {
  // Takes the low 32 bits of a 64-bit count.
  return base::ReadLe32(properties + 32);
}

uint32_t asf_packet_size(const unsigned char* properties) {
  // The maximum packet size; the minimum sits just before it, at 68.
  return base::ReadLe32(properties + 72);
}

// Collects the streams, attaches their bit rates, then picks at most one of each kind. The choice
// is cleared first, so after -1 both chosen streams are 0 even if the lists were partly filled.
int asf_choose_streams(asf_stream_choice* choice,
                       const unsigned char* header,
                       int length,
                       int32_t bandwidth) {
  *choice = asf_stream_choice();
  int search = kHeaderObjectSize;
  while (true) {
    const int content =
        asf_find_object(search, length, header, kAsfStreamPropertiesObject);
    if (content < 0)
      break;
    search = content + kNextStreamSearch;
    // The stream's type and flags lie within what the next search skips.
    if (search > length)
      return -1;
    const uint32_t type = base::ReadLe32(header + content);
    const int32_t number =
        base::ReadLe16(header + content + kStreamFlagsOffset);
    // Streams of other types, and those beyond the array size, are passed over without an error.
    if (type == kAudioType && choice->audio_count < kMaxAsfStreams)
      choice->audio_streams[choice->audio_count++] = number;
    else if (type == kVideoType && choice->video_count < kMaxAsfStreams)
      choice->video_streams[choice->video_count++] = number;
  }
  // Searches from the start again, since this object may come before or after the streams. Without
  // it all rates stay 0 and the first stream of each kind wins.
  const int rates = asf_find_object(kHeaderObjectSize, length, header,
                                    kAsfStreamBitratePropertiesObject);
  if (rates >= 0) {
    if (rates + 2 > length)
      return -1;
    const int count = base::ReadLe16(header + rates);
    for (int i = 0; i < count; ++i) {
      // Records are 6 bytes, a 2-byte stream number and a 4-byte rate, after the 2-byte count. The
      // third one starts at rates + 14.
      const int record = rates + 2 + i * 6;
      if (record + 6 > length)
        return -1;
      const int32_t flags = base::ReadLe16(header + record);
      const int32_t rate =
          static_cast<int32_t>(base::ReadLe32(header + record + 2));
      for (int a = 0; a < choice->audio_count; ++a) {
        if (choice->audio_streams[a] == flags)
          choice->audio_bitrates[a] = rate;
      }
      for (int v = 0; v < choice->video_count; ++v) {
        if (choice->video_streams[v] == flags)
          choice->video_bitrates[v] = rate;
      }
    }
  }
  // A bandwidth of 0 means no limit.
  const int64_t limit = bandwidth ? bandwidth : 2147483647;
  int64_t lowest_audio = 0;
  if (choice->audio_count > 0) {
    lowest_audio = choice->audio_bitrates[0];
    for (int a = 1; a < choice->audio_count; ++a) {
      if (choice->audio_bitrates[a] < lowest_audio)
        lowest_audio = choice->audio_bitrates[a];
    }
    // If no video fits beside the cheapest audio, the reservation is dropped and video gets the
    // whole bandwidth. With 100000, audio at 32000 and video at 80000, video fails at 68000 but
    // fits at 100000; audio then has 20000 left and is deselected.
    if (Best(choice->video_bitrates, choice->video_count,
             limit - lowest_audio) < 0) {
      lowest_audio = 0;
    }
  }
  const int video =
      Best(choice->video_bitrates, choice->video_count, limit - lowest_audio);
  const int64_t video_rate = video >= 0 ? choice->video_bitrates[video] : 0;
  const int audio =
      Best(choice->audio_bitrates, choice->audio_count, limit - video_rate);
  // Also reached when the header lists no audio or video stream at all.
  if (audio < 0 && video < 0) {
    print_message(MSGL_ERROR, "bandwidth too low ... cannot get streams.");
    return -1;
  }
  if (audio < 0 && choice->audio_count > 0) {
    print_message(MSGL_ERROR,
                  "Bandwidth too too small so deselected audio....sad.\n");
  }
  if (video < 0 && choice->video_count > 0) {
    print_message(MSGL_ERROR,
                  "Bandwidth too too small so deselected video....sad.\n");
  }
  choice->audio_stream = audio >= 0 ? choice->audio_streams[audio] : 0;
  choice->video_stream = video >= 0 ? choice->video_streams[video] : 0;
  return 1;
}

int asf_parse_header(asf_info* info,
                     int32_t bandwidth,
                     const unsigned char* header,
                     int length) {
  if (!info || !header || length <= 0)
    return -1;
  // The copy is complete before the old header is freed, so a failed allocation leaves the info
  // unchanged. Later failures leave it owning the new header.
  unsigned char* copy = static_cast<unsigned char*>(net_calloc(length));
  if (!copy)
    return -1;
  memcpy(copy, header, length);
  free(info->header);
  info->header = copy;
  info->header_length = length;
  // The copy: |header| may be the info's own header, freed above.
  if (asf_get_file_property(copy, info->file_properties, length) < 0) {
    print_message(MSGL_ERROR, "packet size get error\n");
    return -1;
  }
  if (asf_choose_streams(info->choice, copy, length, bandwidth) < 0)
    return -1;
  return 1;
}

bool asf_packet_send_time(const unsigned char* packet,
                          int length,
                          uint32_t* send_time) {
  int at = 0;
  if (length < 1)
    return false;
  // With the high bit set, the packet opens with error correction data whose length is in the low
  // four bits: 0x82 skips 3 bytes. Otherwise this byte already holds the length types.
  if (packet[0] & 0x80)
    at += 1 + (packet[0] & 0x0F);
  if (at + 2 > length)
    return false;
  const int length_type = packet[at];
  const int property_flags = packet[at + 1];
  (void)property_flags;
  at += 2;
  // Packet length, sequence and padding length, by their 2-bit types.
  at += FieldSize(length_type >> 5) + FieldSize(length_type >> 1) +
        FieldSize(length_type >> 3);
  // Requires the 4-byte send time and the 2-byte duration behind it.
  if (at + 6 > length)
    return false;
  *send_time = base::ReadLe32(packet + at);
  return true;
}

void asf_resume_info(const char* path, uint32_t* send_time, int64_t* offset) {
  *send_time = 0;
  *offset = 0;
  FILE* file = fopen(path, "rb");
  if (!file) {
    print_message(MSGL_ERROR, "resume \"%s\" : cannot open file for resume\n",
                  path);
    NoResume();
    return;
  }
  std::vector<unsigned char> head(kResumeReadSize);
  const size_t got = fread(head.data(), 1, head.size(), file);
  // Closes the file, so each failure after the open calls this once and returns. The format must
  // take exactly one string, the path.
  auto fail = [&](const char* format) {
    print_message(MSGL_ERROR, format, path);
    fclose(file);
    NoResume();
  };
  if (got < head.size()) {
    fail(ferror(file)
             ? (got == 0 ? "resume \"%s\": asf_header_buffer_read_failed\n"
                         : "resume \"%s\": cannot read file \n")
             : "resume \"%s\": too small for resume\n");
    return;
  }
  if (memcmp(head.data(), kAsfHeaderObject, 16) != 0) {
    fail("resume \"%s\": not an asf file\n");
    return;
  }
  // The limit of 64 MiB also keeps the additions below from wrapping, the buffer bounded and the
  // length within an int.
  const uint64_t header_size = base::ReadLe64(head.data() + 16);
  // A header larger than any real one is no header.
  if (header_size > (64u << 20)) {
    fail("resume \"%s\": asf file header error\n");
    return;
  }
  if (header_size + kDataObjectHeaderSize > head.size()) {
    head.resize(header_size + kDataObjectHeaderSize);
    fseek(file, 0, SEEK_SET);
    // Shrinks the buffer to what was really read, so later length checks hold for a file cut
    // inside its header.
    head.resize(fread(head.data(), 1, head.size(), file));
  }
  const int length = static_cast<int>(head.size());
  unsigned char properties[kAsfFilePropertiesSize];
  const int packet_size =
      asf_get_file_property(head.data(), properties, length);
  // Zero must be refused here as well, because the size is used as a divisor below.
  if (packet_size <= 0) {
    fail("resume \"%s\": asf file header error\n");
    return;
  }
  if (header_size + 16 > head.size() ||
      memcmp(head.data() + header_size, kAsfDataObject, 16) != 0) {
    fail("resume \"%s\": could not find ASF_data_object\n");
    return;
  }
  fseek(file, 0, SEEK_END);
  const int64_t size = ftell(file);
  if (size < 2 * static_cast<int64_t>(packet_size) ||
      size < static_cast<int64_t>(header_size) + kDataObjectHeaderSize) {
    fail("resume \"%s\": not enough data for getting resume info\n");
    return;
  }
  const int64_t data_start =
      static_cast<int64_t>(header_size) + kDataObjectHeaderSize;
  // Drops the partial packet at the end, then steps back one whole packet. With 20030 bytes of
  // data and packets of 100, it drops 30 and lands 19900 after the data start.
  const int64_t last = size - ((size - data_start) % packet_size) - packet_size;
  // With less than one whole packet of data, the step back lands inside the headers.
  if (last < data_start) {
    fail("resume \"%s\": not enough data for getting resume info\n");
    return;
  }
  print_message(MSGL_TRACE,
                "resume \"%s\": last asf data packet is at 0x%llx\n", path,
                static_cast<unsigned long long>(last));
  // The size check above keeps this buffer to at most half the file's size.
  std::vector<unsigned char> packet(static_cast<size_t>(packet_size));
  fseek(file, static_cast<long>(last), SEEK_SET);
  uint32_t time = 0;
  if (fread(packet.data(), 1, packet.size(), file) != packet.size()) {
    fail("resume \"%s\": coulnd't read last packet\n");
    return;
  }
  if (!asf_packet_send_time(packet.data(), packet_size, &time)) {
    fail("resume \"%s\": asf file header error\n");
    return;
  }
  fclose(file);
  print_message(MSGL_NORMAL, "resume \"%s\": try to resume from %ds\n", path,
                static_cast<int>(time / 1000));
  *send_time = time;
  *offset = last;
}
