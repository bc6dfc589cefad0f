// The last five search keywords of each user (TUID 0 while nobody is
// logged in), newest first when shown, without repeats, mirrored in the
// table "SearchHistoryItem". No thread and no lock: used from the UI thread
// only; writes are queued to the database and never waited for.

#ifndef CORE_SEARCH_SEARCH_HISTORY_MANAGER_H_
#define CORE_SEARCH_SEARCH_HISTORY_MANAGER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/threading/thread_checker.h"
#include "common/singleton_adapter.h"
#include "core/search/dao_search_history_item.h"

class DatabaseManager;

class SearchHistoryManager : public SingletonAdapter<SearchHistoryManager> {
 public:
  static const size_t kMaxKeywords = 5;

  explicit SearchHistoryManager(DatabaseManager* database);
  ~SearchHistoryManager() override;

  // Replaces what is held by the table's rows; blocks until they are read.
  void Load();

  // True when the user has a history (even an empty one); appends its
  // keywords newest first.
  bool GetKeywords(int32_t tuid, std::vector<std::wstring>* keywords);
  void AddKeyword(int32_t tuid, const std::wstring& keyword);
  int GetKeywordCount(int32_t tuid);
  void DeleteUserHistory(int32_t tuid);
  bool DeleteKeyword(const std::wstring& keyword, int32_t tuid);

 private:
  friend struct DefaultSingletonTraits<SearchHistoryManager>;
  typedef std::shared_ptr<SearchHistoryItem> ItemPtr;

  SearchHistoryManager();

  ItemPtr Find(int32_t tuid);
  void Remove(const ItemPtr& item);

  std::vector<ItemPtr> items_;
  std::shared_ptr<DAOSearchHistoryItem> dao_;
  base::ThreadChecker thread_checker_;
};

#endif  // CORE_SEARCH_SEARCH_HISTORY_MANAGER_H_
