// The navigation's tree view: second-level rows take a picture of their own
// when selected, and while a drag the panel accepts rests on them; a section
// whose list is chosen looks unselected.

#ifndef APPUI_MAINNAVPANEL_MAIN_NAV_LIST_VIEW_H_
#define APPUI_MAINNAVPANEL_MAIN_NAV_LIST_VIEW_H_

#include "ui_framework/widgets/tree/ext_tree_view.h"

class MainNavListView : public velk_ui::ExtTreeView {
 public:
  explicit MainNavListView(velk_ui::ExtTreeNodeFactory* factory);
  ~MainNavListView() override;

  void ApplySkin(bool layout, velk_ui::SkinItem* item) override;
  void PaintRowBackground(velk_ui::Canvas* canvas,
                          velk_ui::ExtTreeNode* node,
                          bool hot,
                          const velk_ui::RectF& row) override;

  const velk_ui::Bitmap* down_back() const { return down_back_; }

 private:
  static bool HasSelectedChild(const velk_ui::ExtTreeNode* node);

  // Not owned: the skin's.
  const velk_ui::Bitmap* down_back_ = nullptr;
  const velk_ui::Bitmap* normal_back_ = nullptr;
  const velk_ui::Bitmap* hot_back_ = nullptr;
};

#endif  // APPUI_MAINNAVPANEL_MAIN_NAV_LIST_VIEW_H_
