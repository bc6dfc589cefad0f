// The song table of the local music panel: flat (the plain list, a quick
// search) or grouped by singer, album or folder, whichever adapter the
// panel attaches. A group is a header row with its name and count over its
// songs; while the head is hidden, a strip above the table keeps naming
// the group being scrolled through. Rows map to ids group by group.

#ifndef APPUI_LISTPANELBASE_LOCAL_MUSIC_LIST_PANEL_H_
#define APPUI_LISTPANELBASE_LOCAL_MUSIC_LIST_PANEL_H_

#include <string>
#include <vector>

#include "AppUI/ListPanelBase/list_tree_nodes.h"
#include "AppUI/ListPanelBase/music_list_panel_base.h"
#include "AppUI/ListPanelBase/song_list_operations.h"
#include "ui_framework/widgets/label/label.h"

// Group rows draw one picture across; song rows as any song list, a
// group's children all on the normal picture.
class LocalMusicTreeList : public CustomMusicTreeList {
 public:
  explicit LocalMusicTreeList(velk_ui::ExtTreeNodeFactory* factory);

  void PaintRowBackground(velk_ui::Canvas* canvas,
                          velk_ui::ExtTreeNode* node,
                          bool hot,
                          const velk_ui::RectF& row) override;
};

class LocalMusicListPanel : public MusicListPanelBase {
 public:
  static const wchar_t kUnknownGroup[];

  explicit LocalMusicListPanel(SongItemCenter* songs);
  ~LocalMusicListPanel() override;

  // Shows the head (the group strip hides) or hides it (the strip shows),
  // moving the table's top edge.
  void SetColumnHeadVisible(bool show);
  NodeToIdConverter NodeToIds() const;
  IdToNodeConverter IdsToNodes() const;

  // PlaylistDataObserver:
  void OnSongItemLoaded(const std::vector<Group>& groups) override;
  void OnSongItemAdd(const std::vector<long>& song_ids,
                     int position,
                     int group) override;
  void OnSongItemDelete(std::vector<int> positions, int group) override;
  void OnSongItemUpdate(long song_id,
                        int index,
                        int group,
                        SongUpdateField field) override;
  void OnGroupAdd(int group, int row, const std::wstring& name) override;
  void OnGroupDelete(int group) override;
  void OnSongItemUpdateEx(long song_id,
                          int index,
                          int group,
                          const SongItemUpdateEx& update) override;

  velk_ui::Container* group_strip() const { return strip_; }
  velk_ui::Label* group_strip_label() const { return strip_label_; }

 private:
  // The rows of |ids| under group |group| (-1: the roots) from |position|.
  void InsertRows(int position, int group, const std::vector<long>& ids);
  velk_ui::ExtTreeNode* ParentOf(int group) const;
  // The grouped adapter's name of |group| now.
  std::wstring GroupName(int group);
  // A group header named |name| ("未知" when empty) at |row| (-1: last).
  void AddGroupRow(int row, std::wstring name);
  // "name（n 首）" of a group row with |count| songs.
  static std::wstring GroupTitle(const std::wstring& name, size_t count);
  void OnTopNodeChanged(velk_ui::ExtTreeNode* node);
  void OnScrolled();

  // Asked only while rows are made and removed: the tree, a child, goes
  // after it and deletes its rows itself.
  LocallistTreeNodeFactory factory_;
  // Children the panel owns as their parent (the label the strip's).
  LocalMusicTreeList* tree_ = nullptr;
  velk_ui::Container* strip_ = nullptr;
  velk_ui::Label* strip_label_ = nullptr;
};

#endif  // APPUI_LISTPANELBASE_LOCAL_MUSIC_LIST_PANEL_H_
