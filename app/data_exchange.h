// What instances of the program exchange: the small shared block in which
// the first instance publishes its listener window, and the listener window
// itself. The block's layout (8 bytes):
//
//   offset 0, 4 bytes: zero, never written
//   offset 4, 4 bytes: the listener window's handle, little-endian; 0 until
//                      the first instance listens
//
// A forwarded "open" carries its path as UTF-16LE code units without a
// terminating zero.

#ifndef APP_DATA_EXCHANGE_H_
#define APP_DATA_EXCHANGE_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace DataExchange {

extern const wchar_t kSharedBlockName[];  // "Local\QirvoDataExchange"
constexpr size_t kSharedBlockSize = 8;
constexpr size_t kListenerWindowOffset = 4;

// The listener window published in a view of the block (0 for a null
// view).
uint32_t ReadListenerWindow(const void* view);
void WriteListenerWindow(void* view, uint32_t window);

// The path of a forwarded "open": |size| / 2 code units (an odd last byte is
// dropped), decoded by the layer's UTF-16LE reader.
std::wstring DecodeForwardedPath(const void* data, size_t size);
// The bytes sent for |path|.
std::string EncodeForwardedPath(const std::wstring& path);

}  // namespace DataExchange

#endif  // APP_DATA_EXCHANGE_H_
