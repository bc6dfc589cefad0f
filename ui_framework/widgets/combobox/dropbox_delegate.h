// What a drop list asks of the window around it: the row chosen so far, the
// window's size as rows come and go, and a row's close button.

#ifndef UI_FRAMEWORK_WIDGETS_COMBOBOX_DROPBOX_DELEGATE_H_
#define UI_FRAMEWORK_WIDGETS_COMBOBOX_DROPBOX_DELEGATE_H_

namespace velk_ui {

class DropboxDelegate {
 public:
  virtual ~DropboxDelegate() = default;
  virtual int GetChosenIndex() = 0;
  virtual void SetChosenIndex(int index) = 0;
  virtual void ResizeBy(bool has_items, int dx, int dy) = 0;
  virtual void OnRowClose(int row) {}
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_COMBOBOX_DROPBOX_DELEGATE_H_
