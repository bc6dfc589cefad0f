// Completions of what the listener types into the search box, from the
// music library's service. Requests go out from the caller's thread (the
// UI thread); each answer with code 1 reaches the observers on the main
// loop with the serial and text of its request, so the box can tell its
// latest answer. Other answers are dropped.
//
//   MusicLibSearchManager::GetInstance()->SendInputAssociate(++serial, text);

#ifndef CORE_MUSICLIB_MUSIC_LIB_SEARCH_MANAGER_H_
#define CORE_MUSICLIB_MUSIC_LIB_SEARCH_MANAGER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/observer_list.h"
#include "common/singleton_adapter.h"
#include "core/musiclib/search_input_associate.h"

class SearchInputAssociateObserver {
 public:
  virtual void OnInputAssociateValues(
      int32_t serial,
      const std::wstring& text,
      const std::vector<InputAssociateValue>& values) = 0;

 protected:
  ~SearchInputAssociateObserver() {}
};

class MusicLibSearchManager : public SingletonAdapter<MusicLibSearchManager> {
 public:
  MusicLibSearchManager();
  ~MusicLibSearchManager() override;

  void SendInputAssociate(int32_t serial, const std::wstring& text);

  // On the main loop.
  void AddObserver(SearchInputAssociateObserver* observer);
  void RemoveObserver(SearchInputAssociateObserver* observer);

 private:
  typedef ObserverList<SearchInputAssociateObserver> Observers;

  // Posts to the main loop; a notification that outlives the manager does
  // nothing.
  static void NotifyInputAssociateValues(
      std::weak_ptr<Observers> observers,
      int32_t serial,
      const std::wstring& text,
      const std::vector<InputAssociateValue>& values);

  std::shared_ptr<Observers> observers_;
  std::shared_ptr<InputAssociateCallback> callback_;
};

#endif  // CORE_MUSICLIB_MUSIC_LIB_SEARCH_MANAGER_H_
