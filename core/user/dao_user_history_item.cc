/*
 * Maps a UserHistoryItem to its table row and back, and deletes a row by its key. The column names
 * and their order in GetColumns are what ItemToValues and RowToItem rely on, so a new column has
 * to be added in all three.
 */
#include "core/user/dao_user_history_item.h"

#include "sql/statement.h"

DAOUserHistoryItem::DAOUserHistoryItem() = default;

DAOUserHistoryItem::~DAOUserHistoryItem() = default;

std::wstring DAOUserHistoryItem::GetTableName() const {
  static const std::wstring name = L"UserHistoryItem";
  return name;
}

bool DAOUserHistoryItem::GetColumns(ColumnList* columns) {
  columns->emplace_back(L"UserName", L"nvarchar(260) NOT NULL DEFAULT ''");
  columns->emplace_back(L"SavePassword", L"nvarchar(100) DEFAULT ''");
  columns->emplace_back(L"RememberPassword", L"boolean DEFAULT false");
  columns->emplace_back(L"AutoLogin", L"boolean DEFAULT false");
  columns->emplace_back(L"TUID", L"integer DEFAULT 0");
  columns->emplace_back(L"LoginMode", L"integer DEFAULT 0");
  columns->emplace_back(L"LocalLoginMode", L"integer DEFAULT 0");
  return true;
}

// The same UserName may appear in several rows, as long as TUID or LocalLoginMode differs.
// DeleteRecord has to name the same three columns.
void DAOUserHistoryItem::GetKeyColumns(KeyColumnList* key_columns) {
  key_columns->push_back(L"UserName");
  key_columns->push_back(L"TUID");
  key_columns->push_back(L"LocalLoginMode");
}

DAOBase::ValueList DAOUserHistoryItem::ItemToValues(
    const UserHistoryItem& item) {
  ValueList values;
  values.emplace_back(L"UserName", item.UserName);
  values.emplace_back(L"SavePassword", item.SavePassword);
  // Flags are written as 1 or 0, and RowToItem takes anything but 0 as true.
  values.emplace_back(L"RememberPassword", item.RememberPassword ? 1 : 0);
  values.emplace_back(L"AutoLogin", item.AutoLogin ? 1 : 0);
  values.emplace_back(L"TUID", item.TUID);
  values.emplace_back(L"LoginMode", item.LoginMode);
  values.emplace_back(L"LocalLoginMode", item.LocalLoginMode);
  return values;
}

// Positions 0 to 6 follow GetColumns; a column put in the middle there shifts each later index
// here.
DAOUserHistoryItem::ItemPtr DAOUserHistoryItem::RowToItem(
    sql::Statement* statement) {
  auto item = std::make_shared<UserHistoryItem>();
  item->UserName = statement->ColumnString16(0);
  item->SavePassword = statement->ColumnString16(1);
  item->RememberPassword = statement->ColumnInt(2) != 0;
  item->AutoLogin = statement->ColumnInt(3) != 0;
  item->TUID = statement->ColumnInt(4);
  item->LoginMode = statement->ColumnInt(5);
  item->LocalLoginMode = statement->ColumnInt(6);
  return item;
}

// Matches on the full key: leaving out LocalLoginMode would also remove the login remembered for
// the same name and TUID under another mode.
bool DAOUserHistoryItem::DeleteRecord(const UserHistoryItem& item) {
  ValueList condition;
  condition.emplace_back(L"UserName", item.UserName);
  condition.emplace_back(L"TUID", item.TUID);
  condition.emplace_back(L"LocalLoginMode", item.LocalLoginMode);
  return PostCommand(BuildDeleteSql(condition));
}
