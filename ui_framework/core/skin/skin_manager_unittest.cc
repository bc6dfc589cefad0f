/*
 * Exercises the skin manager and its order of picture names with small skins made in memory. A
 * test writes a TestSkin to its own temporary folder, as a skin folder or as a package, loads it
 * by path and compares what the manager then reports: attribute sets, pictures, colours and drawn
 * pixels. Writing has to come before loading, and a picture pointer has to be fetched again after
 * a load, because a load frees the pictures. The fixture's manager is also the process-wide one,
 * which the static text colour call depends on.
 */
#include "ui_framework/core/skin/skin_manager.h"

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/drawing/typeface.h"
#include "ui_framework/core/skin/skin_test_util.h"

namespace velk_ui {
namespace {

using test_support::TempFolder;

// The expected values in the tests repeat the ones written here. NotUsed stands beside a real
// class so that a lookup has something to refuse.
const char kDefinition[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<SkinRoot MainBack=\"main_bg.png\" MainColor=\"0xFF3A7BD5\" "
    "TipsBack=\"tips.png\">"
    "<Common><Button TextSize=\"12\"/><NotUsed TextSize=\"1\"/></Common>"
    "<Forms><Form Name=\"MainForm\" Position=\"100,100,1080,740\">"
    "<Panel Name=\"TopPanel\" Anchors=\"left,top,right\"/></Form></Forms>"
    "</SkinRoot>";

TestSkin Skin() {
  TestSkin skin;
  skin.definition = kDefinition;
  skin.files["main_bg.png"] = MakePng(4, 2, 0xFF204060);
  skin.files["tips.png"] = MakePng(3, 3, 0x80FFFFFF);
  // Present in the skin but three bytes long, so decoding fails; none.png covers the other
  // failure, a name the skin lacks.
  skin.files["broken.png"] = {1, 2, 3};
  return skin;
}

// Each test gets a fresh manager, installed as the global one. The destructor body runs before the
// members are destroyed, so the global pointer is reset while manager_ still lives and is not left
// dangling for the next test.
class SkinManagerTest : public testing::Test {
 protected:
  SkinManagerTest() { SkinManager::SetGlobal(&manager_); }
  ~SkinManagerTest() override { SkinManager::SetGlobal(nullptr); }

  SkinManager manager_;
  TempFolder folder_;
};

// A folder and a package of the same skin read the same.
TEST_F(SkinManagerTest, LoadsFoldersAndPackagesAlike) {
  TestSkin skin = Skin();
  ASSERT_TRUE(skin.WriteFolder(folder_.Path("skin")));
  ASSERT_TRUE(skin.WritePackage(folder_.Path("qirvo.bin")));
  // One manager takes both forms in turn, so the second round also checks that a load replaces a
  // skin already there.
  for (const std::string& name :
       {folder_.Path("skin"), folder_.Path("qirvo.bin")}) {
    SCOPED_TRACE(name);
    manager_.Load(test_support::Wide(name));
    EXPECT_TRUE(manager_.loaded());
    ASSERT_NE(nullptr, manager_.root_set());
    EXPECT_EQ(0xFF3A7BD5u, *manager_.root_set()->GetColor("MainColor"));
    // The root set carries the root's attributes alone; Common and Forms are reached through their
    // own sets.
    EXPECT_TRUE(manager_.root_set()->children().empty());
    ASSERT_NE(nullptr, manager_.FindClassNode("button"));
    EXPECT_EQ(nullptr, manager_.FindClassNode("NotUsed"));
    EXPECT_EQ(nullptr, manager_.FindClassNode("notused"));
    ASSERT_NE(nullptr, manager_.forms_set());
    SkinAttributeSet* form = manager_.forms_set()->FindChild("mainform");
    ASSERT_NE(nullptr, form);
    // The three names left, top and right combine to 7, the three lowest bits (1 + 2 + 4).
    EXPECT_EQ(7u, *form->FindChild("TopPanel")->GetAnchors());

    const Bitmap* back = manager_.GetPicture(L"main_bg.png");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(4, back->width());
    EXPECT_EQ(0xFF204060u, back->At(3, 1));
    // Equal pointers show that both spellings reach one cache entry, not two decoded copies.
    EXPECT_EQ(back, manager_.GetPicture(L"MAIN_BG.PNG"));  // cached
    EXPECT_EQ(nullptr, manager_.GetPicture(L"broken.png"));
    EXPECT_EQ(nullptr, manager_.GetPicture(L"none.png"));
    EXPECT_EQ(nullptr, manager_.GetPicture(L""));
    EXPECT_EQ(nullptr, manager_.GetPicture(nullptr));
  }
}

// A definition read ahead on another thread loads as the skin read in
// place, pictures from its package included; one read for another skin is
// not taken for this one.
TEST_F(SkinManagerTest, TakesADefinitionReadAheadOfItsOwnSkinOnly) {
  TestSkin skin = Skin();
  ASSERT_TRUE(skin.WritePackage(folder_.Path("qirvo.bin")));
  TestSkin other = Skin();
  other.definition = "<SkinRoot MainColor=\"0xFF102030\"/>";
  ASSERT_TRUE(other.WriteFolder(folder_.Path("other")));
  const std::wstring package = folder_.WidePath("qirvo.bin");

  std::unique_ptr<SkinManager::Definition> ahead;
  std::thread reader([&] { ahead = SkinManager::ReadDefinition(package); });
  // The join makes the write to |ahead| visible here before the definition is moved into the
  // manager.
  reader.join();
  manager_.Load(package, std::move(ahead));
  ASSERT_NE(nullptr, manager_.root_set());
  EXPECT_EQ(0xFF3A7BD5u, *manager_.root_set()->GetColor("MainColor"));
  ASSERT_NE(nullptr, manager_.forms_set());
  EXPECT_NE(nullptr, manager_.forms_set()->FindChild("MainForm"));
  // The picture is read only now, from the package that came over inside the definition.
  const Bitmap* back = manager_.GetPicture(L"main_bg.png");
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0xFF204060u, back->At(3, 1));

  // The definition carries the package's name, which differs from the one asked for, so Load drops
  // it and reads the folder itself.
  manager_.Load(folder_.WidePath("other"),
                SkinManager::ReadDefinition(package));
  ASSERT_NE(nullptr, manager_.root_set());
  EXPECT_EQ(0xFF102030u, *manager_.root_set()->GetColor("MainColor"));
  // This skin has no Forms element; a set here would come from the package or be left from the
  // load before.
  EXPECT_EQ(nullptr, manager_.forms_set());
}

TEST_F(SkinManagerTest, AFailedPictureStaysFailedUntilTheSkinReloads) {
  TestSkin skin = Skin();
  ASSERT_TRUE(skin.WriteFolder(folder_.Path("skin")));
  manager_.Load(folder_.WidePath("skin"));
  // Asking before the file exists is what records the failure; without this call the next lookup
  // would find the picture.
  EXPECT_EQ(nullptr, manager_.GetPicture(L"late.png"));
  ASSERT_TRUE(test_support::WriteFileBytes(folder_.Path("skin/late.png"),
                                           MakePng(1, 1, 0xFF000000)));
  EXPECT_EQ(nullptr, manager_.GetPicture(L"late.png"));
  manager_.Load(folder_.WidePath("skin"));
  EXPECT_NE(nullptr, manager_.GetPicture(L"late.png"));
}

// Whatever is missing or damaged, the manager loads an empty definition.
TEST_F(SkinManagerTest, MissingOrDamagedSkinsLoadEmpty) {
  TestSkin not_xml;
  not_xml.definition = "<<<";
  ASSERT_TRUE(not_xml.WritePackage(folder_.Path("not_xml.bin")));
  ASSERT_TRUE(not_xml.WriteFolder(folder_.Path("not_xml")));
  ASSERT_TRUE(test_support::WriteFileBytes(folder_.Path("garbage.bin"),
                                           std::string("garbage")));
  TestSkin empty;
  ASSERT_TRUE(empty.WritePackage(folder_.Path("empty_definition.bin")));
  // Well-formed XML whose root has another name counts as no definition, just as broken XML does.
  TestSkin wrong_root;
  wrong_root.definition = "<Other A=\"1\"/>";
  ASSERT_TRUE(wrong_root.WritePackage(folder_.Path("wrong_root.bin")));

  // An absolute path without a file and a relative name are both taken as skin folders, which do
  // not exist here either.
  for (const std::string& name :
       {folder_.Path("none"), folder_.Path("none.bin"),
        folder_.Path("not_xml.bin"), folder_.Path("not_xml"),
        folder_.Path("garbage.bin"), folder_.Path("empty_definition.bin"),
        folder_.Path("wrong_root.bin"), std::string("relative.bin")}) {
    SCOPED_TRACE(name);
    manager_.Load(test_support::Wide(name));
    EXPECT_TRUE(manager_.loaded());
    EXPECT_EQ(nullptr, manager_.root_set());
    EXPECT_EQ(nullptr, manager_.FindClassNode("Button"));
    EXPECT_EQ(nullptr, manager_.forms_set());
    EXPECT_EQ(nullptr, manager_.GetPicture(L"main_bg.png"));
  }
}

TEST_F(SkinManagerTest, BackgroundPictureAndColour) {
  TestSkin skin = Skin();
  skin.files["grey.png"] = MakePng(2, 2, 0xFF101010, {{0, 0xFF303030}});
  ASSERT_TRUE(skin.WritePackage(folder_.Path("qirvo.bin")));
  manager_.Load(folder_.WidePath("qirvo.bin"));
  const Bitmap* back = manager_.GetPicture(L"main_bg.png");
  const Bitmap* grey = manager_.GetPicture(L"grey.png");

  // A colour without any picture is taken.
  manager_.SetBackground(nullptr, 0x003A7BD5);
  // The alpha byte given as 00 comes back as FF: the main colour is kept opaque.
  EXPECT_EQ(0xFF3A7BD5u, manager_.main_color());
  // A picture with colour 0 gives its average colour.
  manager_.SetBackground(grey, 0);
  // Three pixels of 0x10 and one of 0x30 average (3 * 16 + 48) / 4 = 24, which is 0x18 in each
  // channel.
  EXPECT_EQ(0xFF181818u, manager_.main_color());
  // The same picture again changes nothing, whatever the colour.
  manager_.SetBackground(grey, 0xFF00FF00);
  EXPECT_EQ(0xFF181818u, manager_.main_color());
  manager_.SetBackground(back, 0xFF102030);
  EXPECT_EQ(0xFF102030u, manager_.main_color());
  EXPECT_EQ(back, manager_.background());
  // No picture and no colour: black.
  manager_.SetBackground(nullptr, 0);
  EXPECT_EQ(0xFF000000u, manager_.main_color());
  EXPECT_EQ(nullptr, manager_.background());
}

TEST_F(SkinManagerTest, TextAndTintColoursFollowTheMainColour) {
  // The switch lies between two neighbouring greys: 0xBF (191) still counts as light and gets
  // black text, 0xBE (190) gets white.
  manager_.SetBackground(nullptr, 0xFFBFBFBF);
  EXPECT_EQ(0xFF000000u, SkinManager::GetTextColor());
  manager_.SetBackground(nullptr, 0xFFBEBEBE);
  EXPECT_EQ(0xFFFFFFFFu, SkinManager::GetTextColor());

  manager_.SetBackground(nullptr, 0xFF0000FF);  // blue hue
  // Red turns to blue because only the hue is replaced; the alpha 0x80 stays. A grey has no
  // saturation, so a new hue leaves it as it is.
  EXPECT_EQ(0x800000FFu, manager_.TintColor(0x80FF0000));
  EXPECT_EQ(0xFF808080u, manager_.TintColor(0xFF808080));  // grey stays

  SkinManager::SetGlobal(nullptr);
  EXPECT_EQ(0xFF000000u, SkinManager::GetTextColor());
  SkinManager untinted;
  // A new manager's main colour is 0, which means none, so the colour passes through.
  EXPECT_EQ(0x12345678u, untinted.TintColor(0x12345678));
}

TEST_F(SkinManagerTest, DrawsTheBackgroundAtAnAlpha) {
  TestSkin skin = Skin();
  ASSERT_TRUE(skin.WriteFolder(folder_.Path("skin")));
  manager_.Load(folder_.WidePath("skin"));
  Bitmap device;
  // Larger than the 4 by 2 picture in both directions, so pixels beyond its edge can be checked.
  device.Allocate(6, 3);
  Canvas canvas(device);

  manager_.SetBackground(nullptr, 0xFF112233);
  manager_.DrawBackground(255, &canvas);
  canvas.Flush();
  EXPECT_EQ(0xFF112233u, device.At(5, 2));

  device.Erase(0);
  manager_.SetBackground(manager_.GetPicture(L"main_bg.png"), 0);
  manager_.DrawBackground(255, &canvas);
  canvas.Flush();
  EXPECT_EQ(0xFF204060u, device.At(3, 1));
  // The picture is drawn at its own size, neither stretched nor repeated, and the main colour does
  // not fill the rest.
  EXPECT_EQ(0u, device.At(4, 1));  // outside the picture

  device.Erase(0);
  manager_.DrawBackground(128, &canvas);
  canvas.Flush();
  // An opaque pixel drawn at 128 over a cleared device leaves alpha 128, or 0x80.
  EXPECT_EQ(0x80u, device.At(0, 0) >> 24);
  // The device is not erased first: drawing the copy composed for 128 once more would raise the
  // alpha to about 0xC0.
  manager_.DrawBackground(0, &canvas);
  canvas.Flush();
  EXPECT_EQ(0x80u, device.At(0, 0) >> 24);  // nothing drawn
}

TEST_F(SkinManagerTest, DefaultFaceAndTextPath) {
  // The layer's fonts list "微软雅黑", and its version is 6.1.
  EXPECT_EQ(L"微软雅黑", manager_.default_face());
  // No skin is loaded in this test, so the value is set at construction, in place of the member's
  // initial 12.
  EXPECT_EQ(15, manager_.default_text_size());
  EXPECT_FALSE(UseFreeTypeText());
  std::shared_ptr<Typeface> face = manager_.GetDefaultTypeface();
  EXPECT_EQ("微软雅黑", face->family());
  // The face is made once and kept; a second call returns the same object.
  EXPECT_EQ(face, manager_.GetDefaultTypeface());
}

// Picture names order without regard to ASCII letter case, whatever else
// they hold, and the same through either kind of key.
TEST(WideNoCaseLessTest, OrdersNamesWithoutRegardToCase) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int order;  // -1 a first, 0 the same name, 1 b first
  } const cases[] = {
      {L"Main_BG.png", L"main_bg.PNG", 0},
      {L"歌单_Back.PNG", L"歌单_back.png", 0},
      {L"a.png", L"B.png", -1},
      {L"_x", L"Zx", -1},  // '_' sorts before the letters' lower case
      {L"ab", L"ABC", -1},
      {L"z", L"歌", -1},
      {L"", L"a", -1},
  };
  const WideNoCaseLess less;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    const std::wstring a = c.a, b = c.b;
    // Both directions are asked because equality shows only as false both ways, which is how the
    // map recognises one name. The pointer overloads must agree with the string one, or a lookup
    // could miss a stored picture.
    EXPECT_EQ(c.order < 0, less(a, b));
    EXPECT_EQ(c.order > 0, less(b, a));
    EXPECT_EQ(c.order < 0, less(c.a, b));
    EXPECT_EQ(c.order > 0, less(b, c.a));
  }
}

}  // namespace
}  // namespace velk_ui
