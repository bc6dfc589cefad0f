// The application's combo box over a fixed list of strings it owns; the
// settings pages fill its model after construction.

#ifndef APPCONTROL_COMBOBOX_SIMPLE_COMBOBOX_H_
#define APPCONTROL_COMBOBOX_SIMPLE_COMBOBOX_H_

#include <memory>

#include "AppControl/combobox/simple_combobox_model.h"
#include "ui_framework/widgets/combobox/combobox.h"

class SimpleCombobox : public velk_ui::Combobox {
 public:
  SimpleCombobox();
  // Detaches the model (the list empties) before it goes.
  ~SimpleCombobox() override;

  SimpleComboboxModel* simple_model() const { return model_.get(); }

 private:
  std::unique_ptr<SimpleComboboxModel> model_;
};

#endif  // APPCONTROL_COMBOBOX_SIMPLE_COMBOBOX_H_
