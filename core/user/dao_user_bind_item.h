// Table "UserBindItem": external account bindings, keyed by (TUID, Type);
// tokens stored enciphered.

#ifndef CORE_USER_DAO_USER_BIND_ITEM_H_
#define CORE_USER_DAO_USER_BIND_ITEM_H_

#include "core/database/dao_base_template_item.h"
#include "core/user/user_bind_item.h"

class DAOUserBindItem : public DaoBaseTemplateItem<UserBindItem> {
 public:
  DAOUserBindItem();
  ~DAOUserBindItem() override;

  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  void GetKeyColumns(KeyColumnList* key_columns) override;
  // The record's values as they stand: the caller enciphers the token.
  ValueList ItemToValues(const UserBindItem& item) override;
  ItemPtr RowToItem(sql::Statement* statement) override;

  // Deletes the row of the item's key.
  bool DeleteRecord(const UserBindItem& item);
};

#endif  // CORE_USER_DAO_USER_BIND_ITEM_H_
