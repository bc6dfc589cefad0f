#include "ui_framework/core/controls/container.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "support/temp_folder.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/skin/skin_test_util.h"

namespace velk_ui {
namespace {

RECT RectOf(int left, int top, int right, int bottom) {
  return RECT{left, top, right, bottom};
}

void ExpectRect(const RECT& expected, const RECT& actual) {
  EXPECT_EQ(expected.left, actual.left);
  EXPECT_EQ(expected.top, actual.top);
  EXPECT_EQ(expected.right, actual.right);
  EXPECT_EQ(expected.bottom, actual.bottom);
}

class CountingControl : public Control {
 public:
  void OnBoundsChanged(const RECT* old, bool force) override { ++changes; }
  void OnLinkedControlDestroyed(Control* control) override {
    gone.push_back(control);
  }
  void OnDoubleClick(int x, int y) override { double_clicks.push_back({x, y}); }
  int changes = 0;
  std::vector<Control*> gone;
  std::vector<POINT> double_clicks;
};

TEST(ControlTest, BoundsFollowTheConstraints) {
  CountingControl control;
  control.SetMinSize(50, 0);
  RECT narrow = RectOf(5, 5, 15, 30);
  control.SetBounds(&narrow);
  ExpectRect(RectOf(5, 5, 55, 30), control.GetBounds());
  ExpectRect(narrow, control.requested_bounds());
  EXPECT_EQ(1, control.changes);
  // The same rectangle after clamping changes nothing.
  control.SetBounds(&narrow);
  EXPECT_EQ(1, control.changes);
  control.SetMaxSize(60, 10);
  RECT big = RectOf(0, 0, 100, 100);
  control.SetBounds(&big);
  ExpectRect(RectOf(0, 0, 60, 10), control.GetBounds());
  control.SetBounds(nullptr);
  ExpectRect(RectOf(0, 0, 50, 0), control.GetBounds());
}

TEST(ControlTest, ClicksNeedPressAndReleaseInside) {
  Control control;
  RECT bounds = RectOf(0, 0, 20, 20);
  control.SetBounds(&bounds);
  int clicks = 0, right_clicks = 0;
  control.SetClickHandler([&clicks](Control*) { ++clicks; });
  control.SetRightClickHandler([&right_clicks](Control*) { ++right_clicks; });
  auto at = [](int x, int y) { return MAKELPARAM(x, y); };

  control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  EXPECT_TRUE(control.pressed());
  control.SendMessage(WM_LBUTTONUP, 0, at(5, 5));
  EXPECT_EQ(1, clicks);

  // Dragged out before the release: no click, pressed cleared.
  control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  control.SendMessage(WM_LBUTTONUP, 0, at(50, 5));
  EXPECT_EQ(1, clicks);
  EXPECT_FALSE(control.pressed());

  // A right release without a pending left press is a right click.
  control.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at(5, 5));
  control.SendMessage(WM_RBUTTONUP, 0, at(5, 5));
  EXPECT_EQ(1, right_clicks);
  // The first release after a left press decides the click.
  control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  control.SendMessage(WM_RBUTTONUP, 0, at(5, 5));
  EXPECT_EQ(2, clicks);
  EXPECT_EQ(1, right_clicks);

  // Mouse-transparent controls ignore presses.
  control.SetMouseTransparent(true);
  control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  EXPECT_FALSE(control.pressed());
}

TEST(ControlTest, DestroyingALinkedControlTellsTheOther) {
  auto a = std::make_unique<CountingControl>();
  CountingControl b;
  Control::Link(a.get(), &b);
  Control::Link(a.get(), &b);  // no duplicates
  EXPECT_EQ(1u, b.links().size());
  Control* gone = a.get();
  a.reset();
  ASSERT_EQ(1u, b.gone.size());
  EXPECT_EQ(gone, b.gone[0]);
  EXPECT_TRUE(b.links().empty());
}

// A 300 x 200 container with one child per kind of anchoring.
struct Layout {
  Layout() {
    RECT bounds = RectOf(0, 0, 300, 200);
    root.SetBounds(&bounds);
    struct Child {
      Control** control;
      RECT rect;
      uint8_t anchors;
    } children[] = {
        {&left, RectOf(10, 10, 60, 30), kAnchorLeft | kAnchorTop},
        {&right, RectOf(240, 10, 290, 30), kAnchorRight | kAnchorTop},
        {&both, RectOf(10, 40, 290, 60),
         kAnchorLeft | kAnchorRight | kAnchorTop},
        {&centred, RectOf(125, 80, 175, 100), kAnchorTop},
        {&bottom, RectOf(10, 170, 60, 190), kAnchorLeft | kAnchorBottom},
        {&stretched, RectOf(70, 110, 230, 190),
         kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom},
    };
    for (const Child& c : children) {
      *c.control = new Control;
      (*c.control)->set_anchors(c.anchors);
      root.AddChild(*c.control);
      (*c.control)->SetBounds(&c.rect);
    }
  }

  Container root;
  Control* left;
  Control* right;
  Control* both;
  Control* centred;
  Control* bottom;
  Control* stretched;
};

TEST(ContainerTest, AnchorsLayOutChildrenAtEverySize) {
  struct Size {
    int width, height;
  } sizes[] = {{340, 200}, {300, 260}, {500, 400}, {300, 200}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    Layout layout;
    RECT bounds = RectOf(0, 0, size.width, size.height);
    layout.root.SetBounds(&bounds);
    const int dw = size.width - 300;
    const int dh = size.height - 200;
    ExpectRect(RectOf(10, 10, 60, 30), layout.left->GetBounds());
    ExpectRect(RectOf(240 + dw, 10, 290 + dw, 30), layout.right->GetBounds());
    ExpectRect(RectOf(10, 40, 290 + dw, 60), layout.both->GetBounds());
    ExpectRect(RectOf(10, 170 + dh, 60, 190 + dh), layout.bottom->GetBounds());
    ExpectRect(RectOf(70, 110, 230 + dw, 190 + dh),
               layout.stretched->GetBounds());
  }
}

TEST(ContainerTest, ChildrenMinimumsLimitTheContainer) {
  Container root;
  RECT bounds = RectOf(0, 0, 300, 100);
  root.SetBounds(&bounds);
  Control* child = new Control;
  child->set_anchors(kAnchorLeft | kAnchorRight);
  child->SetMinSize(100, 0);
  root.AddChild(child);
  RECT child_bounds = RectOf(50, 0, 250, 20);
  child->SetBounds(&child_bounds);
  int w = 0, h = 0;
  root.GetChildrenMinSize(&w, &h);
  EXPECT_EQ(200, w);
  EXPECT_EQ(0, h);
  RECT tiny = RectOf(0, 0, 50, 100);
  root.SetBounds(&tiny);
  EXPECT_EQ(200, root.GetWidth());
  EXPECT_EQ(100, child->GetWidth());
  // Growing again gives the child back the geometry it asked for.
  root.SetBounds(&bounds);
  EXPECT_EQ(200, child->GetWidth());
}

TEST(ContainerTest, HitTestingFollowsZOrderFlagsAndTooltips) {
  Container root;
  RECT bounds = RectOf(0, 0, 100, 100);
  root.SetBounds(&bounds);
  Control* below = new Control;
  Control* above = new Control;
  Container* panel = new Container;  // mouse transparent
  Control* inner = new Control;
  RECT whole = RectOf(0, 0, 50, 50);
  for (Control* c : {below, above}) {
    root.AddChild(c);
    c->SetBounds(&whole);
  }
  root.AddChild(panel);
  RECT panel_bounds = RectOf(60, 60, 100, 100);
  panel->SetBounds(&panel_bounds);
  panel->AddChild(inner);
  RECT inner_bounds = RectOf(0, 0, 10, 10);
  inner->SetBounds(&inner_bounds);

  EXPECT_EQ(above, root.HitTest(10, 10, true, true));
  above->SetEnabled(false);
  EXPECT_EQ(below, root.HitTest(10, 10, false, true));
  EXPECT_EQ(above, root.HitTest(10, 10, true, true));
  EXPECT_EQ(inner, root.HitTest(65, 65, true, true));
  EXPECT_EQ(nullptr, root.HitTest(90, 90, true, true));  // transparent panel
  panel->set_tooltip(L"tip");
  EXPECT_EQ(panel, root.HitTest(90, 90, false, false));
  EXPECT_EQ(nullptr, root.HitTest(90, 90, false, true));
  EXPECT_EQ(nullptr, root.HitTest(200, 10, true, true));
  below->SetVisible(false);
  above->SetVisible(false);
  EXPECT_EQ(nullptr, root.HitTest(10, 10, true, true));
}

TEST(ContainerTest, OwnershipOfChildren) {
  auto root = std::make_unique<Container>();
  EXPECT_EQ(-1, root->AddChild(nullptr));
  EXPECT_EQ(nullptr, root->AddChild(std::unique_ptr<Control>()));
  EXPECT_TRUE(root->children().empty());
  CountingControl kept;
  Control* owned = new Control;
  EXPECT_EQ(0, root->AddChild(owned));
  EXPECT_EQ(1, root->AddHeldChild(&kept));
  EXPECT_EQ(root.get(), kept.parent());
  root.reset();  // deletes |owned|, detaches |kept|
  EXPECT_EQ(nullptr, kept.parent());

  Container a, b;
  Control* moving = new Control;
  moving->SetParent(&a);
  moving->SetParent(&b);
  EXPECT_TRUE(a.children().empty());
  EXPECT_EQ(1u, b.children().size());
  EXPECT_EQ(&b, moving->parent());
}

// Records its end; may own a sibling, which it deletes with itself.
class EndingControl : public Control {
 public:
  EndingControl(int name, std::vector<int>* ended)
      : name_(name), ended_(ended) {}
  ~EndingControl() override {
    ended_->push_back(name_);
    delete owned_sibling;
  }
  Control* owned_sibling = nullptr;

 private:
  const int name_;
  std::vector<int>* ended_;
};

// A container of many children ends them front first, in one pass, and a
// child that takes a sibling with it leaves nothing to be deleted twice.
TEST(ContainerTest, ChildrenEndFrontFirstWithTheSiblingsTheyOwn) {
  std::vector<int> ended;
  auto root = std::make_unique<Container>();
  const int kChildren = 20000;
  std::vector<EndingControl*> children;
  for (int i = 0; i < kChildren; ++i) {
    children.push_back(new EndingControl(i, &ended));
    root->AddChild(children.back());
  }
  children[1]->owned_sibling = children[5];
  root.reset();
  std::vector<int> expected = {0, 1, 5};
  for (int i = 2; i < kChildren; ++i) {
    if (i != 5)
      expected.push_back(i);
  }
  EXPECT_EQ(expected, ended);
}

// Counts the children that reach its AddChild override.
class AddCountingContainer : public Container {
 public:
  using Container::AddChild;
  int AddChild(Control* child) override {
    ++adds;
    return Container::AddChild(child);
  }
  int adds = 0;
};

// A child handed over by unique pointer is the parent's (through a
// subclass's AddChild too) and goes with whichever parent it has last; a
// held child is never deleted by a tree, wherever it moves, and leaves the
// lists when it ends first; one already there becomes held in place.
TEST(ContainerTest, OwnedAndHeldChildren) {
  std::vector<int> ended;
  EndingControl held(1, &ended);
  auto root = std::make_unique<AddCountingContainer>();
  EndingControl* owned =
      root->AddChild(std::make_unique<EndingControl>(0, &ended));
  EXPECT_EQ(root.get(), owned->parent());
  EXPECT_EQ(1, root->AddHeldChild(&held));
  EXPECT_EQ(1, root->AddHeldChild(&held));  // already there: stays put
  {
    EndingControl early(2, &ended);
    root->AddHeldChild(&early);
  }
  EXPECT_EQ(3, root->adds);
  EXPECT_EQ((std::vector<Control*>{owned, &held}), root->children());
  {
    Container other;
    EndingControl* moved =
        root->AddChild(std::make_unique<EndingControl>(3, &ended));
    moved->SetParent(&other);
    held.SetParent(&other);
    root.reset();
    EXPECT_EQ((std::vector<int>{2, 0}), ended);
    EXPECT_EQ((std::vector<Control*>{moved, &held}), other.children());
  }
  EXPECT_EQ((std::vector<int>{2, 0, 3}), ended);
  EXPECT_EQ(nullptr, held.parent());
}

// A child listed held as it was made (a row joins its view so) and then
// handed over by unique pointer keeps its place, is listed once and goes
// with the container once.
TEST(ContainerTest, AHeldChildHandedOverBecomesOwnedInPlace) {
  std::vector<int> ended;
  auto root = std::make_unique<AddCountingContainer>();
  EndingControl* first =
      root->AddChild(std::make_unique<EndingControl>(0, &ended));
  auto made = std::make_unique<EndingControl>(1, &ended);
  EndingControl* row = made.get();
  root->AddHeldChild(row);
  EndingControl* last =
      root->AddChild(std::make_unique<EndingControl>(2, &ended));
  EXPECT_EQ(row, root->AddChild(std::move(made)));
  EXPECT_EQ(3, root->adds);
  EXPECT_EQ((std::vector<Control*>{first, row, last}), root->children());
  EXPECT_EQ((std::vector<Control*>{first, row, last}), root->tab_order());
  root.reset();
  EXPECT_EQ((std::vector<int>{0, 1, 2}), ended);
}

class SkinnedControlTest : public testing::Test {
 protected:
  SkinnedControlTest() { SkinManager::SetGlobal(&manager_); }
  ~SkinnedControlTest() override { SkinManager::SetGlobal(nullptr); }

  void Load(const char* definition) {
    TestSkin skin;
    skin.definition = definition;
    skin.files["frame.png"] = MakePng(9, 9, 0xFF102030);
    ASSERT_TRUE(skin.WriteFolder(folder_.Path("skin")));
    manager_.Load(folder_.WidePath("skin"));
  }

  SkinManager manager_;
  test_support::TempFolder folder_;
};

TEST_F(SkinnedControlTest, ControlsTakeGeometryTextAndFrameFromTheSkin) {
  Load(
      "<SkinRoot><Common><Control TextSize=\"15\"/>"
      "<Container FramePic=\"frame.png\" FrameSep=\"3,3,6,6\"/></Common>"
      "<Forms><Main Name=\"Main\" Position=\"0,0,400,300\">"
      "<Item Name=\"Mid\" Anchors=\"top\" Position=\"150,100,250,120\"/>"
      "<Panel Name=\"Top\" Position=\"10,20,110,60\" Anchors=\"left,right\""
      " Constraints=\"50,10,200,100\" TextColor=\"0x80FF0000\">"
      "<Item Name=\"Label\" Position=\"1,2,3\" TextSize=\"20\"/>"
      "<Item Name=\"After\" Position=\"5,5,25,15\"/></Panel>"
      "<Item Name=\"Bare\" Constraints=\"30,8,9999,9999\"/>"
      "</Main></Forms></SkinRoot>");
  Container root;
  root.set_element_name("main");
  Container* top = new Container;
  top->set_element_name("TOP");
  Control* label = new Control;
  label->set_element_name("Label");
  Control* after = new Control;
  after->set_element_name("After");
  Control* bare = new Control;
  bare->set_element_name("Bare");
  root.AddChild(top);
  top->AddChild(label);
  top->AddChild(after);
  root.AddChild(bare);
  Control* mid = new Control;
  mid->set_element_name("Mid");
  root.AddChild(mid);

  manager_.ApplySkinToControl(&root, true);
  ExpectRect(RectOf(10, 20, 110, 60), top->GetBounds());
  EXPECT_EQ(kAnchorLeft | kAnchorRight, top->anchors());
  EXPECT_EQ(50, top->min_width());
  EXPECT_EQ(200, top->max_width());
  EXPECT_EQ(0x80FF0000u, top->text_color());
  EXPECT_EQ(12, top->text_size());  // "Container" sets no size
  ASSERT_NE(nullptr, top->frame_picture());
  ExpectRect(RectOf(3, 3, 6, 6), *top->frame_center());
  // "1,2,3" is a malformed value: it alone is passed over, the rest of that
  // control's skin and its siblings' apply.
  EXPECT_EQ(20, label->text_size());
  ExpectRect(RectOf(5, 5, 25, 15), after->GetBounds());
  // No "Position": (0, 0, 0, 0) widened to the minimum size.
  ExpectRect(RectOf(0, 0, 30, 8), bare->GetBounds());
  EXPECT_EQ(15, bare->text_size());  // from the class element

  // A child without horizontal anchors keeps its distance from the centre.
  EXPECT_EQ(50, mid->center_offset_x());
  RECT wider = RectOf(0, 0, 500, 300);
  root.SetBounds(&wider);
  ExpectRect(RectOf(200, 100, 300, 120), mid->GetBounds());
  ExpectRect(RectOf(10, 20, 210, 60), top->GetBounds());  // left and right

  // Controls of no element get the class element only.
  Control* late = new Control;
  top->AddChild(late);
  manager_.ApplySkinToControl(late, true);
  EXPECT_EQ(nullptr, manager_.BoundNode(late));
  EXPECT_EQ(15, late->text_size());
}

}  // namespace
}  // namespace velk_ui
