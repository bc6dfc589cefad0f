/*
 * Maps a UserBindItem to its table row and back, and deletes a row by its key. GetColumns,
 * ItemToValues and RowToItem describe the same five columns and have to change together.
 */
#include "core/user/dao_user_bind_item.h"

#include "sql/statement.h"

DAOUserBindItem::DAOUserBindItem() = default;

DAOUserBindItem::~DAOUserBindItem() = default;

std::wstring DAOUserBindItem::GetTableName() const {
  static const std::wstring name = L"UserBindItem";
  return name;
}

bool DAOUserBindItem::GetColumns(ColumnList* columns) {
  columns->emplace_back(L"TUID", L"integer NOT NULL");
  columns->emplace_back(L"UserId", L"nvarchar(100) DEFAULT ''");
  columns->emplace_back(L"Token", L"nvarchar(100) DEFAULT ''");
  columns->emplace_back(L"Type", L"nvarchar(20) DEFAULT ''");
  columns->emplace_back(L"ExpiresIn", L"integer DEFAULT 0");
  return true;
}

// With both columns in the key, TUID 7 can hold one row of Type "qq" beside another of Type
// "sina".
void DAOUserBindItem::GetKeyColumns(KeyColumnList* key_columns) {
  key_columns->push_back(L"TUID");
  key_columns->push_back(L"Type");
}

DAOBase::ValueList DAOUserBindItem::ItemToValues(const UserBindItem& item) {
  ValueList values;
  values.emplace_back(L"TUID", item.TUID);
  values.emplace_back(L"UserId", item.UserId);
  values.emplace_back(L"Token", item.Token);
  values.emplace_back(L"Type", item.Type);
  values.emplace_back(L"ExpiresIn", item.ExpiresIn);
  return values;
}

// Reads by position, not by name: 0 to 4 follow the order in GetColumns.
DAOUserBindItem::ItemPtr DAOUserBindItem::RowToItem(sql::Statement* statement) {
  auto item = std::make_shared<UserBindItem>();
  item->TUID = statement->ColumnInt(0);
  item->UserId = statement->ColumnString16(1);
  item->Token = statement->ColumnString16(2);
  item->Type = statement->ColumnString16(3);
  item->ExpiresIn = statement->ColumnInt(4);
  return item;
}

// Only the item's TUID and Type are read, so a half-filled item will do, and the user's bindings
// of other Types stay.
bool DAOUserBindItem::DeleteRecord(const UserBindItem& item) {
  ValueList condition;
  condition.emplace_back(L"TUID", item.TUID);
  condition.emplace_back(L"Type", item.Type);
  return PostCommand(BuildDeleteSql(condition));
}
