/*
 * Appends the table's shown items in table order; a hidden item leaves no gap, and its disabled
 * bit has no effect.
 */
#include "AppControl/menu/masked_items.h"

#include "AppControl/menu/fixed_menu_model.h"

void AddMaskedItems(FixedMenuModel* model,
                    const MaskedItem* items,
                    size_t count,
                    int shown_mask,
                    int disabled_mask) {
  for (size_t i = 0; i < count; ++i) {
    if (shown_mask & items[i].bit) {
      model->AddItem(items[i].command_id, items[i].label,
                     (disabled_mask & items[i].bit) == 0);
    }
  }
}
