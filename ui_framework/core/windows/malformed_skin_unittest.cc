// A malformed attribute costs that attribute alone: the rest of the
// window's and its controls' skin still applies, and the window keeps
// placing its native children.

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/temp_folder.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/controls/window_control.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/ui_shutdown.h"

namespace velk_ui {
namespace {

void PumpSkinLoad() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageW(&message);
}

class MalformedSkinTest : public testing::Test {
 protected:
  MalformedSkinTest() {
    SkinManager::SetGlobal(&manager_);
    TestSkin skin;
    skin.definition =
        "<SkinRoot MainColor=\"0xFF2030\" DefaultTextSize=\"x13\">"
        "<Common><Container Constraints=\"1,2,500,600\"/></Common><Forms>"
        "<Broken Name=\"Broken\" Position=\"100,100,300,200\""
        " ClipPic=\"clip.png\" ClipSep=\"4,x\" FrameBorders=\"2\""
        " FramePic=\"frame.png\" FrameSep=\"3,3,6,6\" TextSize=\"14\">"
        "<Host Name=\"Host\" Position=\"20,30,120,80\" Anchors=\"middle\"/>"
        "<Body Name=\"Body\" Position=\"10,10,40,40\" Constraints=\"1,2\""
        " TextColor=\"0xFF445566\" TextSize=\"9\"/>"
        "</Broken></Forms></SkinRoot>";
    skin.files["clip.png"] = MakePng(8, 8, 0xFFFFFFFF, {{0, 0}});
    skin.files["frame.png"] = MakePng(9, 9, 0xFF808080);
    EXPECT_TRUE(skin.WriteFolder(folder_.Path("skin")));
    manager_.Load(folder_.WidePath("skin"));
  }
  ~MalformedSkinTest() override {
    PumpSkinLoad();
    UiShutdown();
    SkinManager::SetGlobal(nullptr);
  }

  test_support::TempFolder folder_;
  SkinManager manager_;
};

TEST_F(MalformedSkinTest, AMalformedAttributeLeavesTheRestOfTheWindowSkinned) {
  EXPECT_NO_THROW(manager_.ApplyRootAttributes());

  Form window;
  window.set_element_name("Broken");
  WindowControl* host = new WindowControl;
  host->set_element_name("Host");
  window.AddChild(host);
  Container* body = new Container;
  body->set_element_name("Body");
  window.AddChild(body);
  ASSERT_TRUE(window.Create(nullptr));
  window.ShowWindow(true, false);
  PumpSkinLoad();

  // The window: placed and framed; the malformed clip margins and borders
  // read as absent.
  EXPECT_EQ(100, window.GetLeft());
  EXPECT_EQ(200, window.GetWidth());
  EXPECT_EQ(14, window.text_size());
  EXPECT_NE(nullptr, window.frame_picture());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(0, window.clip_margins()[i]);
    EXPECT_EQ(0, window.frame_borders()[i]);
  }
  // The children: placed by "Position"; malformed constraints fall back on
  // the class node's, malformed anchors on the default.
  EXPECT_EQ(20, host->GetLeft());
  EXPECT_EQ(30, host->GetTop());
  EXPECT_EQ(kAnchorLeft | kAnchorTop, host->anchors());
  EXPECT_EQ(10, body->GetLeft());
  EXPECT_EQ(9, body->text_size());
  EXPECT_EQ(0xFF445566u, body->text_color());
  EXPECT_EQ(1, body->min_width());
  EXPECT_EQ(600, body->max_height());

  // The native child still follows its control.
  RECT moved = {40, 50, 140, 100};
  host->SetBounds(&moved);
  window.SyncNativeWindow();
  RECT native;
  ASSERT_TRUE(GetWindowRect(host->GetHwnd(), &native));
  EXPECT_EQ(100 + 40, native.left);
  EXPECT_EQ(100 + 50, native.top);
  DestroyWindow(window.GetHwnd());
}

// The form hears of its window state and of frame refreshes.
TEST_F(MalformedSkinTest, FormsFollowTheWindowStateNotice) {
  Form form;
  form.set_element_name("Broken");
  ASSERT_TRUE(form.Create(nullptr));
  EXPECT_EQ(0, form.window_state());
  SendMessageW(form.GetHwnd(), UIM_WINDOWSTATE, 2, 0);
  EXPECT_EQ(2, form.window_state());
  form.ShowWindow(true, false);
  form.Maximize();
  EXPECT_EQ(1, form.window_state());
  form.Restore();
  EXPECT_EQ(0, form.window_state());
  EXPECT_EQ(0, SendMessageW(form.GetHwnd(), UIM_REFRESHFRAME, 0, 0));
  DestroyWindow(form.GetHwnd());
}

}  // namespace
}  // namespace velk_ui
