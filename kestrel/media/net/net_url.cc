#include "kestrel/media/net/net_url.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <new>

#include "kestrel/media/net/net_text.h"

namespace {

// A separately allocated copy of |length| bytes of |text|.
char* CopyPart(const char* text, size_t length) {
  char* copy = static_cast<char*>(net_calloc(length + 1));
  if (copy)
    memcpy(copy, text, length);
  return copy;
}

bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void ExtractFromLine(std::vector<std::string>* list, const std::string& line) {
  size_t search = 0;
  while (true) {
    const size_t marker = line.find("://", search);
    if (marker == std::string::npos)
      return;
    size_t start = marker;
    while (start > 0 && IsAlpha(line[start - 1]))
      --start;
    size_t end = start;
    while (end < line.size() &&
           is_url_char(static_cast<unsigned char>(line[end]))) {
      ++end;
    }
    // The scheme's letters run into "://", so |end| passes the marker.
    const std::string address = line.substr(start, end - start);
    if (!address.empty() && address.back() != '/')
      list->push_back(address);
    search = end > marker ? end : marker + 3;
  }
}

}  // namespace

int32_t protocol_from_scheme(const char* scheme) {
  static const struct {
    const char* scheme;
    int32_t code;
  } kSchemes[] = {
      {"mms", PROTOCOL_MMS},   {"mmst", PROTOCOL_MMST}, {"mmsh", PROTOCOL_MMSH},
      {"http", PROTOCOL_HTTP}, {"rtsp", PROTOCOL_RTSP}, {"ftp", PROTOCOL_FTP},
  };
  if (!scheme)
    return PROTOCOL_UNSUPPORTED;
  for (const auto& entry : kSchemes) {
    if (strcasecmp(scheme, entry.scheme) == 0)
      return entry.code;
  }
  return PROTOCOL_UNSUPPORTED;
}

parsed_url* parse_url(const char* text) {
  if (!text)
    return nullptr;
  const char* marker = strstr(text, "://");
  if (!marker)
    return nullptr;
  parsed_url* url = new (std::nothrow) parsed_url();
  if (!url)
    return nullptr;
  url->url = net_strdup(text);
  url->scheme = CopyPart(text, static_cast<size_t>(marker - text));
  const char* rest = marker + 3;
  url->rest = net_strdup(rest);
  const char* slash = strchr(rest, '/');
  const size_t host_part_length =
      slash ? static_cast<size_t>(slash - rest) : strlen(rest);
  if (slash) {
    url->path = static_cast<char*>(net_calloc(strlen(slash) + 1));
    if (url->path)
      memcpy(url->path, slash, strlen(slash));
  }
  const std::string host_part(rest, host_part_length);
  std::string host_and_port = host_part;
  const size_t at = host_part.find('@');
  if (at != std::string::npos) {
    const std::string user_info = host_part.substr(0, at);
    host_and_port = host_part.substr(at + 1);
    const size_t colon = user_info.find(':');
    if (colon != std::string::npos) {
      url->user = net_strdup(user_info.substr(0, colon).c_str());
      url->password = net_strdup(user_info.substr(colon + 1).c_str());
    } else {
      url->user = net_strdup(user_info.c_str());
    }
  }
  const size_t colon = host_and_port.find(':');
  if (colon != std::string::npos) {
    url->host = net_strdup(host_and_port.substr(0, colon).c_str());
    url->port = atoi(host_and_port.c_str() + colon + 1);
  } else {
    url->host = net_strdup(host_and_port.c_str());
  }
  url->protocol = protocol_from_scheme(url->scheme);
  return url;
}

void copy_url(const parsed_url* from, parsed_url* to) {
  if (!from || !to)
    return;
  net_set_text(&to->url, from->url);
  net_set_text(&to->scheme, from->scheme);
  net_set_text(&to->host, from->host);
  net_set_text(&to->rest, from->rest);
  net_set_text(&to->path, from->path);
  net_set_text(&to->user, from->user);
  net_set_text(&to->password, from->password);
}

void free_url(parsed_url* url) {
  if (!url)
    return;
  free(url->url);
  free(url->scheme);
  free(url->host);
  free(url->rest);
  free(url->path);
  free(url->user);
  free(url->password);
  delete url;
}

bool is_metafile(const char* text) {
  if (!text)
    return false;
  static const char* const kExtensions[] = {"asx", "wvx", "wax",
                                            "ram", "rpm", "smi"};
  if (const char* dot = strrchr(text, '.')) {
    for (const char* extension : kExtensions) {
      if (strncasecmp(dot + 1, extension, 3) == 0)
        return true;
    }
  }
  if (const char* slash = strrchr(text, '/')) {
    if (strncasecmp(slash + 1, "meta", 4) == 0)
      return true;
  }
  return false;
}

int32_t extract_urls(std::vector<std::string>* list, const char* text) {
  if (!list)
    return 0;
  if (!text)
    return static_cast<int32_t>(list->size());
  std::string line;
  for (const char* cursor = text;; ++cursor) {
    if (*cursor == '\r' || *cursor == '\0') {
      if (!line.empty())
        ExtractFromLine(list, line);
      line.clear();
      if (*cursor == '\0')
        break;
      if (cursor[1] == '\n')
        ++cursor;
      continue;
    }
    line.push_back(*cursor);
  }
  return static_cast<int32_t>(list->size());
}
