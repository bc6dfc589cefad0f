// The tables of list entries: "PlaylistItem" (every stored list's songs)
// and "OnlineFavouriteItem" (a logged-in user's favourites that have an
// online id, one set of rows per user).

#ifndef CORE_PLAYLIST_DAO_PLAYLIST_ITEM_H_
#define CORE_PLAYLIST_DAO_PLAYLIST_ITEM_H_

#include <stdint.h>

#include <atomic>
#include <string>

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
  // Null for a row with a negative list id.
  ItemPtr RowToItem(sql::Statement* statement) override;

  // The key is (list, song): deletes exactly that entry's row.
  virtual ValueList ItemKeyCondition(const PlaylistItem& item);
  bool DeleteItemRow(const PlaylistItem& item);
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
  ItemPtr RowToItem(sql::Statement* statement) override;
  ValueList ItemKeyCondition(const PlaylistItem& item) override;

  uint32_t user_id() const { return user_id_; }
  void set_user_id(uint32_t user_id) { user_id_ = user_id; }

 private:
  // Set on the playlist manager's thread, read by row conversion on the
  // database thread.
  std::atomic<uint32_t> user_id_{0};
};

#endif  // CORE_PLAYLIST_DAO_PLAYLIST_ITEM_H_
