// Walks a snapshot of shared records:
//   for (it->First(); !it->IsDone(); it->Next()) use(it->CurrentItem());

#ifndef CORE_PLAYLIST_ITERATOR_H_
#define CORE_PLAYLIST_ITERATOR_H_

#include <stddef.h>

#include <memory>
#include <utility>
#include <vector>

template <typename T>
class Iterator {
 public:
  virtual ~Iterator() {}
  virtual void First() = 0;
  virtual bool IsDone() = 0;
  virtual std::shared_ptr<T> CurrentItem() = 0;
  virtual void Next() = 0;
};

// Owns a copy of the pointers, so it stays valid whatever happens to the
// container it was taken from.
template <typename T>
class VectorIterator : public Iterator<T> {
 public:
  explicit VectorIterator(std::vector<std::shared_ptr<T>> items)
      : items_(std::move(items)) {}
  void First() override { cursor_ = 0; }
  bool IsDone() override { return cursor_ >= items_.size(); }
  std::shared_ptr<T> CurrentItem() override {
    return IsDone() ? nullptr : items_[cursor_];
  }
  void Next() override {
    if (!IsDone())
      ++cursor_;
  }

 private:
  std::vector<std::shared_ptr<T>> items_;
  size_t cursor_ = 0;
};

#endif  // CORE_PLAYLIST_ITERATOR_H_
