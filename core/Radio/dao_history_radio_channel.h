// Table "RadioChannel": the channels played last, one row each, numbered
// by the database. A row is found by its channel id.

#ifndef CORE_RADIO_DAO_HISTORY_RADIO_CHANNEL_H_
#define CORE_RADIO_DAO_HISTORY_RADIO_CHANNEL_H_

#include <memory>
#include <string>

#include "core/Radio/radio_channel.h"
#include "core/database/dao_base_template_item.h"

class DAOHistoryRadioChannel : public DaoBaseTemplateItem<RadioChannel> {
 public:
  // Channels read from rows share |env|.
  explicit DAOHistoryRadioChannel(std::shared_ptr<const RadioEnvironment> env);
  ~DAOHistoryRadioChannel() override;

  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  ValueList ItemToValues(const RadioChannel& item) override;
  // ChannelId, the second column.
  ValueList ItemToKeyCondition(const SqlValue& key) override;
  // Null for a negative channel id.
  ItemPtr RowToItem(sql::Statement* statement) override;

 private:
  const std::shared_ptr<const RadioEnvironment> env_;
};

#endif  // CORE_RADIO_DAO_HISTORY_RADIO_CHANNEL_H_
