// The tables of list entries: "PlaylistItem" (every stored list's songs)
// and "OnlineFavouriteItem" (a logged-in user's favourites that have an
// online id, one set of rows per user).

#ifndef CORE_PLAYLIST_DAO_PLAYLIST_ITEM_H_
#define CORE_PLAYLIST_DAO_PLAYLIST_ITEM_H_

#include <stdint.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/database/dao_base_template_item.h"
#include "core/playlist/playlist_item.h"

class DAOPlaylistItem : public DaoBaseTemplateItem<PlaylistItem> {
 public:
  DAOPlaylistItem();
  ~DAOPlaylistItem() override;

  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  void GetKeyColumns(KeyColumnList* key_columns) override;
  ValueList ItemToValues(const PlaylistItem& item) override;
  // Null where ReadRecord skips the row.
  ItemPtr RowToItem(sql::Statement* statement) final;
  // Fills |record| from the row the statement stands on; false skips the
  // row (one with a negative list id).
  virtual bool ReadRecord(sql::Statement* statement, PlaylistItem* record);

  // Rows in pieces of a fixed size: a table of any length is read without
  // an allocation per row and without moving what was read (a growing
  // vector would touch twice the memory).
  typedef std::vector<std::vector<PlaylistItem>> RecordPieces;

  // Every row ReadRecord keeps, in table order, read in one wait; false
  // when the rows could not all be read. Not on the database thread.
  bool LoadAllRecords(RecordPieces* records);

  // The key is (list, song): deletes exactly that entry's row.
  virtual ValueList ItemKeyCondition(const PlaylistItem& item);
  bool DeleteItemRow(const PlaylistItem& item);
  // Every row of the list.
  virtual ValueList ListCondition(long list_id);
  // Moves the sort ids of the list's rows in [low, high] by |delta|, in one
  // statement.
  bool ShiftSortIds(long list_id, long low, long high, long delta);
};

class DAOOnlineFavItem : public DAOPlaylistItem {
 public:
  DAOOnlineFavItem();
  ~DAOOnlineFavItem() override;

  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  void GetKeyColumns(KeyColumnList* key_columns) override;
  ValueList ItemToValues(const PlaylistItem& item) override;
  // Rows of other users are skipped (and never touched: every condition
  // names the user).
  bool ReadRecord(sql::Statement* statement, PlaylistItem* record) override;
  ValueList ItemKeyCondition(const PlaylistItem& item) override;
  ValueList ListCondition(long list_id) override;

  uint32_t user_id() const { return user_id_; }
  void set_user_id(uint32_t user_id) { user_id_ = user_id; }

 private:
  // Set on the playlist manager's thread, read by row conversion on the
  // database thread.
  std::atomic<uint32_t> user_id_{0};
};

#endif  // CORE_PLAYLIST_DAO_PLAYLIST_ITEM_H_
