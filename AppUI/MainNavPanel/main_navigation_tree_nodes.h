// The rows of the navigation tree: a small container of an icon and a text
// (and, by place, an animated icon, a download count or an add-list
// button) that the skin lays out by element names. The panel decides what
// a row shows; the rows only show it. The node id the panel keeps in a row
// is the control's tag.

#ifndef APPUI_MAINNAVPANEL_MAIN_NAVIGATION_TREE_NODES_H_
#define APPUI_MAINNAVPANEL_MAIN_NAVIGATION_TREE_NODES_H_

#include <memory>

#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

namespace velk_ui {
class AnimateImage;
class Bitmap;
class Button;
class Image;
class Label;
}  // namespace velk_ui

// The add-list button of the playlists section calls it.
class MainNavigationTreeListHandler {
 public:
  virtual ~MainNavigationTreeListHandler() = default;
  virtual void OnAddPlaylist() = 0;
};

class MainNavigationDefaultTreeNode : public velk_ui::ExtTreeNode {
 public:
  static constexpr int kRowHeight = 36;

  MainNavigationDefaultTreeNode(velk_ui::ExtTreeNode* parent,
                                int index,
                                velk_ui::ExtTreeView* view);
  ~MainNavigationDefaultTreeNode() override;

  long node_id() const { return GetTag(); }
  void set_node_id(long id) { SetTag(static_cast<int>(id)); }
  void set_handler(MainNavigationTreeListHandler* handler) {
    handler_ = handler;
  }

 protected:
  MainNavigationTreeListHandler* handler_ = nullptr;
};

class MainNavigationIconTreeNode : public MainNavigationDefaultTreeNode {
 public:
  MainNavigationIconTreeNode(velk_ui::ExtTreeNode* parent,
                             int index,
                             velk_ui::ExtTreeView* view,
                             const char* element_name);
  ~MainNavigationIconTreeNode() override;

  // The still icon; stops and hides the animated one.
  void SetIcon(const velk_ui::Bitmap* bitmap);
  // A frame strip in place of the icon, running.
  void ShowAnimatedIcon(const velk_ui::Bitmap* bitmap);
  VELK_OWN_SET_TEXT_BEGIN
  void SetText(const std::wstring& text);
  VELK_OWN_SET_TEXT_END
  const std::wstring& GetText() const;
  // The playing marker follows the end of the row's text. The marker is
  // the panel's, moved from row to row: a row holds it, never owns it.
  void AttachPlayingImage(velk_ui::AnimateImage* image);
  static void DetachPlayingImage(velk_ui::AnimateImage* image);

  velk_ui::Image* icon() const { return icon_; }
  velk_ui::Label* label() const { return label_; }
  // Null until first used.
  velk_ui::AnimateImage* animated_icon() const { return animated_; }

 private:
  // Children of the row.
  velk_ui::Image* icon_ = nullptr;
  velk_ui::Label* label_ = nullptr;
  velk_ui::AnimateImage* animated_ = nullptr;
};

// The three section roots.
class MainNavigationFirstIconTreeNode : public MainNavigationIconTreeNode {
 public:
  MainNavigationFirstIconTreeNode(velk_ui::ExtTreeNode* parent,
                                  int index,
                                  velk_ui::ExtTreeView* view);
};

// The playlists root, with its add-list button.
class MainNavigationMyPlaylistTreeNode
    : public MainNavigationFirstIconTreeNode {
 public:
  MainNavigationMyPlaylistTreeNode(velk_ui::ExtTreeNode* parent,
                                   int index,
                                   velk_ui::ExtTreeView* view);

  velk_ui::Button* add_button() const { return add_button_; }

 private:
  // A child of the row.
  velk_ui::Button* add_button_ = nullptr;
};

class MainNavigationSecondIconTreeNode : public MainNavigationIconTreeNode {
 public:
  MainNavigationSecondIconTreeNode(
      velk_ui::ExtTreeNode* parent,
      int index,
      velk_ui::ExtTreeView* view,
      const char* element_name = "MainNavigationSecondLevelTreeNode");
};

class MainNavigationMyRadioTreeNode : public MainNavigationSecondIconTreeNode {
 public:
  // Channel types.
  static constexpr int kCollected = 0;
  static constexpr int kHistory = 1;
  static constexpr int kAddChannel = 2;

  MainNavigationMyRadioTreeNode(velk_ui::ExtTreeNode* parent,
                                int index,
                                velk_ui::ExtTreeView* view);

  int channel_type() const { return channel_type_; }
  void set_channel_type(int type) { channel_type_ = type; }

 private:
  int channel_type_ = kCollected;
};

// The downloads row, with the count of downloads not yet complete.
class MainNavigationDownloadTreeNode : public MainNavigationSecondIconTreeNode {
 public:
  MainNavigationDownloadTreeNode(velk_ui::ExtTreeNode* parent,
                                 int index,
                                 velk_ui::ExtTreeView* view);
  ~MainNavigationDownloadTreeNode() override;

  void SetCount(int count);
  velk_ui::Label* count_label() const { return count_; }

 private:
  // A child of the row.
  velk_ui::Label* const count_;
};

// Roots 0 and 1 plain, root 2 the playlists root (no fourth root); radio
// rows under section 1, the downloads row at index 1 of section 2.
class MainNavigationTreeNodeFactory : public velk_ui::ExtTreeNodeFactory {
 public:
  std::unique_ptr<velk_ui::ExtTreeNode> CreateNode(
      velk_ui::ExtTreeNode* parent,
      int row_height,
      int index,
      velk_ui::ExtTreeView* view) override;
};

#endif  // APPUI_MAINNAVPANEL_MAIN_NAVIGATION_TREE_NODES_H_
