// The items behind a combo box's list, owned by the caller, and how the list
// hears of their changes (one observer at a time).

#ifndef UI_FRAMEWORK_WIDGETS_COMBOBOX_LISTBOX_MODEL_H_
#define UI_FRAMEWORK_WIDGETS_COMBOBOX_LISTBOX_MODEL_H_

#include <string>

namespace velk_ui {

class ListboxModelObserver {
 public:
  virtual ~ListboxModelObserver() = default;
  virtual void OnModelChanged() = 0;
  virtual void OnItemsChanged(int start, int count) = 0;
  virtual void OnItemsAdded(int start, int count) = 0;
  virtual void OnItemsRemoved(int start, int count) = 0;
};

class ListboxModel {
 public:
  virtual ~ListboxModel() = default;
  virtual int GetCount() = 0;
  // Empty when |index| is out of range.
  virtual std::wstring GetItemText(int index) = 0;
  // Null detaches the observer.
  virtual void SetObserver(ListboxModelObserver* observer) = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_COMBOBOX_LISTBOX_MODEL_H_
