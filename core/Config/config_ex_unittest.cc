/*
 * Checks the settings against real ini files in a temporary directory: the defaults of the key
 * table, reading and delayed saving, packed values, and computed folders. Each test calls Load
 * itself, and where no file was written it expects false and goes on with the defaults. Values set
 * are read back through the getters, which see the copy in memory, or through OnDisk, which opens
 * the file separately and so shows only what the save timer has written. WaitForSaveTick runs the
 * message loop to get from the one state to the other.
 */
#include "core/Config/config_ex.h"

#include <fstream>
#include <string>
#include <vector>

#include "base/utf_string_conversions.h"
#include "common/auto_save_file.h"
#include "common/ini_file.h"
#include "core/Config/config_test_util.h"
#include "platform/files.h"

namespace {

// Uses the base fixture's temporary directory and message loop, the latter being what drives the
// save timer.
class ConfigExTest : public ConfigTestBase {
 protected:
  ConfigEx* config() { return ConfigEx::GetInstance(); }

  void WriteIni(const std::string& utf8_lines) {
    // Binary mode keeps the line ends exactly as given. Lines passed in need their own "\r\n" and
    // land in the QirvoConfig section, after a UTF-8 byte order mark.
    std::ofstream out(temp_dir_ + "/qirvo.ini", std::ios::binary);
    out << "\xEF\xBB\xBF[QirvoConfig]\r\n" << utf8_lines;
  }

  // The ini as another reader finds it on disk.
  std::wstring OnDisk(const std::wstring& key) {
    // A new CIniFile for each call, so values still waiting in the settings object's memory cannot
    // show up here.
    CIniFile ini(TempPath("qirvo.ini"));
    EXPECT_TRUE(ini.Load());
    // The marker tells an absent key from one stored with an empty value.
    return ini.GetString(L"QirvoConfig", key, L"<missing>");
  }

  // Runs the loop until the auto-save timer has ticked once.
  bool WaitForSaveTick() {
    // Call this only after Load and with a change waiting: the tick is what quits the loop, and
    // the timer stays stopped when there is nothing to save.
    bool wrote = false;
    config()->settings_file()->SetTimerTickCallbackForTesting(
        [&wrote](bool saved) {
          wrote = saved;
          MessageLoop::current()->Quit();
        });
    loop_.Run();
    // The callback holds a reference to the local above, so it must be removed before this
    // returns; a later tick would otherwise write to a dead variable.
    config()->settings_file()->SetTimerTickCallbackForTesting(nullptr);
    return wrote;
  }
};

// Every key's text and default, read through its type's operation on a
// fresh start without a settings file.
TEST_F(ConfigExTest, EveryKeyHasItsDefault) {
  // Load fails because no file exists, yet the file object stays. The getters below therefore go
  // through the ini lookup and its fallback, not through the early return used before Load.
  EXPECT_FALSE(config()->Load(TempPath("qirvo.ini")));
  struct Case {
    ConfigKey key;
    const wchar_t* text;
    std::wstring expected;  // as the key's own getter answers, in text
  };
  // Texts and defaults are spelled out instead of taken from the table, so that a changed key text
  // or a shifted row shows up as a failure.
  const Case cases[] = {
      {kConfigAutoLaunch, L"AutoLaunch", L"0"},
      {kConfigAsDefaultPlayer, L"AsDefaultPlayer", L"1"},
      {kConfigCloseSelection, L"CloseSelection", L"0"},
      {kConfigBindWeiboAccount, L"BindWeiboAccount", L"0"},
      {kConfigBindQQAccount, L"BindQQAccount", L"0"},
      {kConfigDownloadDirectory, L"DownloadDirectory", L"callback"},
      {kConfigCacheDirectory, L"CacheDirectory", L"callback"},
      {kConfigLyricDirectory, L"LyricDirectory", L"callback"},
      {kConfigSingerHeaderDirectory, L"SingerHeaderDirectory", L"callback"},
      {kConfigChannelPictureDirectory, L"ChannelPictureDirectory", L"callback"},
      {kConfigSongListPictureDirectory, L"SongListPictureDirectory",
       L"callback"},
      {kConfigUserHeadCacheDirectory, L"UserHeadCacheDirecotry", L"callback"},
      {kConfigCacheLimitSizeInByte, L"CacheLimitSizeInByte", L"536870912"},
      {kConfigMaxDownloadingCount, L"MaxDownloadingCount", L"4"},
      {kConfigMaxDownloadSpeedIndex, L"MaxDownloadSpeedIndex", L"0"},
      {kConfigDownloadQualityLevel, L"DownloadQualityLevel", L"3"},
      {kConfigPlayOnlineQualityLevel, L"PlayOnlineQualityLevel", L"3"},
      {kConfigDesktopLyricFont, L"DesktopLyricFont", L"黑体|28|700|0|0|0"},
      {kConfigDesktopLyricSingleLine, L"DesktopLyrycSingleLine", L"0"},
      {kConfigDesktopLyricUnplayHistoryColorList,
       L"DesktopLyricUnplayHistoryColorList",
       L"4289440683|4294902015|4294967040"},
      {kConfigDesktopLyricPlayedHistoryColorList,
       L"DesktopLyricPlayedHistoryColorList",
       L"4282626528|4294902015|4294967040"},
      {kConfigDesktopLyricTransparent, L"DesktopLyricTransparent", L"0"},
      {kConfigDesktopLyricLock, L"DesktopLyricLock", L"0"},
      {kConfigDesktopLyricVisible, L"DesktopLyricVisible", L"1"},
      {kConfigDesktopLyricWindowPosition, L"DesktopLyricWindowPosition",
       L"-1|-1|-1|-1"},
      {kConfigMakeLyricSaveDirectory, L"MakeLyricSaveDirectory", L"callback"},
      {kConfigHotKeyPlayPause, L"HotKeyPlayPause", L"1616"},
      {kConfigHotKeyPlayPrev, L"HotKeyPlayPrev", L"3621"},
      {kConfigHotKeyPlayNext, L"HotKeyPlayNext", L"3623"},
      {kConfigHotKeyUpVolume, L"HotKeyUpVolume", L"3622"},
      {kConfigHotKeyDownVolume, L"HotKeyDownVolume", L"3624"},
      {kConfigHotKeyWindowMode, L"HotKeyWIndowMode", L"1613"},
      {kConfigHotKeyDesktopLyricVisible, L"HotKeyDesktopLyricVisible", L"1604"},
      {kConfigHotKeyDesktopLyricLock, L"HotKeyDesktopLyricLock", L"1605"},
      {kConfigEnableShutDownSystemTimer, L"EnableShutDownSystemTimer", L"0"},
      {kConfigTimeOfShutDownSystem, L"TimeOfShutDownSystem", L"0"},
      {kConfigEnableStopPlayTimer, L"EnableStopPlayTimer", L"0"},
      {kConfigTimeOfStopPlay, L"TimeOfStopPlay", L"0"},
      {kConfigShutDownAfterDownloadFinish, L"ShutDownAfterDownloadFinish",
       L"0"},
      {kConfigPlayMode, L"PlayMode", L"0"},
      {kConfigSoundVolume, L"SoundVolume", L"100"},
      {kConfigSoundVolumeMute, L"SoundVolumeMute", L"0"},
      {kConfigMyRadioExpand, L"MyRadioExpand", L"1"},
      {kConfigCurrentPlayQueue, L"CurrentPlayQueue", L"0"},
      {kConfigPlayProgress, L"PlayProgress", L"0|-1|0"},
      {kConfigChannelProgress, L"ChannelProgress", L"0|-1|0"},
      {kConfigMiniWindowPosition, L"MiniWindowPosition", L"-1|-1|-1|-1"},
      {kConfigUrlItemUpdateInterval, L"UrlItemUpdateInterval", L"86400"},
      {kConfigLastStartTime, L"LastStartTime", L"0"},
      {kConfigEnableLogFile, L"EnableLogFile", L"0"},
      {kConfigMiniWindowShowList, L"MiniWindowShowList", L"1"},
      {kConfigLastCheckUpgradeTime, L"LastCheckUpgradeTime", L"0"},
      {kConfigAlertUpgradIntervalDay, L"AlertUpgradIntervalDay", L"0"},
  };
  // The table has 55 rows, two of them reserved. A new key needs a case above and a higher count
  // here.
  ASSERT_EQ(53u, sizeof(cases) / sizeof(cases[0]));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ConfigEx::Entry& entry = config()->entry(c.key);
    EXPECT_EQ(c.text, entry.key);
    std::wstring got;
    // The table's own type picks the getter, so an entry with the wrong type tends to show as a
    // wrong value.
    switch (entry.type) {
      case ConfigEx::kBool:
        got = config()->GetBool(c.key) ? L"1" : L"0";
        break;
      case ConfigEx::kInt:
        got = std::to_wstring(config()->GetInt(c.key));
        break;
      case ConfigEx::kInt64:
        got = std::to_wstring(config()->GetInt64(c.key));
        break;
      case ConfigEx::kText:
        // GetString gives the raw "callback" for folder keys; GetFolder would compute the path and
        // make it on disk.
        got = config()->GetString(c.key);
        break;
      case ConfigEx::kNone:
        // Reserved keys have no getter of their own and must not be listed among the cases; they
        // are checked after the loop.
        ADD_FAILURE();
    }
    EXPECT_EQ(c.expected, got);
  }
  EXPECT_EQ(L"", config()->entry(kConfigReserved5).key);
  EXPECT_EQ(L"", config()->entry(kConfigReserved6).key);
}

TEST_F(ConfigExTest, LoadReadsAndTheTimerSavesChanges) {
  // Besides plain numbers, this holds a bool that is neither 0 nor 1, a number with letters behind
  // it and a text without digits.
  WriteIni(
      "SoundVolume=35\r\nAutoLaunch=2\r\nPlayMode=12abc\r\n"
      "CacheLimitSizeInByte=lots\r\nHotKeyPlayNext=13623\r\n");
  ASSERT_TRUE(config()->Load(TempPath("qirvo.ini")));
  EXPECT_EQ(35, config()->GetInt(kConfigSoundVolume));
  // The stored 2 is true because GetBool only compares with 0.
  EXPECT_TRUE(config()->GetBool(kConfigAutoLaunch));
  // Leading digits count and the rest is ignored.
  EXPECT_EQ(12, config()->GetInt(kConfigPlayMode));
  // Without digits the key's default is answered, not 0. Fields inside packed values differ: there
  // a text without a number gives 0.
  EXPECT_EQ(536870912, config()->GetInt64(kConfigCacheLimitSizeInByte));
  EXPECT_EQ(13623, config()->GetInt64(kConfigHotKeyPlayNext));

  config()->SetInt(kConfigSoundVolume, 80);
  config()->SetBool(kConfigSoundVolumeMute, true);
  // Too large for 32 bits and negative, so both a narrowing and a lost sign would be noticed.
  config()->SetInt64(kConfigLastStartTime, -1700000000123LL);
  config()->SetString(kConfigPlayProgress, L"5|7|1");
  // The message loop has not run since the setters, so the timer had no chance to tick.
  EXPECT_EQ(L"35", OnDisk(L"SoundVolume"));  // Not yet: once a second.
  EXPECT_TRUE(WaitForSaveTick());
  EXPECT_EQ(L"80", OnDisk(L"SoundVolume"));
  EXPECT_EQ(L"1", OnDisk(L"SoundVolumeMute"));
  EXPECT_EQ(L"-1700000000123", OnDisk(L"LastStartTime"));
  EXPECT_EQ(L"5|7|1", OnDisk(L"PlayProgress"));
  // Saving leaves the copy in memory readable, and the decimal text converts back to the same
  // number.
  EXPECT_EQ(-1700000000123LL, config()->GetInt64(kConfigLastStartTime));

  // The same value again is no change: nothing waits to be saved, and
  // the save timer stays stopped.
  config()->SetInt(kConfigSoundVolume, 80);
  EXPECT_FALSE(config()->settings_file()->IsSaveTimerArmed());
}

TEST_F(ConfigExTest, PackedValues) {
  // The result is false, but the call is needed: without a file object the setters below would
  // drop their values.
  ASSERT_FALSE(config()->Load(TempPath("qirvo.ini")));
  struct RectCase {
    const wchar_t* stored;
    int left, top, right, bottom;
  };
  // Three or five fields leave every side at -1. With four, each is converted by itself: blanks
  // around 6 do no harm, and "x" gives 0 without spoiling its neighbours.
  const RectCase rects[] = {
      {L"10|20|30", -1, -1, -1, -1},
      {L"1|2|3|4", 1, 2, 3, 4},
      {L"1|2|3|4|5", -1, -1, -1, -1},
      {L"-5| 6 |x|8", -5, 6, 0, 8},
  };
  for (const RectCase& c : rects) {
    // Each round overwrites the same key and reads it at once, which works because the getters see
    // unsaved changes.
    config()->SetString(kConfigMiniWindowPosition, c.stored);
    ConfigRect rect = config()->GetRect(kConfigMiniWindowPosition);
    EXPECT_EQ(c.left, rect.left) << c.stored;
    EXPECT_EQ(c.top, rect.top) << c.stored;
    EXPECT_EQ(c.right, rect.right) << c.stored;
    EXPECT_EQ(c.bottom, rect.bottom) << c.stored;
  }
  ConfigRect rect;
  rect.left = 10;
  rect.top = -20;
  rect.right = 300;
  rect.bottom = 400;
  // SetRect does not check the order or sign of the sides; the negative top has to come through as
  // it is.
  config()->SetRect(kConfigDesktopLyricWindowPosition, rect);
  EXPECT_EQ(L"10|-20|300|400",
            config()->GetString(kConfigDesktopLyricWindowPosition));

  // Starting from the default font means the two flags not touched below stay false, which gives
  // the "0|0" at the end of the stored text.
  ConfigFont font = config()->GetFont(true);
  EXPECT_EQ(L"黑体", font.face);
  EXPECT_EQ(28, font.size);
  EXPECT_EQ(700, font.weight);
  EXPECT_FALSE(font.italic);
  font.face = L"Arial";
  font.size = 30;
  font.weight = 400;
  font.italic = true;
  config()->SetFont(font);
  EXPECT_EQ(L"Arial|30|400|1|0|0",
            config()->GetString(kConfigDesktopLyricFont));
  // Passing false reads the text just stored rather than the default.
  ConfigFont back = config()->GetFont(false);
  EXPECT_EQ(L"Arial", back.face);
  EXPECT_TRUE(back.italic);
  EXPECT_FALSE(back.flag2);
  // The face alone is longer than the limit, so the stored text is 99 letters with no separator or
  // number left.
  font.face = std::wstring(120, L'F');
  config()->SetFont(font);
  EXPECT_EQ(99u, config()->GetString(kConfigDesktopLyricFont).size());

  EXPECT_EQ(
      (std::vector<uint32_t>{0xFF43B1E0, 0xFFFF00FF, 0xFFFFFF00}),
      config()->GetColorList(kConfigDesktopLyricPlayedHistoryColorList, true));
  // Covers a leading blank and both signs. "-1" wraps round to 0xFFFFFFFF, while 4289440683 is
  // 0xFFABABAB in decimal.
  config()->SetString(kConfigDesktopLyricUnplayHistoryColorList,
                      L" 4289440683|+5|-1");
  EXPECT_EQ(
      (std::vector<uint32_t>{0xFFABABAB, 5, 0xFFFFFFFF}),
      config()->GetColorList(kConfigDesktopLyricUnplayHistoryColorList, false));
  // 0xFF000001 is 4278190081 in decimal; a signed conversion would store a negative number
  // instead.
  config()->SetColorList(kConfigDesktopLyricPlayedHistoryColorList,
                         {0xFF000001u, 2u});
  EXPECT_EQ(L"4278190081|2",
            config()->GetString(kConfigDesktopLyricPlayedHistoryColorList));
  EXPECT_EQ(L"", ConfigEx::ColorListToString({}));

  // The default hot key of "next": 0x27 with Ctrl, Alt and extended.
  int64_t next = config()->GetInt64(kConfigHotKeyPlayNext);
  // The default is 3623, or 14 * 256 + 39. The low byte 39 is 0x27, and the next byte 14 is 2 + 4
  // + 8, the three flags together.
  EXPECT_EQ(0x27, next & 0xFF);
  EXPECT_EQ(0x02 | 0x04 | 0x08, (next >> 8) & 0xFF);
}

TEST_F(ConfigExTest, ComputedFoldersFollowTheDownloadFolder) {
  // Nothing creates this directory beforehand; asking for a folder has to make the whole path.
  std::string drive = temp_dir_ + "/drive";
  config()->SetLargestFreeDriveProviderForTesting(
      [drive] { return UTF8ToWide(drive); });
  ASSERT_FALSE(config()->Load(TempPath("qirvo.ini")));

  // One request walks the chain: lyrics need the cache, the cache needs the download folder, and
  // that asks the provider for the drive.
  std::wstring lyric = config()->GetFolder(kConfigLyricDirectory, false);
  EXPECT_EQ(UTF8ToWide(drive + "/Qirvo/Temp/Lyric/"), lyric);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(lyric.c_str()));
  // The hidden bit on Temp was set on the way, when the lyric request computed its parent.
  DWORD temp = GetFileAttributesW(UTF8ToWide(drive + "/Qirvo/Temp").c_str());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, temp);
  EXPECT_TRUE(temp & FILE_ATTRIBUTE_HIDDEN);
  // This folder hangs directly below the download folder, not below Temp.
  EXPECT_EQ(UTF8ToWide(drive + "/Qirvo/TLyrics/"),
            config()->GetFolder(kConfigMakeLyricSaveDirectory, false));
  // Computed folders are never stored.
  EXPECT_EQ(L"callback", config()->GetString(kConfigLyricDirectory));

  // Ends in a separator already, so the expected paths also show that no second one is added.
  std::wstring music = TempPath("Music/");
  config()->SetString(kConfigDownloadDirectory, music);
  // The cache key still holds "callback", so it moves with the newly stored download folder, and
  // its own children move along.
  EXPECT_EQ(music + L"Temp/",
            config()->GetFolder(kConfigCacheDirectory, false));
  EXPECT_EQ(music + L"Temp/SingerHeader/",
            config()->GetFolder(kConfigSingerHeaderDirectory, false));

  std::wstring cache = TempPath("Cache/");
  // A stored cache folder cuts the link to the download folder: children of the cache now follow
  // this path while the download folder stays at Music.
  config()->SetString(kConfigCacheDirectory, cache);
  EXPECT_EQ(cache, config()->GetFolder(kConfigCacheDirectory, false));
  EXPECT_EQ(cache + L"UserHeadCache/",
            config()->GetFolder(kConfigUserHeadCacheDirectory, false));
  // The default is asked for even with a stored folder.
  EXPECT_EQ(UTF8ToWide(drive + "/Qirvo/"),
            config()->GetFolder(kConfigDownloadDirectory, true));
  // A key that is not a folder gives an empty text.
  EXPECT_EQ(L"", config()->CreateDefaultFolders(kConfigSoundVolume));
}

}  // namespace
