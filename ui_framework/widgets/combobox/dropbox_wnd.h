// The layered pop-up window a combo box's list lives in while it is open.
// The combo box runs its pop-up loop; a row chosen by the mouse ends it with
// WM_CLOSE 1.

#ifndef UI_FRAMEWORK_WIDGETS_COMBOBOX_DROPBOX_WND_H_
#define UI_FRAMEWORK_WIDGETS_COMBOBOX_DROPBOX_WND_H_

#include <functional>

#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/combobox/dropbox_delegate.h"

namespace velk_ui {

class Combobox;
class SimpleDropbox;

class DropboxWnd : public WindowContainer, public DropboxDelegate {
 public:
  typedef std::function<void(DropboxWnd*, bool shown)> ShownFunction;
  typedef std::function<void(Combobox*, int row)> RowCloseFunction;

  // |list| becomes the window's only child (the window deletes it); the
  // window is made layered, owned by |owner|.
  DropboxWnd(SimpleDropbox* list, HWND owner, Combobox* combobox);
  ~DropboxWnd() override;

  const char* GetTypeName() const override;
  void SetBounds(const RECT* rect) override;
  void OnShow() override;
  void OnClose() override;
  // A key message for the list.
  bool ForwardToBox(UINT message, WPARAM wparam, LPARAM lparam);

  int GetChosenIndex() override;
  void SetChosenIndex(int index) override;
  void ResizeBy(bool has_items, int dx, int dy) override;
  void OnRowClose(int row) override;

  SimpleDropbox* list() const { return list_; }
  void set_shown_function(ShownFunction function) {
    shown_ = std::move(function);
  }
  void set_row_close_function(RowCloseFunction function) {
    row_close_ = std::move(function);
  }

 private:
  Combobox* combobox_;
  SimpleDropbox* list_;
  int chosen_index_ = -1;
  ShownFunction shown_;
  RowCloseFunction row_close_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_COMBOBOX_DROPBOX_WND_H_
