/*
 * Keeps each user's recent search keywords in memory and writes every change through to the
 * database. Load fills items_, lookups then use memory alone, and edits change the shared item in
 * place before the DAO stores it. Load has to come before AddKeyword, which would otherwise take a
 * user with a stored row for a new one and insert a second time.
 */
#include "core/search/search_history_manager.h"

#include <algorithm>

#include "core/database/database_manager.h"

SearchHistoryManager::SearchHistoryManager()
    : SearchHistoryManager(DatabaseManager::GetInstance()) {}

SearchHistoryManager::SearchHistoryManager(DatabaseManager* database)
    : dao_(std::make_shared<DAOSearchHistoryItem>()) {
  database->InitTable(dao_);
}

SearchHistoryManager::~SearchHistoryManager() = default;

void SearchHistoryManager::Load() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  std::vector<ItemPtr> loaded;
  // The callback writes to a local by reference, so it must have run by the time LoadAllItems
  // returns.
  dao_->LoadAllItems(DAOSearchHistoryItem::ItemListCallback(
      [&loaded](const DAOSearchHistoryItem::ItemList& items) {
        loaded = items;
      }));
  items_.swap(loaded);
}

SearchHistoryManager::ItemPtr SearchHistoryManager::Find(int32_t tuid) {
  for (const ItemPtr& item : items_) {
    if (item->TUID == tuid)
      return item;
  }
  return nullptr;
}

// |item| must be an entry of items_, as Find returns it: the search compares pointers, and erasing
// end() is undefined.
void SearchHistoryManager::Remove(const ItemPtr& item) {
  dao_->DeleteItem(item->TUID);
  items_.erase(std::find(items_.begin(), items_.end(), item));
}

bool SearchHistoryManager::GetKeywords(int32_t tuid,
                                       std::vector<std::wstring>* keywords) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  ItemPtr item = Find(tuid);
  if (!item)
    return false;
  // Stored oldest first and handed out newest first: a, b, c is appended as c, b, a. Whatever
  // |keywords| already held stays in front.
  keywords->insert(keywords->end(), item->Keywords.rbegin(),
                   item->Keywords.rend());
  return true;
}

void SearchHistoryManager::AddKeyword(int32_t tuid,
                                      const std::wstring& keyword) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (keyword.empty())
    return;
  ItemPtr item = Find(tuid);
  if (!item) {
    item = std::make_shared<SearchHistoryItem>();
    item->TUID = tuid;
    item->Keywords.push_back(keyword);
    items_.push_back(item);
    dao_->InsertItem(*item);
    return;
  }
  auto& keywords = item->Keywords;
  // A repeated keyword moves to the newest place instead of appearing twice: adding a to a, b
  // gives b, a.
  auto same = std::find(keywords.begin(), keywords.end(), keyword);
  if (same != keywords.end())
    keywords.erase(same);
  keywords.push_back(keyword);
  // One call adds at most one keyword, so dropping the oldest is enough to bring a list that was
  // within the limit back to it.
  if (keywords.size() > kMaxKeywords)
    keywords.erase(keywords.begin());
  dao_->UpdateItem(*item);
}

int SearchHistoryManager::GetKeywordCount(int32_t tuid) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  ItemPtr item = Find(tuid);
  return item ? static_cast<int>(item->Keywords.size()) : 0;
}

void SearchHistoryManager::DeleteUserHistory(int32_t tuid) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (ItemPtr item = Find(tuid))
    Remove(item);
}

bool SearchHistoryManager::DeleteKeyword(const std::wstring& keyword,
                                         int32_t tuid) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  ItemPtr item = Find(tuid);
  if (!item)
    return false;
  auto& keywords = item->Keywords;
  auto found = std::find(keywords.begin(), keywords.end(), keyword);
  if (found == keywords.end())
    return false;
  keywords.erase(found);
  // A user whose last keyword goes loses the whole row, so no empty history stays behind. The
  // local |item| keeps the object alive while Remove erases it from items_.
  if (keywords.empty())
    Remove(item);
  else
    dao_->UpdateItem(*item);
  return true;
}
