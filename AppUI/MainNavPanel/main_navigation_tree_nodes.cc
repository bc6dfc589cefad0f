/*
 * Builds the rows of the navigation tree and switches what each one displays. The factory picks a
 * row class from the parent's tag and the row's index, and the constructors then add the icon,
 * label and any extra child under the element names the skin uses. Rows own those children and
 * keep raw pointers to them for later updates. The playing marker is the exception: it is held
 * without ownership, and is taken off its previous row before it joins another. Because child rows
 * are chosen by the parent's tag, a root needs its section id before children are created under
 * it.
 */
#include "AppUI/MainNavPanel/main_navigation_tree_nodes.h"

#include <memory>
#include <string>
#include <utility>

#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/animate_image.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/label/label.h"

namespace {

// Section node ids of the roots.
constexpr long kRadioSection = 1;
// Compared with the parent's tag in CreateNode, so these must match the ids given to the roots.
constexpr long kPlaylistSection = 2;

// Adds a mouse-transparent child named |element_name| to |row|, which owns
// it.
template <typename T, typename... Args>
T* AddRowChild(velk_ui::ExtTreeNode* row,
               const char* element_name,
               Args... args) {
  auto child = std::make_unique<T>(args...);
  child->set_element_name(element_name);
  child->SetMouseTransparent(true);
  // Ownership moves to the row here; the returned raw pointer is good only while the row keeps the
  // child.
  return row->AddChild(std::move(child));
}

}  // namespace

MainNavigationDefaultTreeNode::MainNavigationDefaultTreeNode(
    velk_ui::ExtTreeNode* parent,
    int index,
    velk_ui::ExtTreeView* view)
    : velk_ui::ExtTreeNode(parent, kRowHeight, index, view) {
  // Zero matches neither section constant, so children created under a row still tagged 0 become
  // plain second-level rows.
  SetTag(0);
}

MainNavigationDefaultTreeNode::~MainNavigationDefaultTreeNode() = default;

MainNavigationIconTreeNode::MainNavigationIconTreeNode(
    velk_ui::ExtTreeNode* parent,
    int index,
    velk_ui::ExtTreeView* view,
    const char* element_name)
    : MainNavigationDefaultTreeNode(parent, index, view) {
  set_element_name(element_name);
  icon_ = AddRowChild<velk_ui::Image>(this, "MainNavigationTreeNodeIcon");
  label_ =
      AddRowChild<velk_ui::Label>(this, "MainNavigationTreeNodeLabel", nullptr);
}

MainNavigationIconTreeNode::~MainNavigationIconTreeNode() = default;

void MainNavigationIconTreeNode::SetIcon(const velk_ui::Bitmap* bitmap) {
  if (animated_) {
    animated_->SetVisible(false);
    if (animated_->IsAnimating())
      animated_->SetAnimating(false);
  }
  icon_->SetVisible(true);
  // Setting the same bitmap again skips the repaint. The comparison is by pointer, so a bitmap
  // redrawn in place would not trigger one.
  if (icon_->picture() != bitmap) {
    icon_->set_picture(bitmap);
    icon_->Invalidate(nullptr);
  }
}

void MainNavigationIconTreeNode::ShowAnimatedIcon(
    const velk_ui::Bitmap* bitmap) {
  // Created on first use, so rows that never animate carry no extra child; SetIcon therefore
  // checks for null.
  if (!animated_) {
    animated_ = AddRowChild<velk_ui::AnimateImage>(
        this, "MainNavigationTreeNodeAnimateIcon");
  }
  icon_->SetVisible(false);
  // Hidden while the strip is swapped and started, then shown once it is ready.
  animated_->SetVisible(false);
  if (animated_->picture() != bitmap)
    animated_->set_picture(bitmap);
  if (!animated_->IsAnimating())
    animated_->SetAnimating(true);
  animated_->SetVisible(true);
}

void MainNavigationIconTreeNode::SetText(const std::wstring& text) {
  label_->SetText(text);
}

const std::wstring& MainNavigationIconTreeNode::GetText() const {
  return label_->GetText();
}

void MainNavigationIconTreeNode::AttachPlayingImage(
    velk_ui::AnimateImage* image) {
  // Frees the marker from whichever row holds it, this one included, before it is added here.
  // Detaching also stops the animation, which is why it is started again below.
  DetachPlayingImage(image);
  AddHeldChild(image);
  if (!image->IsAnimating())
    image->SetAnimating(true);
  // The label must shrink or grow to its text first, since its right edge places the marker.
  // Starting from the skin position rather than the current bounds keeps repeated attaches from
  // adding up: with a skin left of 4 and a label ending at 90, the marker always lands at 94.
  label_->FitWidthToText();
  RECT bounds = image->skin_position();
  const int shift = label_->GetBounds().right;
  OffsetRect(&bounds, shift, 0);
  image->SetBounds(&bounds);
}

void MainNavigationIconTreeNode::DetachPlayingImage(
    velk_ui::AnimateImage* image) {
  if (image->parent())
    image->parent()->RemoveChild(image);
  if (image->IsAnimating())
    image->SetAnimating(false);
}

MainNavigationFirstIconTreeNode::MainNavigationFirstIconTreeNode(
    velk_ui::ExtTreeNode* parent,
    int index,
    velk_ui::ExtTreeView* view)
    : MainNavigationIconTreeNode(parent,
                                 index,
                                 view,
                                 "MainNavigationFirstLevelTreeNode") {}

MainNavigationMyPlaylistTreeNode::MainNavigationMyPlaylistTreeNode(
    velk_ui::ExtTreeNode* parent,
    int index,
    velk_ui::ExtTreeView* view)
    : MainNavigationFirstIconTreeNode(parent, index, view) {
  auto button = std::make_unique<velk_ui::Button>();
  button->set_element_name("MainNavigationAddListButton");
  button->set_no_focus(true);
  button->set_tooltip(L"新建歌单");
  // The handler is looked up at click time, so it may be set after construction; without one, a
  // click does nothing.
  button->SetClickHandler([this](velk_ui::Control*) {
    if (handler_)
      handler_->OnAddPlaylist();
  });
  add_button_ = AddChild(std::move(button));
}

MainNavigationSecondIconTreeNode::MainNavigationSecondIconTreeNode(
    velk_ui::ExtTreeNode* parent,
    int index,
    velk_ui::ExtTreeView* view,
    const char* element_name)
    : MainNavigationIconTreeNode(parent, index, view, element_name) {}

MainNavigationMyRadioTreeNode::MainNavigationMyRadioTreeNode(
    velk_ui::ExtTreeNode* parent,
    int index,
    velk_ui::ExtTreeView* view)
    : MainNavigationSecondIconTreeNode(parent,
                                       index,
                                       view,
                                       "MainNavigationMyRadioTreeNode") {}

MainNavigationDownloadTreeNode::MainNavigationDownloadTreeNode(
    velk_ui::ExtTreeNode* parent,
    int index,
    velk_ui::ExtTreeView* view)
    : MainNavigationSecondIconTreeNode(parent,
                                       index,
                                       view,
                                       "MainNavigationDownloadTreeNode"),
      count_(AddRowChild<velk_ui::Label>(this,
                                         "MainNavigationDownloadNumLabel",
                                         nullptr)) {
  count_->set_horizontal_alignment(1);
  count_->SetVisible(false);
}

MainNavigationDownloadTreeNode::~MainNavigationDownloadTreeNode() = default;

void MainNavigationDownloadTreeNode::SetCount(int count) {
  // A count of 99 keeps alignment 1, while 100 switches to alignment 0 and refits the width. Zero
  // or less still updates the text but hides the label.
  count_->SetText(std::to_wstring(count));
  if (count < 100) {
    count_->set_horizontal_alignment(1);
  } else {
    // Three digits and more grow the label instead of being cut.
    count_->set_horizontal_alignment(0);
    count_->FitWidthToText();
  }
  count_->SetVisible(count > 0);
}

std::unique_ptr<velk_ui::ExtTreeNode> MainNavigationTreeNodeFactory::CreateNode(
    velk_ui::ExtTreeNode* parent,
    int row_height,
    int index,
    velk_ui::ExtTreeView* view) {
  // Roots go by index alone, and index 3 or above gets null. The row_height argument is unused,
  // because every row passes kRowHeight to its base.
  if (!parent) {
    if (index == 0 || index == 1)
      return std::make_unique<MainNavigationFirstIconTreeNode>(nullptr, index,
                                                               view);
    if (index == 2)
      return std::make_unique<MainNavigationMyPlaylistTreeNode>(nullptr, index,
                                                                view);
    return nullptr;
  }
  const long section = parent->GetTag();
  if (section == kRadioSection)
    return std::make_unique<MainNavigationMyRadioTreeNode>(parent, index, view);
  // The class is fixed by the index at creation: under the playlists root, index 0 and index 2
  // fall through to the plain row, and only index 1 gets the count label.
  if (section == kPlaylistSection && index == 1)
    return std::make_unique<MainNavigationDownloadTreeNode>(parent, index,
                                                            view);
  return std::make_unique<MainNavigationSecondIconTreeNode>(parent, index,
                                                            view);
}
