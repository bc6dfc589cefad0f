// An observer's registrations that end with it: a panel or form holds one
// ScopedObserver per observer face as a member, adds the sources it watches,
// and never writes a Remove call of its own. Destruction (or RemoveAll)
// takes the observer out of every source still registered, in reverse
// order of registration.
//
//   class UserPanel : public LoginEventObserver, public PhotoEventObserver {
//     UserPanel() : logins_(this), photos_(this) {
//       logins_.Add(UserManager::GetInstance(),
//                   &UserManager::AddLoginObserver,
//                   &UserManager::RemoveLoginObserver);
//       photos_.Add(PhotoManager::GetInstance());  // AddObserver
//     }
//     base::ScopedObserver<LoginEventObserver> logins_;
//     base::ScopedObserver<PhotoEventObserver> photos_;
//   };
//
// The sources must outlive the registration (the program's managers do: they
// go at exit, after the windows). Used on the thread of the sources' lists.

#ifndef BASE_SCOPED_OBSERVER_H_
#define BASE_SCOPED_OBSERVER_H_

#include <functional>
#include <vector>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/logging.h"

BASE_VARIANT_BEGIN

namespace base {

template <class Observer>
class ScopedObserver {
 public:
  explicit ScopedObserver(Observer* observer) : observer_(observer) {}
  ~ScopedObserver() { RemoveAll(); }

  // Registers with a source through its AddObserver and RemoveObserver
  // (an ObserverList is such a source).
  template <class Source>
  void Add(Source* source) {
    Add(source, &Source::AddObserver, &Source::RemoveObserver);
  }

  // Registers through named methods (AddLoginObserver and its remover).
  template <class Source, class AddResult, class RemoveResult>
  void Add(Source* source,
           AddResult (Source::*add)(Observer*),
           RemoveResult (Source::*remove)(Observer*)) {
    DCHECK(!IsObserving(source)) << "already observing this source";
    (source->*add)(observer_);
    Observer* observer = observer_;
    registrations_.push_back(
        {source, [source, remove, observer] { (source->*remove)(observer); }});
  }

  // Takes the observer out of one source; nothing when not registered.
  void Remove(const void* source) {
    size_t index = IndexOf(source);
    if (index == registrations_.size())
      return;
    std::function<void()> remove = std::move(registrations_[index].remove);
    registrations_.erase(registrations_.begin() + index);
    remove();
  }

  void RemoveAll() {
    while (!registrations_.empty()) {
      std::function<void()> remove = std::move(registrations_.back().remove);
      registrations_.pop_back();
      remove();
    }
  }

  bool IsObserving(const void* source) const {
    return IndexOf(source) != registrations_.size();
  }
  bool IsObservingAny() const { return !registrations_.empty(); }

 private:
  struct Registration {
    const void* source;
    std::function<void()> remove;
  };

  // The registration's index, or size() when there is none.
  size_t IndexOf(const void* source) const {
    size_t index = 0;
    while (index < registrations_.size() &&
           registrations_[index].source != source)
      ++index;
    return index;
  }

  Observer* const observer_;
  std::vector<Registration> registrations_;

  DISALLOW_COPY_AND_ASSIGN(ScopedObserver);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_SCOPED_OBSERVER_H_
