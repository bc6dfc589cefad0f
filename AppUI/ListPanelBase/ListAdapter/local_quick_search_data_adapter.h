// The local music list filtered by the quick-search text: the songs whose
// title or singer holds the text, letters A-Z matched in either case, in
// the list's stored order. Each search replaces the result; searches run
// one after another, so the last text typed decides what is shown. The
// result follows removals from the local list only.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_LOCAL_QUICK_SEARCH_DATA_ADAPTER_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_LOCAL_QUICK_SEARCH_DATA_ADAPTER_H_

#include <string>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/ordered_id_list.h"
#include "AppUI/ListPanelBase/ListAdapter/playlist_data_adapter.h"

class LocalQuickSearchDataAdapter : public PlaylistDataAdapter {
 public:
  explicit LocalQuickSearchDataAdapter(const ListAdapterServices& services);
  ~LocalQuickSearchDataAdapter() override;

  // UI thread. An empty text searches nothing (the panel shows the plain
  // list instead).
  void Search(const std::wstring& text);

  // PlaylistDataAdapter, UI thread: a new view gets a clear; the result is
  // not searched again.
  void SetActive(velk_ui::ExtTreeView* view) override;
  // 0 when there is no such row.
  long GetItemAt(int group, int index) override;
  bool FindItemPosition(long song_id, int* group, int* index) override;
  void GetAllItemIds(std::vector<long>* song_ids) override;

 protected:
  void DoItemsDeleted(long list_id, long song_id, OperationStep step) override;

 private:
  void SearchOnThread(std::wstring text);

  OrderedIdList matches_;
};

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_LOCAL_QUICK_SEARCH_DATA_ADAPTER_H_
