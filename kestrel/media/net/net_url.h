// Addresses of the network stream engine: the parsed form of a URL, the
// protocol code of its scheme, playlist metafiles and the addresses a
// metafile names.

#ifndef KESTREL_MEDIA_NET_NET_URL_H_
#define KESTREL_MEDIA_NET_NET_URL_H_

#include <stdint.h>

#include <string>
#include <vector>

// Protocol codes.
enum {
  PROTOCOL_UNSUPPORTED = 0,
  PROTOCOL_MMST = 1,
  PROTOCOL_MMSH = 2,
  PROTOCOL_HTTP = 3,
  PROTOCOL_RTSP = 4,
  PROTOCOL_FTP = 5,
  PROTOCOL_RTSP_PROBED = 6,
  PROTOCOL_MMS = 7,
};

// Texts are separately allocated and owned; missing parts stay null.
struct parsed_url {
  char* url;
  char* scheme;
  char* host;
  char* rest;
  char* path;
  int32_t port;
  int32_t protocol;
  char* user;
  char* password;
};

int32_t protocol_from_scheme(const char* scheme);
// Null when |text| has no "://".
parsed_url* parse_url(const char* text);
// Frees the texts of |to| and copies every text of |from| (not the port and
// protocol).
void copy_url(const parsed_url* from, parsed_url* to);
void free_url(parsed_url* url);

// A playlist metafile by its extension (asx, wvx, wax, ram, rpm, smi) or a
// last path part beginning with "meta".
bool is_metafile(const char* text);
// Appends each address in |text| in document order; the new list size.
int32_t extract_urls(std::vector<std::string>* list, const char* text);

#endif  // KESTREL_MEDIA_NET_NET_URL_H_
