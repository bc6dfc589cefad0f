// Table "UserHistoryItem": remembered logins, keyed by (UserName, TUID,
// LocalLoginMode); saved passwords stored enciphered.

#ifndef CORE_USER_DAO_USER_HISTORY_ITEM_H_
#define CORE_USER_DAO_USER_HISTORY_ITEM_H_

#include "core/database/dao_base_template_item.h"
#include "core/user/user_history_item.h"

class DAOUserHistoryItem : public DaoBaseTemplateItem<UserHistoryItem> {
 public:
  DAOUserHistoryItem();
  ~DAOUserHistoryItem() override;

  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  void GetKeyColumns(KeyColumnList* key_columns) override;
  // The record's values as they stand: the caller enciphers the password.
  ValueList ItemToValues(const UserHistoryItem& item) override;
  ItemPtr RowToItem(sql::Statement* statement) override;

  bool DeleteRecord(const UserHistoryItem& item);
};

#endif  // CORE_USER_DAO_USER_HISTORY_ITEM_H_
