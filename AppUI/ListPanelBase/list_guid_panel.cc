/*
 * Creates the label once, as a child the container owns, and keeps a plain pointer to it, through
 * which SetText later swaps the text and repaints the label alone.
 */
#include "AppUI/ListPanelBase/list_guid_panel.h"

#include "AppUI/ListPanelBase/song_list_colors.h"

ListGuidPanel::ListGuidPanel() {
  set_element_name("ListGuidPanel");
  set_no_focus(true);
  auto label = std::make_unique<velk_ui::Label>(nullptr);
  label->set_element_name("Label");
  label->SetMouseTransparent(true);
  label->set_horizontal_alignment(1);
  label->set_vertical_alignment(1);
  label->set_text_color(kSongListDimColor);
  label->set_text_size(kTextSize);
  label_ = AddChild(std::move(label));
}

ListGuidPanel::~ListGuidPanel() = default;

void ListGuidPanel::SetText(const std::wstring& text) {
  // Equal text returns before the label is touched.
  if (label_->GetText() == text)
    return;
  label_->SetText(text);
  label_->Invalidate(nullptr);
}
