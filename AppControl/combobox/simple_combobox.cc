/*
 * Gives the base combo box a model that this class owns, and detaches it before freeing it so that
 * the base keeps no dangling pointer.
 */
#include "AppControl/combobox/simple_combobox.h"

SimpleCombobox::SimpleCombobox()
    : model_(std::make_unique<SimpleComboboxModel>()) {
  SetModel(model_.get());
}

SimpleCombobox::~SimpleCombobox() {
  if (model())
    SetModel(nullptr);
  model_.reset();
}
