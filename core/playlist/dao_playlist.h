// The table "Playlist": one row per stored list (collected lists are never
// stored).

#ifndef CORE_PLAYLIST_DAO_PLAYLIST_H_
#define CORE_PLAYLIST_DAO_PLAYLIST_H_

#include <string>

#include "core/database/dao_base_template_item.h"
#include "core/playlist/playlist.h"

class DAOPlaylist : public DaoBaseTemplateItem<Playlist> {
 public:
  DAOPlaylist();
  ~DAOPlaylist() override;

  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  void GetKeyColumns(KeyColumnList* key_columns) override;
  ValueList ItemToValues(const Playlist& item) override;
  // Null for a row with a negative list id.
  ItemPtr RowToItem(sql::Statement* statement) override;
};

#endif  // CORE_PLAYLIST_DAO_PLAYLIST_H_
