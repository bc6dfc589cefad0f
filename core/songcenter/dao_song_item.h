// The table "SongItem": one row per song record, keyed by "SongId".
// SingerId and Playable live in memory only.

#ifndef CORE_SONGCENTER_DAO_SONG_ITEM_H_
#define CORE_SONGCENTER_DAO_SONG_ITEM_H_

#include "base/synchronization/waitable_event.h"
#include "core/database/dao_base_template_item.h"
#include "core/songcenter/song_item.h"

class DAOSongItem : public DaoBaseTemplateItem<SongItem> {
 public:
  DAOSongItem();
  ~DAOSongItem() override;

  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  void GetKeyColumns(KeyColumnList* key_columns) override;
  ValueList ItemToValues(const SongItem& item) override;
  // Null for a row whose SongId is 0 or negative.
  ItemPtr RowToItem(sql::Statement* statement) override;

  // Set once the table has been loaded (manual reset, created unset).
  base::WaitableEvent& loaded_event() { return loaded_event_; }

 private:
  base::WaitableEvent loaded_event_;
};

#endif  // CORE_SONGCENTER_DAO_SONG_ITEM_H_
