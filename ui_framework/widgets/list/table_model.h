// The rows behind a list, a combo box's drop list or a tree view's flat
// rows, owned elsewhere: how many there are, the text of each row's
// columns, and the notices of rows inserted, removed, moved and changed to
// the lists that show them. A list asks for a row's texts when it needs
// them (at paint), so the texts are kept once, by the model. UI thread only.

#ifndef UI_FRAMEWORK_WIDGETS_LIST_TABLE_MODEL_H_
#define UI_FRAMEWORK_WIDGETS_LIST_TABLE_MODEL_H_

#include <string>
#include <vector>

namespace velk_ui {

class TableModelObserver {
 public:
  // Every row may have changed: rebuild.
  virtual void OnModelChanged() = 0;
  // The texts of rows |start| .. |start| + |count| - 1 changed in place.
  virtual void OnItemsChanged(int start, int count) = 0;
  // |count| rows were inserted at |start|.
  virtual void OnItemsAdded(int start, int count) = 0;
  // The |count| rows at |start| were removed.
  virtual void OnItemsRemoved(int start, int count) = 0;
  // The block of |count2| rows that followed the block of |count| rows at
  // |start| now stands in front of it. An observer that keeps no rows of
  // its own may ignore it.
  virtual void OnItemsMoved(int start, int count, int count2) {}

 protected:
  virtual ~TableModelObserver() = default;
};

class TableModel {
 public:
  TableModel();
  TableModel(const TableModel&) = delete;
  TableModel& operator=(const TableModel&) = delete;
  virtual ~TableModel();

  virtual int RowCount() = 0;
  // Empty when |row| is out of range; a one-column model ignores |column|.
  virtual std::wstring GetText(int row, int column) = 0;

  // Registers once: a second call with the same observer does nothing. An
  // observer leaves before it goes. Virtual for models that watch who
  // listens.
  virtual void AddObserver(TableModelObserver* observer);
  virtual void RemoveObserver(TableModelObserver* observer);
  bool HasObserver(const TableModelObserver* observer) const;

 protected:
  // Each tells every observer, in registration order; one that leaves
  // while another hears is not told.
  void NotifyModelChanged();
  void NotifyItemsChanged(int start, int count);
  void NotifyItemsAdded(int start, int count);
  void NotifyItemsRemoved(int start, int count);
  void NotifyItemsMoved(int start, int count, int count2);

 private:
  template <typename Notice>
  void Notify(const Notice& notice);

  std::vector<TableModelObserver*> observers_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_LIST_TABLE_MODEL_H_
