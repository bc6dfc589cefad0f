// The data-access object of a table whose rows are records of type T. The
// derived class converts between a record and a row; this class queues the
// record's INSERT, UPDATE and DELETE on the database thread and loads the
// table through a query whose rows it hands to a callback.
//
// A DAO lives in a std::shared_ptr (the manager and the row readers keep
// weak pointers to it) and is registered with DatabaseManager::InitTable
// before use.

#ifndef CORE_DATABASE_DAO_BASE_TEMPLATE_ITEM_H_
#define CORE_DATABASE_DAO_BASE_TEMPLATE_ITEM_H_

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/database/command_batch.h"
#include "core/database/dao_base.h"
#include "sql/statement.h"

template <typename T>
class DaoBaseTemplateItem : public DAOBase {
 public:
  typedef std::shared_ptr<T> ItemPtr;
  typedef std::vector<ItemPtr> ItemList;
  typedef std::function<void(const ItemPtr& item)> ItemCallback;
  // Takes the list by value: a caller keeping it moves it out, uncopied.
  typedef std::function<void(ItemList items)> ItemListCallback;

  enum LoadMode {
    // Returns once the callback has seen every row.
    kWaitForRows,
    // Returns at once; the callback runs later on the database thread.
    kDontWait,
  };

  // One pair per column, in column order.
  virtual ValueList ItemToValues(const T& item) = 0;
  // The condition that selects the row of |key|: the first column.
  virtual ValueList ItemToKeyCondition(const SqlValue& key) {
    ValueList condition;
    if (!columns().empty())
      condition.emplace_back(columns().front().first, key);
    return condition;
  }
  // The record of the row the statement stands on (columns in table order);
  // null skips the row.
  virtual ItemPtr RowToItem(sql::Statement* statement) = 0;

  // Writes return at once; the statement runs with the next commit.
  bool InsertItem(const T& item) {
    return PostCommand(BuildInsertSql(ItemToValues(item)));
  }
  // False, and nothing queued, when the record gives no UPDATE (a table
  // without key columns is never updated).
  bool UpdateItem(const T& item) {
    return PostCommand(BuildUpdateSql(ItemToValues(item)));
  }
  // The same writes added to |batch|, which posts them with the others.
  bool InsertItem(const T& item, CommandBatch* batch) {
    return batch->Add(BindInsert(ItemToValues(item)));
  }
  bool UpdateItem(const T& item, CommandBatch* batch) {
    return batch->Add(BindUpdate(ItemToValues(item)));
  }
  bool DeleteItem(const SqlValue& key) {
    ValueList condition = ItemToKeyCondition(key);
    if (condition.empty())
      return false;  // Would delete every row.
    return PostCommand(BuildDeleteSql(condition));
  }

  // Calls |callback| once per record, on the database thread. Waiting, the
  // answer tells whether every row was read; not on the database thread.
  bool LoadAllItems(const ItemCallback& callback,
                    LoadMode mode = kWaitForRows) {
    std::weak_ptr<DAOBase> weak = weak_from_this();
    return RunLoad(
        [weak, callback](sql::Statement* statement) {
          std::shared_ptr<DAOBase> self = weak.lock();
          if (!self)
            return false;
          auto* dao = static_cast<DaoBaseTemplateItem*>(self.get());
          while (statement->Step()) {
            if (ItemPtr item = dao->RowToItem(statement))
              callback(item);
          }
          return statement->Succeeded();
        },
        mode == kWaitForRows);
  }

  // Waits for every record and calls |callback| once with all of them (an
  // empty table gives an empty list).
  bool LoadAllItems(const ItemListCallback& callback) {
    std::weak_ptr<DAOBase> weak = weak_from_this();
    return RunLoad(
        [weak, callback](sql::Statement* statement) {
          std::shared_ptr<DAOBase> self = weak.lock();
          if (!self)
            return false;
          auto* dao = static_cast<DaoBaseTemplateItem*>(self.get());
          ItemList items;
          while (statement->Step()) {
            if (ItemPtr item = dao->RowToItem(statement))
              items.push_back(std::move(item));
          }
          if (!statement->Succeeded())
            return false;
          callback(std::move(items));
          return true;
        },
        true);
  }
};

#endif  // CORE_DATABASE_DAO_BASE_TEMPLATE_ITEM_H_
