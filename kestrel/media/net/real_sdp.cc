#include "kestrel/media/net/real_sdp.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_text.h"

namespace {

// The value after |name| when |line| begins with it (case-insensitive),
// without surrounding double quotes.
bool Attribute(const std::string& line, const char* name, std::string* value) {
  const size_t length = strlen(name);
  if (line.size() < length || strncasecmp(line.c_str(), name, length) != 0)
    return false;
  *value = line.substr(length);
  if (value->size() >= 2 && value->front() == '"' && value->back() == '"')
    *value = value->substr(1, value->size() - 2);
  return true;
}

std::vector<unsigned char> Decoded(const std::string& text) {
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  const int n = base64_decode(text.c_str(), bytes.data(), bytes.size());
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

std::string DecodedText(const std::string& text) {
  const std::vector<unsigned char> bytes = Decoded(text);
  return std::string(bytes.begin(), bytes.end());
}

uint32_t Unsigned(const std::string& text) {
  return static_cast<uint32_t>(strtoul(text.c_str(), nullptr, 10));
}

}  // namespace

bool real_parse_sdp(const std::string& text, real_sdp* sdp) {
  real_sdp_stream* stream = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::string value;
    if (line.compare(0, 2, "m=") == 0) {
      sdp->streams.emplace_back();
      stream = &sdp->streams.back();
      stream->media = line.substr(2);
      continue;
    }
    if (!stream) {
      if (Attribute(line, "a=Title:buffer;", &value))
        sdp->title = DecodedText(value);
      else if (Attribute(line, "a=Author:buffer;", &value))
        sdp->author = DecodedText(value);
      else if (Attribute(line, "a=Copyright:buffer;", &value))
        sdp->copyright = DecodedText(value);
      else if (Attribute(line, "a=Abstract:buffer;", &value))
        sdp->abstract = DecodedText(value);
      else if (Attribute(line, "a=StreamCount:integer;", &value))
        sdp->stream_count = atoi(value.c_str());
      else if (Attribute(line, "a=Flags:integer;", &value))
        sdp->flags = atoi(value.c_str());
      else if (Attribute(line, "a=control:streamid=", &value)) {
        print_message(MSGL_ERROR, "no 'm=' line\n");
        return false;
      }
      continue;
    }
    if (Attribute(line, "a=control:streamid=", &value)) {
      stream->stream_number = atoi(value.c_str());
    } else if (Attribute(line, "a=MaxBitRate:integer;", &value)) {
      stream->max_bit_rate = Unsigned(value);
      stream->avg_bit_rate = stream->max_bit_rate;
    } else if (Attribute(line, "a=MaxPacketSize:integer;", &value)) {
      stream->max_packet_size = Unsigned(value);
      stream->avg_packet_size = stream->max_packet_size;
    } else if (Attribute(line, "a=StartTime:integer;", &value)) {
      stream->start_time = Unsigned(value);
    } else if (Attribute(line, "a=Preroll:integer;", &value)) {
      stream->preroll = Unsigned(value);
    } else if (Attribute(line, "a=length:npt=", &value)) {
      const double seconds = strtod(value.c_str(), nullptr);
      stream->duration = seconds > 0 && seconds < 4e6
                             ? static_cast<uint32_t>(seconds * 1000 + 0.5)
                             : 0;
    } else if (Attribute(line, "a=StreamName:string;", &value)) {
      stream->stream_name = value;
    } else if (Attribute(line, "a=mimetype:string;", &value)) {
      stream->mime_type = value;
    } else if (Attribute(line, "a=OpaqueData:buffer;", &value)) {
      stream->type_specific = Decoded(value);
    } else if (Attribute(line, "a=ASMRuleBook:string;", &value)) {
      stream->asm_rule_book = value;
    }
  }
  return true;
}
