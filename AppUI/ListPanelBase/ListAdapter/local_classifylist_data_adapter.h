// The local music list (playlist 1) grouped by singer, by album or by
// folder. Groups are kept in the group-name order (GroupName), each
// group's songs in the order they came; names that order as equal (the
// same letters in another case) share the group of the first one. A
// position is (group index, index in the group).
//
// The list is read once, at the first attach; afterwards the adapter
// follows the manager's add and delete batches, and every attach sends all
// groups again. A delete batch takes the songs out of their groups at its
// end, largest index first, so that two songs of one group in one batch
// leave the right songs behind.
//
// The groups are written on the worker and read by the UI thread's
// lookups, so both take the adapter's lock.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_LOCAL_CLASSIFYLIST_DATA_ADAPTER_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_LOCAL_CLASSIFYLIST_DATA_ADAPTER_H_

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/group_name_order.h"
#include "AppUI/ListPanelBase/ListAdapter/playlist_data_adapter.h"
#include "base/synchronization/lock.h"

struct SongItem;

class LocalClassifylistDataAdapter : public PlaylistDataAdapter {
 public:
  enum ClassifyKind {
    kBySinger = 1,
    kByAlbum = 2,
    // The full folder of the song's file.
    kByFolder = 3,
  };

  LocalClassifylistDataAdapter(ClassifyKind kind,
                               const ListAdapterServices& services);
  ~LocalClassifylistDataAdapter() override;

  // Any thread: new songs join their groups at the end, whatever the
  // position.
  void AddSongFiles(const std::vector<std::wstring>& paths,
                    int position) override;
  // UI thread: a new view gets a clear; a non-null one then every group.
  void SetActive(velk_ui::ExtTreeView* view) override;
  // -1 when there is no such song.
  long GetItemAt(int group, int index) override;
  bool FindItemPosition(long song_id, int* group, int* index) override;
  // Group after group.
  void GetAllItemIds(std::vector<long>* song_ids) override;
  // The name of group |group|, empty when there is none ("" is also the
  // name of the songs without a singer or album).
  std::wstring GetGroupName(int group);

  // The name of |song|'s group in |kind|.
  static std::wstring GroupNameOf(ClassifyKind kind, const SongItem& song);

 protected:
  void DoItemsAdded(long list_id, long song_id, OperationStep step) override;
  void DoItemsDeleted(long list_id, long song_id, OperationStep step) override;

 private:
  struct GroupRecord {
    int index = 0;
    std::vector<long> song_ids;
    // The names that led here, as kept in |by_spelling_|.
    std::vector<std::wstring> spellings;
  };
  typedef std::map<GroupName, GroupRecord, GroupNameLess> GroupMap;
  struct Place {
    GroupMap::iterator group;
    int index;
  };
  // What a delete batch took from one group.
  struct Removal {
    int group;
    // Largest first.
    std::vector<int> indexes;
    bool whole_group;
  };

  void LoadAllOnThread();
  // With the lock held: the group of |name|, made when |create| and there
  // is none (|*created| then true); end() when there is none.
  GroupMap::iterator FindGroupLocked(const std::wstring& name,
                                     bool create,
                                     bool* created);
  // With the lock held: gives each group its place as index.
  void RenumberGroupsLocked();
  void EraseGroupLocked(GroupMap::iterator group);
  void ClearLocked();
  // The favourite mark of a grouped song's row.
  void MarkFavourite(long song_id, bool favourite);
  // The delete batch's end, with the lock held, highest group first.
  std::vector<Removal> ApplyRemovalsLocked();

  const ClassifyKind kind_;

  base::Lock lock_;
  // Guarded by |lock_|.
  GroupMap groups_;
  std::vector<GroupMap::iterator> group_order_;
  std::unordered_map<std::wstring, GroupMap::iterator> by_spelling_;
  std::unordered_map<long, Place> places_;

  // The running batches; worker only.
  std::map<std::wstring, std::vector<long>> pending_adds_;
  std::map<int, std::vector<int>, std::greater<int>> removed_by_group_;
  bool loaded_ = false;
};

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_LOCAL_CLASSIFYLIST_DATA_ADAPTER_H_
