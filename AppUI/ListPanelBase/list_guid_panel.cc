#include "AppUI/ListPanelBase/list_guid_panel.h"

#include "AppUI/ListPanelBase/song_list_colors.h"

ListGuidPanel::ListGuidPanel()
    : label_(std::make_shared<velk_ui::Label>(nullptr)) {
  set_element_name("ListGuidPanel");
  set_no_focus(true);
  label_->set_element_name("Label");
  label_->SetMouseTransparent(true);
  label_->set_horizontal_alignment(1);
  label_->set_vertical_alignment(1);
  label_->set_text_color(kSongListDimColor);
  label_->set_text_size(kTextSize);
  AddHeldChild(label_.get());
}

ListGuidPanel::~ListGuidPanel() {
  RemoveChild(label_.get());
}

void ListGuidPanel::SetText(const std::wstring& text) {
  if (label_->GetText() == text)
    return;
  label_->SetText(text);
  label_->Invalidate(nullptr);
}
