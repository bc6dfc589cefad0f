// A list of observer pointers that may change while it is walked (even by
// the observer being called) and that survives its owner being destroyed in
// the middle of a walk. Used on one thread only.
//
//   ObserverList<Observer> observers_;
//   FOR_EACH_OBSERVER(Observer, observers_, OnFoo(this));
//
// An observer removed during a walk is not called afterwards in that walk.
// One added during a walk is called later in the same walk for NOTIFY_ALL,
// not for NOTIFY_EXISTING_ONLY. Removed entries are compacted away when the
// last walk ends.

#ifndef BASE_OBSERVER_LIST_H_
#define BASE_OBSERVER_LIST_H_

#include <algorithm>
#include <limits>
#include <vector>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/logging.h"
#include "base/weak_ptr.h"

BASE_VARIANT_BEGIN

template <class ObserverType>
class ObserverList : public SupportsWeakPtr<ObserverList<ObserverType>> {
 public:
  enum NotificationType {
    NOTIFY_ALL = 0,
    NOTIFY_EXISTING_ONLY = 1,
  };

  // One walk over the list.
  class Iterator {
   public:
    explicit Iterator(ObserverList<ObserverType>& list)
        : list_(list.AsWeakPtr()),
          index_(0),
          max_index_(list.type_ == NOTIFY_ALL
                         ? std::numeric_limits<size_t>::max()
                         : list.observers_.size()) {
      ++list.notify_depth_;
    }

    ~Iterator() {
      if (list_.get() && --list_->notify_depth_ == 0)
        list_->Compact();
    }

    // The next observer, or null at the end (or once the list is gone).
    ObserverType* GetNext() {
      if (!list_.get())
        return nullptr;
      std::vector<ObserverType*>& observers = list_->observers_;
      size_t max_index = std::min(max_index_, observers.size());
      while (index_ < max_index && !observers[index_])
        ++index_;
      return index_ < max_index ? observers[index_++] : nullptr;
    }

   private:
    WeakPtr<ObserverList<ObserverType>> list_;
    size_t index_;
    size_t max_index_;

    DISALLOW_COPY_AND_ASSIGN(Iterator);
  };

  ObserverList() : notify_depth_(0), type_(NOTIFY_ALL) {}
  explicit ObserverList(NotificationType type)
      : notify_depth_(0), type_(type) {}

  // An observer is never in a list twice.
  void AddObserver(ObserverType* obs) {
    if (std::find(observers_.begin(), observers_.end(), obs) !=
        observers_.end()) {
      DCHECK(false) << "Observers can only be added once!";
      return;
    }
    observers_.push_back(obs);
  }

  // Removing an absent observer does nothing.
  void RemoveObserver(ObserverType* obs) {
    typename std::vector<ObserverType*>::iterator it =
        std::find(observers_.begin(), observers_.end(), obs);
    if (it == observers_.end())
      return;
    if (notify_depth_ > 0)
      *it = nullptr;  // A walk holds an index into the vector.
    else
      observers_.erase(it);
  }

  bool HasObserver(ObserverType* observer) const {
    return observer && std::find(observers_.begin(), observers_.end(),
                                 observer) != observers_.end();
  }

  void Clear() {
    if (notify_depth_ > 0) {
      std::fill(observers_.begin(), observers_.end(), nullptr);
    } else {
      observers_.clear();
    }
  }

  size_t size() const { return observers_.size(); }
  bool might_have_observers() const { return !observers_.empty(); }

 private:
  void Compact() {
    observers_.erase(std::remove(observers_.begin(), observers_.end(),
                                 static_cast<ObserverType*>(nullptr)),
                     observers_.end());
  }

  std::vector<ObserverType*> observers_;
  int notify_depth_;
  NotificationType type_;

  DISALLOW_COPY_AND_ASSIGN(ObserverList);
};

// Calls |func| (a method call expression) on every observer of the list.
#define FOR_EACH_OBSERVER(ObserverType, observer_list, func)         \
  do {                                                               \
    if ((observer_list).might_have_observers()) {                    \
      ObserverList<ObserverType>::Iterator it_inside_observer_macro( \
          observer_list);                                            \
      ObserverType* obs;                                             \
      while ((obs = it_inside_observer_macro.GetNext()) != nullptr)  \
        obs->func;                                                   \
    }                                                                \
  } while (0)

BASE_VARIANT_END

#endif  // BASE_OBSERVER_LIST_H_
