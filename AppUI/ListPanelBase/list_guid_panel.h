// The hint shown in place of a list while it is empty: one centred, dim
// label the owner sets. It takes neither the focus nor the mouse.

#ifndef APPUI_LISTPANELBASE_LIST_GUID_PANEL_H_
#define APPUI_LISTPANELBASE_LIST_GUID_PANEL_H_

#include <memory>
#include <string>

#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/label/label.h"

class ListGuidPanel : public velk_ui::Container {
 public:
  static const int kTextSize = 16;

  ListGuidPanel();
  ~ListGuidPanel() override;

  VELK_OWN_SET_TEXT_BEGIN
  // Repaints only on a change.
  void SetText(const std::wstring& text);
  VELK_OWN_SET_TEXT_END
  velk_ui::Label* label() const { return label_; }

 private:
  velk_ui::Label* label_ = nullptr;
};

#endif  // APPUI_LISTPANELBASE_LIST_GUID_PANEL_H_
