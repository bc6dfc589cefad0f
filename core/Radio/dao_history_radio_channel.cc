/*
 * Translates between RadioChannel objects and rows of the history table. The column table below
 * feeds the schema and the values written, and reading a row relies on the same order.
 */
#include "core/Radio/dao_history_radio_channel.h"

#include <utility>

#include "sql/statement.h"

namespace {

// The positions matter: ItemToValues picks names by index, RowToItem reads columns 1 to 4 by
// number, and ItemToKeyCondition takes entry 1 as the key. A column inserted in the middle shifts
// all three.
const wchar_t* const kColumns[][2] = {
    {L"_id", L"integer PRIMARY  KEY AUTOINCREMENT"},
    {L"ChannelId", L"integer NOT NULL"},
    {L"ChannelName", L"nvarchar(260) NOT NULL"},
    {L"ChannelType", L"integer NOT NULL DEFAULT 0"},
    {L"PictureUrl", L"nvarchar(260)"},
};

}  // namespace

DAOHistoryRadioChannel::DAOHistoryRadioChannel(
    std::shared_ptr<const RadioEnvironment> env)
    : env_(std::move(env)) {}

DAOHistoryRadioChannel::~DAOHistoryRadioChannel() = default;

std::wstring DAOHistoryRadioChannel::GetTableName() const {
  return L"RadioChannel";
}

bool DAOHistoryRadioChannel::GetColumns(ColumnList* columns) {
  for (const auto& column : kColumns)
    columns->emplace_back(column[0], column[1]);
  return true;
}

DAOBase::ValueList DAOHistoryRadioChannel::ItemToValues(
    const RadioChannel& item) {
  ValueList values;
  // The insert leaves "_id" out: the database numbers the rows.
  values.emplace_back(kColumns[0][0], 0);
  values.emplace_back(kColumns[1][0], item.channel_id());
  values.emplace_back(kColumns[2][0], item.ChannelName);
  values.emplace_back(kColumns[3][0], item.ChannelType);
  values.emplace_back(kColumns[4][0], item.PictureUrl);
  return values;
}

DAOBase::ValueList DAOHistoryRadioChannel::ItemToKeyCondition(
    const SqlValue& key) {
  ValueList condition;
  // With fewer than two columns listed there is no key column to name, so the condition stays
  // empty rather than indexing past the end.
  if (columns().size() >= 2)
    condition.emplace_back(columns()[1].first, key);
  return condition;
}

DAOHistoryRadioChannel::ItemPtr DAOHistoryRadioChannel::RowToItem(
    sql::Statement* statement) {
  const int64_t channel_id = statement->ColumnInt64(1);
  if (channel_id < 0)
    return nullptr;
  auto channel =
      std::make_shared<RadioChannel>(static_cast<long>(channel_id), env_);
  // Filled in before the pointer is handed out, since these fields have no lock once the channel
  // is shared.
  channel->ChannelName = statement->ColumnString16(2);
  channel->ChannelType = statement->ColumnInt(3);
  channel->PictureUrl = statement->ColumnString16(4);
  return channel;
}
