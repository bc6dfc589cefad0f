// Text helpers of the network stream engine: zero-filled allocation with the
// engine's messages, separately allocated texts, percent coding and Base64.

#ifndef KESTREL_MEDIA_NET_NET_TEXT_H_
#define KESTREL_MEDIA_NET_NET_TEXT_H_

#include <stddef.h>
#include <stdint.h>

// Zero-filled; prints "could not allocate memory" and gives null on failure.
void* net_calloc(size_t size);
// A copy of |text| (null for null) released with free().
char* net_strdup(const char* text);
// Replaces |*target| with a copy of |text|, freeing the old text.
void net_set_text(char** target, const char* text);

// Where |needle| first occurs in the |length| bytes of |haystack|, or null.
const char* net_find_bytes(const char* haystack,
                           int32_t length,
                           const char* needle);
// A terminated copy of [begin, end), or null; free().
char* net_copy_range(const char* begin, const char* end);

// True for the characters an address may hold unescaped.
bool is_url_char(unsigned char c);

// Letters, digits and the address characters stay, "%" included (so an
// encoded path is not encoded twice); other bytes become "%XX". free().
char* url_escape(const char* text);
// "%XX" (either case) becomes its byte; anything else is copied. free().
char* url_unescape(const char* text);

// RFC 4648 with padding into |out| of |capacity| bytes (terminated):
// the length written, or -1 when it would not fit.
int base64_encode(const unsigned char* data,
                  size_t length,
                  char* out,
                  size_t capacity);
// Stops at the first "=" of a group or a byte outside the alphabet: the
// bytes written, or -1 when |capacity| is too small.
int base64_decode(const char* text, unsigned char* out, size_t capacity);

#endif  // KESTREL_MEDIA_NET_NET_TEXT_H_
