// How value data crosses between the registry calls and the store: string
// types are kept as UTF-16LE and counted two bytes per WCHAR at the calls;
// every other type is kept as the bytes given.

#ifndef PLATFORM_REGISTRY_VALUE_CODEC_H_
#define PLATFORM_REGISTRY_VALUE_CODEC_H_

#include <string>

#include "platform/types.h"

namespace platform {
namespace registry {

bool IsStringType(DWORD type);
// |cb| counts bytes as the caller gives them (two per WCHAR for strings).
std::string EncodeValueData(DWORD type, const BYTE* data, DWORD cb);
// The caller-side size of stored data.
DWORD CallerDataSize(DWORD type, const std::string& stored);
// Writes the caller-side form of stored data into |out|, which holds
// CallerDataSize bytes' worth (WCHAR elements for strings).
void CopyValueDataOut(DWORD type, const std::string& stored, BYTE* out);

}  // namespace registry
}  // namespace platform

#endif  // PLATFORM_REGISTRY_VALUE_CODEC_H_
