// The numbered keys of the settings table. The numbers are fixed: other
// components store and pass them.

#ifndef CORE_CONFIG_CONFIG_KEY_H_
#define CORE_CONFIG_CONFIG_KEY_H_

// Numbers each setting so that one integer can name it across the program. The values run without
// a gap from 0 to 54, which lets a table indexed by key have a slot for each of them. A key keeps
// its number for good, because a moved number would make stored data and other callers reach a
// different setting.
enum ConfigKey {
  kConfigAutoLaunch = 0,
  kConfigAsDefaultPlayer = 1,
  kConfigCloseSelection = 2,
  kConfigBindWeiboAccount = 3,
  kConfigBindQQAccount = 4,
  // The two reserved entries hold 5 and 6, so the directory keys after them keep starting at 7.
  kConfigReserved5 = 5,
  kConfigReserved6 = 6,
  kConfigDownloadDirectory = 7,
  kConfigCacheDirectory = 8,
  kConfigLyricDirectory = 9,
  kConfigSingerHeaderDirectory = 10,
  kConfigChannelPictureDirectory = 11,
  kConfigSongListPictureDirectory = 12,
  kConfigUserHeadCacheDirectory = 13,
  kConfigCacheLimitSizeInByte = 14,
  kConfigMaxDownloadingCount = 15,
  kConfigMaxDownloadSpeedIndex = 16,
  kConfigDownloadQualityLevel = 17,
  kConfigPlayOnlineQualityLevel = 18,
  kConfigDesktopLyricFont = 19,
  kConfigDesktopLyricSingleLine = 20,
  kConfigDesktopLyricUnplayHistoryColorList = 21,
  kConfigDesktopLyricPlayedHistoryColorList = 22,
  kConfigDesktopLyricTransparent = 23,
  kConfigDesktopLyricLock = 24,
  kConfigDesktopLyricVisible = 25,
  kConfigDesktopLyricWindowPosition = 26,
  kConfigMakeLyricSaveDirectory = 27,
  kConfigHotKeyPlayPause = 28,
  kConfigHotKeyPlayPrev = 29,
  kConfigHotKeyPlayNext = 30,
  kConfigHotKeyUpVolume = 31,
  kConfigHotKeyDownVolume = 32,
  kConfigHotKeyWindowMode = 33,
  kConfigHotKeyDesktopLyricVisible = 34,
  kConfigHotKeyDesktopLyricLock = 35,
  kConfigEnableShutDownSystemTimer = 36,
  kConfigTimeOfShutDownSystem = 37,
  kConfigEnableStopPlayTimer = 38,
  kConfigTimeOfStopPlay = 39,
  kConfigShutDownAfterDownloadFinish = 40,
  kConfigPlayMode = 41,
  kConfigSoundVolume = 42,
  kConfigSoundVolumeMute = 43,
  kConfigMyRadioExpand = 44,
  kConfigCurrentPlayQueue = 45,
  kConfigPlayProgress = 46,
  kConfigChannelProgress = 47,
  kConfigMiniWindowPosition = 48,
  kConfigUrlItemUpdateInterval = 49,
  kConfigLastStartTime = 50,
  kConfigEnableLogFile = 51,
  kConfigMiniWindowShowList = 52,
  kConfigLastCheckUpgradeTime = 53,
  kConfigAlertUpgradIntervalDay = 54,
  // One past the last key, 54, so it is a count and not a setting. A new key takes 55 and this
  // becomes 56.
  kConfigKeyCount = 55,
};

// The eight global hot keys, in the order of their identifiers.
const ConfigKey kFirstHotKey = kConfigHotKeyPlayPause;
// Both ends are included: 35 - 28 + 1 gives the eight keys, so a loop over them must run up to and
// including this one.
const ConfigKey kLastHotKey = kConfigHotKeyDesktopLyricLock;

#endif  // CORE_CONFIG_CONFIG_KEY_H_
