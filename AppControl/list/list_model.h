// A flat list of text rows owned elsewhere, and how the lists that mirror it
// hear what changed. Models are shared (std::shared_ptr); observers are
// plain pointers that must leave before they go.

#ifndef APPCONTROL_LIST_LIST_MODEL_H_
#define APPCONTROL_LIST_LIST_MODEL_H_

#include <string>

class ListModelObserver {
 public:
  // Every row may have changed: rebuild.
  virtual void OnModelChanged() = 0;
  // The texts of rows |first| .. |first| + |count| - 1 changed in place.
  virtual void OnItemsChanged(int first, int count) = 0;
  // |count| rows were inserted at |first|.
  virtual void OnItemsAdded(int first, int count) = 0;
  // A model's own signal; the lists give it no meaning.
  virtual void OnNotify(int value) = 0;
  // |count| rows at |first| were removed.
  virtual void OnItemsRemoved(int first, int count) = 0;
  // The block of |count2| rows that followed the block of |count| rows at
  // |first| now stands in front of it.
  virtual void OnItemsMoved(int first, int count, int count2) = 0;

 protected:
  virtual ~ListModelObserver() = default;
};

class ListModel {
 public:
  virtual int GetCount() = 0;
  // Empty when |row| is out of range.
  virtual std::wstring GetItemText(int row, int column) = 0;
  virtual std::wstring GetItemExtraText(int row, int column) = 0;
  // Registers once: a second call with the same observer does nothing.
  virtual void AddObserver(ListModelObserver* observer) = 0;
  virtual void RemoveObserver(ListModelObserver* observer) = 0;
  virtual ~ListModel() = default;
};

#endif  // APPCONTROL_LIST_LIST_MODEL_H_
