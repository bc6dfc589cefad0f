// The on-disk form of a hive and its atomic replacement.
//
// The file is UTF-8 text, one record per line:
//   QIRVO-REGISTRY 1
//   K <last write, FILETIME as decimal> <key path below the hive>
//   V <type> <data as hex, "-" when empty> <value name>
//   E <number of K lines> <number of V lines>
// V lines belong to the K line above them; paths and names are UTF-8 with
// every byte below 0x21, 0x7F and '%' written as "%XX". The closing E line
// tells a complete file from a cut one.

#ifndef PLATFORM_REGISTRY_HIVE_FILE_H_
#define PLATFORM_REGISTRY_HIVE_FILE_H_

#include <string>

#include "platform/registry/key_node.h"
#include "platform/types.h"

namespace platform {
namespace registry {

PLATFORM_EXPORT_FOR_TESTING std::string SerializeHive(const KeyNode& root);
// False for anything but a complete, well-formed file; |root| must be empty.
PLATFORM_EXPORT_FOR_TESTING bool ParseHive(const std::string& text,
                                           KeyNode* root);

// Replaces |path| with |contents|: a temporary file beside it, fsync, rename,
// fsync of the folder. The temporary file is removed on failure.
bool WriteFileAtomically(const std::string& path, const std::string& contents);

}  // namespace registry
}  // namespace platform

#endif  // PLATFORM_REGISTRY_HIVE_FILE_H_
