/*
 * Makes edit and combo boxes from a tag, and later copies the attribute strings of a skin element
 * onto them. Both entry points test the same tags, and the apply step casts the control statically
 * by the element's tag, so it must be given a control made for that same tag. Attributes are read
 * as text, and an absent one reads as empty, which leaves flags off and skips the numeric
 * settings.
 */
#include "AppControl/preview/edit_preview_looks.h"

#include <stdlib.h>

#include "AppControl/combobox/simple_combobox.h"
#include "ui_framework/core/skin/skin_attribute_set.h"
#include "ui_framework/widgets/combobox/combobox.h"
#include "ui_framework/widgets/combobox/combobox_edit.h"
#include "ui_framework/widgets/edit/edit_box.h"

namespace {

std::wstring EditText(velk_ui::SkinAttributeSet* element, const char* name) {
  const wchar_t* text = element->GetString(name);
  return text ? text : L"";
}

bool Flag(velk_ui::SkinAttributeSet* element, const char* name) {
  return EditText(element, name) == L"1";
}

void ApplyEditBox(velk_ui::EditBox* box, velk_ui::SkinAttributeSet* element) {
  const std::wstring state = EditText(element, "State");
  box->set_password(Flag(element, "Password"));
  box->set_multi_line(Flag(element, "MultiLine"));
  if (Flag(element, "ReadOnly")) {
    box->set_read_only(true);
    box->set_no_selection(true);
  }
  // Text that does not start with a decimal number converts to 0, and that 0 is still passed on as
  // the limit.
  const std::wstring max_length = EditText(element, "MaxLength");
  if (!max_length.empty())
    box->set_max_length(
        static_cast<int>(wcstol(max_length.c_str(), nullptr, 10)));
  box->set_placeholder(EditText(element, "Placeholder"));
  box->SetEnabled(state != L"disabled");
  box->ApplyTextProperties();
  box->SetText(EditText(element, "Text").c_str());
  if (state == L"hover")
    box->OnMouseEnter(0, 0);
  if (state == L"focused")
    box->SetFocus(true);
  // The selection comes after SetText, so that it covers the text just set.
  if (EditText(element, "Select") == L"all")
    box->SelectAll();
}

void ApplyCombobox(velk_ui::Combobox* combobox,
                   velk_ui::SkinAttributeSet* element) {
  // Any other combo box class gives null here, and the loop below is then skipped.
  auto* simple = dynamic_cast<SimpleCombobox*>(combobox);
  std::wstring items = EditText(element, "Items");
  while (simple && !items.empty()) {
    // For "a|b" the first pass appends "a" and keeps "b"; the second finds no bar, so substr takes
    // the whole rest and the loop ends. "a||b" appends an empty item in the middle, but "a|"
    // appends only "a".
    const size_t bar = items.find(L'|');
    simple->simple_model()->Append(items.substr(0, bar));
    items = bar == std::wstring::npos ? L"" : items.substr(bar + 1);
  }
  if (Flag(element, "ReadOnly"))
    combobox->SetReadOnly();
  if (Flag(element, "Email"))
    combobox->SetEmailPlaceholder();
  combobox->SetEnabled(EditText(element, "State") != L"disabled");
  combobox->edit()->ApplyTextProperties();
  // The index is applied once the loop above has filled the list it points into.
  const std::wstring selected = EditText(element, "Selected");
  if (!selected.empty())
    combobox->SetSelectedIndex(
        static_cast<int>(wcstol(selected.c_str(), nullptr, 10)));
}

}  // namespace

std::unique_ptr<velk_ui::Control> MakeEditPreviewControl(
    const std::string& tag) {
  if (tag == "EditBox")
    return std::make_unique<velk_ui::EditBox>(nullptr);
  // The preview's combo boxes own their items.
  if (tag == "Combobox" || tag == "SimpleCombobox")
    return std::make_unique<SimpleCombobox>();
  return nullptr;
}

bool ApplyEditPreviewLook(velk_ui::Control* control,
                          velk_ui::SkinAttributeSet* element) {
  const std::string tag = element->tag_name();
  if (tag == "EditBox") {
    ApplyEditBox(static_cast<velk_ui::EditBox*>(control), element);
    return true;
  }
  if (tag == "Combobox" || tag == "SimpleCombobox") {
    ApplyCombobox(static_cast<velk_ui::Combobox*>(control), element);
    return true;
  }
  return false;
}
