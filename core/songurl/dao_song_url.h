// The table "SongUrlItem": the URLs of online songs kept between runs, one
// row per song and quality.

#ifndef CORE_SONGURL_DAO_SONG_URL_H_
#define CORE_SONGURL_DAO_SONG_URL_H_

#include "core/database/dao_base_template_item.h"
#include "core/songurl/song_url_item.h"

class DAOSongUrl : public DaoBaseTemplateItem<SongUrlItem> {
 public:
  DAOSongUrl();
  ~DAOSongUrl() override;

  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  void GetKeyColumns(KeyColumnList* key_columns) override;
  ValueList ItemToValues(const SongUrlItem& item) override;
  // The key is the song id; the quality comes from |quality|, set by the
  // caller before a delete (the base passes one key value only).
  ValueList ItemToKeyCondition(const SqlValue& key) override;
  // Null for a row whose SongId is 0 or negative.
  ItemPtr RowToItem(sql::Statement* statement) override;

  // Deletes the row of (song, quality).
  bool DeleteUrl(int32_t song_id, int32_t quality);

  // The quality a stored row of an older numbering has now; |quality|
  // unchanged when the row needs no renumbering.
  static int32_t RenumberQuality(int32_t quality, int32_t bitrate);

 private:
  int32_t delete_quality_ = 0;
};

#endif  // CORE_SONGURL_DAO_SONG_URL_H_
