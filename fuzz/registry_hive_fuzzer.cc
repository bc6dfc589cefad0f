// A hive file as the registry loads it, then saved and loaded again as the
// next change does: what loads must save to a file that loads to the same
// hive.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/registry/hive_file.h"
#include "platform/registry/key_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::registry::KeyNode;
  const std::string text(reinterpret_cast<const char*>(data), size);
  KeyNode root;
  if (!platform::registry::ParseHive(text, &root))
    return 0;
  const std::string saved = platform::registry::SerializeHive(root);
  KeyNode again;
  if (!platform::registry::ParseHive(saved, &again))
    __builtin_trap();
  if (platform::registry::SerializeHive(again) != saved)
    __builtin_trap();
  return 0;
}
