/*
 * Keeps the list of observers and passes each change notice on to them. The Notify methods wrap
 * their arguments in a small function, and the Notify template calls it for one observer after
 * another. The observers are held as plain pointers and are not owned.
 */
#include "ui_framework/widgets/list/table_model.h"

#include <algorithm>

namespace velk_ui {

TableModel::TableModel() = default;

TableModel::~TableModel() = default;

void TableModel::AddObserver(TableModelObserver* observer) {
  if (observer && !HasObserver(observer))
    observers_.push_back(observer);
}

// An observer that is not registered, or a null one, is ignored.
void TableModel::RemoveObserver(TableModelObserver* observer) {
  auto found = std::find(observers_.begin(), observers_.end(), observer);
  if (found != observers_.end())
    observers_.erase(found);
}

bool TableModel::HasObserver(const TableModelObserver* observer) const {
  return std::find(observers_.begin(), observers_.end(), observer) !=
         observers_.end();
}

template <typename Notice>
void TableModel::Notify(const Notice& notice) {
  // A list may leave (or another join) while one hears.
  const std::vector<TableModelObserver*> observers = observers_;
  // The loop runs over the copy, so changes to observers_ cannot upset it. If A removes B while
  // hearing, B is still in the copy but fails the HasObserver check; one that joins meanwhile
  // first hears the next notice.
  for (TableModelObserver* observer : observers) {
    if (HasObserver(observer))
      notice(observer);
  }
}

void TableModel::NotifyModelChanged() {
  Notify([](TableModelObserver* observer) { observer->OnModelChanged(); });
}

void TableModel::NotifyItemsChanged(int start, int count) {
  Notify([start, count](TableModelObserver* observer) {
    observer->OnItemsChanged(start, count);
  });
}

void TableModel::NotifyItemsAdded(int start, int count) {
  Notify([start, count](TableModelObserver* observer) {
    observer->OnItemsAdded(start, count);
  });
}

void TableModel::NotifyItemsRemoved(int start, int count) {
  Notify([start, count](TableModelObserver* observer) {
    observer->OnItemsRemoved(start, count);
  });
}

// With start 2, count 1 and count2 3, the old rows 3 to 5 now stand at 2 to 4, and the old row 2
// stands at 5.
void TableModel::NotifyItemsMoved(int start, int count, int count2) {
  Notify([start, count, count2](TableModelObserver* observer) {
    observer->OnItemsMoved(start, count, count2);
  });
}

}  // namespace velk_ui
