// The combo box: an edit part with a drop button and a drop-down list of a
// model's items. The list opens from the button, Up or Down, or a click on a
// read-only box; it runs as a pop-up loop over a filter of the model, so
// OpenDropDown returns after it closed. Typed text may be completed from the
// items. A list closed less than 400 ms ago does not reopen, so the click on
// the button that closed it does not open it again.

#ifndef UI_FRAMEWORK_WIDGETS_COMBOBOX_COMBOBOX_H_
#define UI_FRAMEWORK_WIDGETS_COMBOBOX_COMBOBOX_H_

#include <functional>
#include <memory>
#include <string>

#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/edit/tx_notify_handler.h"
#include "ui_framework/widgets/list/table_model.h"

namespace velk_ui {

class ComboboxEdit;
class DropboxWnd;
class KeyEvent;
class ModelWithFilter;
class MouseEvent;

class Combobox : public Container,
                 public TableModelObserver,
                 public TxNotifyHandler {
 public:
  typedef std::function<void(Combobox*, int row)> RowFunction;
  typedef std::function<void(Combobox*)> TextFunction;

  static constexpr DWORD kReopenDelayMs = 400;

  Combobox();
  ~Combobox() override;

  const char* GetTypeName() const override;
  void SetText(const wchar_t* text) override;
  void SetBounds(const RECT* rect) override;
  void SetEnabled(bool enabled) override;
  void ApplySkin(bool layout, SkinItem* item) override;

  // Not owned; null detaches.
  void SetModel(TableModel* model);
  TableModel* model() const { return model_; }
  void SetSelectedIndex(int index);
  int selected_index() const { return selected_index_; }
  std::wstring GetText();
  void SetReadOnly();
  void SetEmailPlaceholder();
  void ShowDropDown();
  ComboboxEdit* edit() const { return edit_.get(); }
  DropboxWnd* drop_window() const { return drop_window_.get(); }

  void set_selection_function(RowFunction function) {
    selected_ = std::move(function);
  }
  void set_text_function(TextFunction function) {
    text_changed_ = std::move(function);
  }
  void set_row_close_function(RowFunction function) {
    row_close_ = std::move(function);
  }
  void set_max_list_size(const SIZE& size) {
    max_list_size_ = std::make_unique<SIZE>(size);
  }
  void set_auto_complete(bool on) { auto_complete_ = on; }
  void set_close_buttons(bool on) { close_buttons_ = on; }

  // The model's notices: the drop button is enabled while it has items.
  void OnModelChanged() override;
  void OnItemsChanged(int start, int count) override;
  void OnItemsAdded(int start, int count) override;
  void OnItemsRemoved(int start, int count) override;

  // Completion from the items.
  void OnTextChanged(EditBox* box) override;

 private:
  void OnButtonClick();
  bool OnEditKey(const KeyEvent& event);
  bool OnEditMouse(const MouseEvent& event);
  void OnEditFocus(bool gained);
  void UpdateButton();

  std::unique_ptr<ComboboxEdit> edit_;
  TableModel* model_ = nullptr;
  TableModel* model_while_open_ = nullptr;
  std::unique_ptr<ModelWithFilter> filter_;
  std::unique_ptr<DropboxWnd> drop_window_;
  RowFunction selected_;
  TextFunction text_changed_;
  RowFunction row_close_;
  const Bitmap* drop_background_ = nullptr;
  std::unique_ptr<RECT> drop_center_;
  std::unique_ptr<SIZE> max_list_size_;
  int selected_index_ = -1;
  DWORD last_close_time_ = static_cast<DWORD>(-1);
  bool closed_once_ = false;
  std::wstring previous_text_;
  bool auto_complete_ = false;
  bool close_buttons_ = false;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_COMBOBOX_COMBOBOX_H_
