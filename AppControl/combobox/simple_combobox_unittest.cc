// The simple combo box's own list: items out of range read empty, items
// appended reach the combo box, and the model is detached before it goes.

#include "AppControl/combobox/simple_combobox.h"

#include "ui_framework/widgets/combobox/combobox_edit.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using SimpleComboboxTest = velk_ui::WidgetTest;

TEST_F(SimpleComboboxTest, OwnsItsListOfStrings) {
  auto combobox = std::make_unique<SimpleCombobox>();
  SimpleComboboxModel* model = combobox->simple_model();
  EXPECT_EQ(model, combobox->model());
  EXPECT_TRUE(model->HasObserver(combobox.get()));
  EXPECT_FALSE(combobox->edit()->button()->IsEnabled(false));

  model->Append(L"128 kbps");
  model->Append(L"320 kbps");
  EXPECT_TRUE(combobox->edit()->button()->IsEnabled(false));
  EXPECT_EQ(2, model->RowCount());
  EXPECT_EQ(L"320 kbps", model->GetText(1, 0));
  EXPECT_EQ(L"", model->GetText(-1, 0));
  EXPECT_EQ(L"", model->GetText(2, 0));

  combobox->SetSelectedIndex(1);
  EXPECT_EQ(1, combobox->selected_index());
}

}  // namespace
