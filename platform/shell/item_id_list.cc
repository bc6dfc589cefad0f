/*
 * Turns a chosen item into one block of bytes and back: a size that counts itself, a kind byte,
 * the text without a null, and an empty item. For the path "/a" the size is 5 and the block 7
 * bytes.
 */
#include "platform/shell/item_id_list.h"

#include <string.h>

#include "platform/com.h"

namespace platform {
namespace shell {

namespace {

constexpr BYTE kPathItem = 'P';
constexpr BYTE kUriItem = 'U';
constexpr size_t kSizeField = sizeof(USHORT);

}  // namespace

PIDLIST_ABSOLUTE MakeItemIdList(const ChosenItem& item) {
  size_t item_size = kSizeField + 1 + item.text.size();
  // The size must fit a USHORT, which leaves at most 65532 bytes of text.
  if (item_size > 0xFFFF)
    return nullptr;
  auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(item_size + kSizeField));
  if (!bytes)
    return nullptr;
  USHORT cb = static_cast<USHORT>(item_size);
  memcpy(bytes, &cb, kSizeField);
  bytes[kSizeField] = item.has_path ? kPathItem : kUriItem;
  memcpy(bytes + kSizeField + 1, item.text.data(), item.text.size());
  memset(bytes + item_size, 0, kSizeField);  // The empty item ends the list.
  return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

bool ReadItemIdList(PCIDLIST_ABSOLUTE list, ChosenItem* item) {
  if (!list)
    return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(list);
  USHORT cb;
  memcpy(&cb, bytes, kSizeField);
  // Fewer than 3 bytes cannot hold a kind; this also catches an empty list, whose size is 0.
  if (cb < kSizeField + 1)
    return false;
  BYTE kind = bytes[kSizeField];
  if (kind != kPathItem && kind != kUriItem)
    return false;
  item->has_path = kind == kPathItem;
  item->text.assign(reinterpret_cast<const char*>(bytes + kSizeField + 1),
                    cb - kSizeField - 1);
  return true;
}

}  // namespace shell
}  // namespace platform
