// Menus whose items the caller picks by bits: an item is present when its
// bit is in the shown mask and enabled unless its bit is in the disabled
// mask.

#ifndef APPCONTROL_MENU_MASKED_ITEMS_H_
#define APPCONTROL_MENU_MASKED_ITEMS_H_

#include <stddef.h>

class FixedMenuModel;

struct MaskedItem {
  int bit;
  int command_id;
  const wchar_t* label;
};

void AddMaskedItems(FixedMenuModel* model,
                    const MaskedItem* items,
                    size_t count,
                    int shown_mask,
                    int disabled_mask);

#endif  // APPCONTROL_MENU_MASKED_ITEMS_H_
