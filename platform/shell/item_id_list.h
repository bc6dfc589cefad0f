// The layer's item lists (ITEMIDLIST): one item holding a kind byte and
// UTF-8 text (a path, or the URI of an item without one), then the
// terminating empty item.

#ifndef PLATFORM_SHELL_ITEM_ID_LIST_H_
#define PLATFORM_SHELL_ITEM_ID_LIST_H_

#include <string>

#include "platform/shell.h"
#include "platform/shell/chooser.h"

namespace platform {
namespace shell {

// A new list from CoTaskMemAlloc; null when out of memory or too long.
PIDLIST_ABSOLUTE MakeItemIdList(const ChosenItem& item);
// False for a list that is not one of the layer's.
bool ReadItemIdList(PCIDLIST_ABSOLUTE list, ChosenItem* item);

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_ITEM_ID_LIST_H_
