/*
 * Turns an in-memory RealMedia header into its big-endian file form, and scans a stored file for
 * the point to resume from. rmff_size_cont and rmff_size_mdpr set the variable chunk sizes,
 * rmff_fix_header sums them into counts and offsets, and rmff_dump_header writes the result; the
 * order matters because each step uses sizes left by the one before. rm_resume_info works from the
 * file alone, walking packets whose headers have the layout rmff_packet_header writes.
 */
#include "kestrel/media/net/rmff_header.h"

#include <stdio.h>
#include <string.h>

#include "kestrel/media/net/net_log.h"

namespace {

// A resume reads this much of the file first; PROP's data offset lies
// within it.
constexpr size_t kResumeHeadSize = 400;
// The file header takes 18 bytes, PROP's id, size and version 10, and the eight 32-bit fields
// before data_offset 32: 60 in all. This holds only when PROP directly follows an 18-byte file
// header, as rmff_dump_header writes it.
constexpr size_t kPropDataOffsetAt = 60;

uint16_t Be16(const unsigned char* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t Be32(const unsigned char* p) {
  return (static_cast<uint32_t>(Be16(p)) << 16) | Be16(p + 2);
}

void Put16(std::vector<unsigned char>* out, uint32_t value) {
  out->push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
  out->push_back(static_cast<unsigned char>(value & 0xFF));
}

void Put32(std::vector<unsigned char>* out, uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}

void PutId(std::vector<unsigned char>* out, const char* id) {
  out->insert(out->end(), id, id + 4);
}

// Sizing and writing both cap the length here, so a 70000-byte title counts as 65535 in the chunk
// size and exactly that many bytes follow.
uint16_t Short(const std::string& text) {
  return static_cast<uint16_t>(text.size() > 0xFFFF ? 0xFFFF : text.size());
}

uint8_t Tiny(const std::string& text) {
  return static_cast<uint8_t>(text.size() > 0xFF ? 0xFF : text.size());
}

void PutShortText(std::vector<unsigned char>* out, const std::string& text) {
  const uint16_t length = Short(text);
  Put16(out, length);
  out->insert(out->end(), text.begin(), text.begin() + length);
}

void PutTinyText(std::vector<unsigned char>* out, const std::string& text) {
  const uint8_t length = Tiny(text);
  out->push_back(length);
  out->insert(out->end(), text.begin(), text.begin() + length);
}

}  // namespace

void free_rmff_header(rmff_header* header) {
  delete header;
}

void rmff_size_cont(rmff_cont* cont) {
  // The fixed 18 bytes are id, size and version (10) plus four 16-bit length prefixes (8). A
  // 3-byte title alone gives 21.
  cont->size = 18u + Short(cont->title) + Short(cont->author) +
               Short(cont->copyright) + Short(cont->comment);
}

void rmff_size_mdpr(rmff_mdpr* mdpr) {
  // The fixed 46 bytes are the chunk start (10), stream number (2), seven 32-bit fields (28), two
  // 1-byte text lengths and the 4-byte type_specific length.
  mdpr->size = 46u + Tiny(mdpr->stream_name) + Tiny(mdpr->mime_type) +
               static_cast<uint32_t>(mdpr->type_specific.size());
}

// Needs the CONT and MDPR sizes already set, since it adds up the stored values without
// recomputing them.
void rmff_fix_header(rmff_header* header) {
  if (!header) {
    print_message(MSGL_ERROR, "rmff_fix_header: fatal: no header given.\n");
    return;
  }
  uint32_t chunks = 0;
  uint32_t sizes = 0;
  for (const rmff_mdpr& mdpr : header->streams) {
    ++chunks;
    sizes += mdpr.size;
  }
  if (header->streams.empty())
    print_message(MSGL_VERBOSE, "rmff_fix_header: warning: no MDPR chunks\n");
  if (header->has_prop) {
    rmff_prop& prop = header->prop;
    if (prop.size != kRmffPropSize) {
      print_message(
          MSGL_VERBOSE, "rmff_fix_header: correcting prop.size from %i to %i\n",
          static_cast<int>(prop.size), static_cast<int>(kRmffPropSize));
      prop.size = kRmffPropSize;
    }
    if (prop.num_streams != header->streams.size()) {
      print_message(
          MSGL_VERBOSE,
          "rmff_fix_header: correcting prop.num_streams from %i to %i\n",
          prop.num_streams, static_cast<int>(header->streams.size()));
      prop.num_streams = static_cast<uint16_t>(header->streams.size());
    }
    sizes += kRmffPropSize;
    ++chunks;
  } else {
    print_message(MSGL_VERBOSE, "rmff_fix_header: warning: no PROP chunk.\n");
  }
  if (header->has_cont) {
    sizes += header->cont.size;
    ++chunks;
  } else {
    print_message(MSGL_VERBOSE, "rmff_fix_header: warning: no CONT chunk.\n");
  }
  if (!header->has_data) {
    print_message(MSGL_VERBOSE,
                  "rmff_fix_header: no DATA chunk, creating one\n");
    header->has_data = true;
    header->data = rmff_data();
    header->data.size = 34;
  }
  if (!header->has_fileheader) {
    print_message(MSGL_VERBOSE, "rmff_fix_header: no fileheader, creating one");
    header->has_fileheader = true;
    header->fileheader = rmff_fileheader();
    // What is written is always the 18-byte file header.
    header->fileheader.size = kRmffFileHeaderSize;
  }
  // The two extra are the file header and DATA, which both exist by now. PROP, CONT and one stream
  // give 3 + 2 = 5.
  const uint32_t headers = chunks + 2;
  if (header->fileheader.num_headers != headers) {
    print_message(MSGL_VERBOSE,
                  "rmff_fix_header: setting num_headers from %i to %i\n",
                  static_cast<int>(header->fileheader.num_headers),
                  static_cast<int>(headers));
    header->fileheader.num_headers = headers;
  }
  if (header->has_prop) {
    rmff_prop& prop = header->prop;
    // DATA follows everything summed so far, so its own size is left out. A file header of 18,
    // PROP of 50, CONT of 21 and one MDPR of 56 put it at 145.
    const uint32_t offset = sizes + header->fileheader.size;
    if (prop.data_offset != offset) {
      print_message(MSGL_VERBOSE,
                    "rmff_fix_header: setting prop.data_offset from %i to "
                    "%i\n",
                    static_cast<int>(prop.data_offset),
                    static_cast<int>(offset));
      prop.data_offset = offset;
    }
    if (prop.num_packets == 0 && prop.avg_packet_size > 0) {
      // Seconds times bytes per second, divided by the packet size: 10000 ms at 80000 bit/s in
      // 500-byte packets gives 10 * 10000 / 500 = 200. The product is 64-bit because it can exceed
      // 32 bits before the division.
      const uint64_t packets = static_cast<uint64_t>(prop.duration / 1000) *
                               (prop.avg_bit_rate / 8) / prop.avg_packet_size;
      prop.num_packets = static_cast<uint32_t>(packets);
      print_message(MSGL_VERBOSE,
                    "rmff_fix_header: assuming prop.num_packets=%i\n",
                    static_cast<int>(prop.num_packets));
    }
    if (header->data.num_packets == 0 && prop.num_packets) {
      header->data.num_packets = prop.num_packets;
      print_message(MSGL_VERBOSE,
                    "rmff_fix_header: assuming data.num_packets=%i\n",
                    static_cast<int>(prop.num_packets));
    }
    // Replaces any earlier size whenever PROP exists. A packet count that DATA already had is kept
    // above, so it may differ from PROP's.
    header->data.size = prop.avg_packet_size * header->data.num_packets;
    print_message(MSGL_VERBOSE, "rmff_fix_header: assuming data.size=%i\n",
                  static_cast<int>(header->data.size));
  }
}

// Writes stored sizes and counts as they stand, so rmff_fix_header has to run first. The file
// header and DATA are written whatever their flags say. A null header leaves the output empty.
void rmff_dump_header(const rmff_header* header,
                      std::vector<unsigned char>* out) {
  out->clear();
  if (!header)
    return;
  PutId(out, ".RMF");
  Put32(out, kRmffFileHeaderSize);
  Put16(out, header->fileheader.object_version);
  Put32(out, header->fileheader.file_version);
  Put32(out, header->fileheader.num_headers);
  if (header->has_prop) {
    const rmff_prop& prop = header->prop;
    PutId(out, "PROP");
    Put32(out, prop.size);
    Put16(out, 0);
    for (uint32_t value :
         {prop.max_bit_rate, prop.avg_bit_rate, prop.max_packet_size,
          prop.avg_packet_size, prop.num_packets, prop.duration, prop.preroll,
          prop.index_offset, prop.data_offset}) {
      Put32(out, value);
    }
    Put16(out, prop.num_streams);
    Put16(out, prop.flags);
  }
  if (header->has_cont) {
    const rmff_cont& cont = header->cont;
    PutId(out, "CONT");
    Put32(out, cont.size);
    Put16(out, 0);
    PutShortText(out, cont.title);
    PutShortText(out, cont.author);
    PutShortText(out, cont.copyright);
    PutShortText(out, cont.comment);
  }
  for (const rmff_mdpr& mdpr : header->streams) {
    PutId(out, "MDPR");
    Put32(out, mdpr.size);
    Put16(out, 0);
    Put16(out, mdpr.stream_number);
    for (uint32_t value :
         {mdpr.max_bit_rate, mdpr.avg_bit_rate, mdpr.max_packet_size,
          mdpr.avg_packet_size, mdpr.start_time, mdpr.preroll, mdpr.duration}) {
      Put32(out, value);
    }
    PutTinyText(out, mdpr.stream_name);
    PutTinyText(out, mdpr.mime_type);
    Put32(out, static_cast<uint32_t>(mdpr.type_specific.size()));
    out->insert(out->end(), mdpr.type_specific.begin(),
                mdpr.type_specific.end());
  }
  PutId(out, "DATA");
  Put32(out, header->data.size);
  Put16(out, 0);
  Put32(out, header->data.num_packets);
  Put32(out, header->data.next_data_header);
}

// The caller provides 12 writable bytes. The length should count this header too, because
// rm_resume_info steps from packet to packet by it.
void rmff_packet_header(unsigned char* out,
                        uint16_t length,
                        uint16_t stream_number,
                        uint32_t timestamp,
                        unsigned char flags) {
  const unsigned char bytes[kRmffPacketHeaderSize] = {
      0,
      0,
      static_cast<unsigned char>(length >> 8),
      static_cast<unsigned char>(length & 0xFF),
      static_cast<unsigned char>(stream_number >> 8),
      static_cast<unsigned char>(stream_number & 0xFF),
      static_cast<unsigned char>(timestamp >> 24),
      static_cast<unsigned char>((timestamp >> 16) & 0xFF),
      static_cast<unsigned char>((timestamp >> 8) & 0xFF),
      static_cast<unsigned char>(timestamp & 0xFF),
      0,
      flags};
  for (int i = 0; i < kRmffPacketHeaderSize; ++i)
    out[i] = bytes[i];
}

void rm_resume_info(const char* path, uint32_t* timestamp, int64_t* offset) {
  *timestamp = 0;
  *offset = 0;
  FILE* file = fopen(path, "rb");
  if (!file) {
    print_message(MSGL_ERROR, "resume \"%s\" : cannot open file for resume\n",
                  path);
    return;
  }
  // Closes the file but cannot leave the outer function, so each use is followed by a return. Both
  // outputs are still 0 then.
  auto fail = [&](const char* format) {
    print_message(MSGL_ERROR, format, path);
    fclose(file);
  };
  unsigned char head[kResumeHeadSize];
  const size_t got = fread(head, 1, sizeof(head), file);
  if (got < sizeof(head)) {
    fail(ferror(file) ? "resume \"%s\": cannot read file \n"
                      : "resume \"%s\": too small for resume\n");
    return;
  }
  if (memcmp(head, ".RMF", 4) != 0) {
    fail("resume \"%s\": not an real file\n");
    return;
  }
  fseeko(file, 0, SEEK_END);
  const int64_t size = ftello(file);
  uint32_t largest = 0;
  int64_t largest_at = 0;
  // Skips the DATA chunk header to reach the first packet. Widening before the addition keeps an
  // offset near 4 GiB from wrapping.
  int64_t at = static_cast<int64_t>(Be32(head + kPropDataOffsetAt)) +
               kRmffDataHeaderSize;
  for (;;) {
    unsigned char packet[16];
    if (fseeko(file, at, SEEK_SET) != 0 ||
        fread(packet, 1, sizeof(packet), file) != sizeof(packet)) {
      fail("resume \"%s\": pheader read error");
      return;
    }
    // Version, length, stream, timestamp, reserved, flags.
    const uint16_t length = Be16(packet + 2);
    const uint32_t time = Be32(packet + 6);
    // Packet offsets are at least 18, so a largest_at of 0 means none was taken yet; this lets a
    // first packet with timestamp 0 count. On equal timestamps the earlier packet stays.
    if (time > largest || largest_at == 0) {
      largest = time;
      largest_at = at;
    }
    // A packet shorter than its own header would never move the walk on.
    if (length < kRmffPacketHeaderSize || at + length + 16 > size)
      break;
    at += length;
  }
  fclose(file);
  *timestamp = largest;
  *offset = largest_at;
}
