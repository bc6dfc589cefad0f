// The settings file as a damaged or hand-edited one may be: every key read
// as its type, the packed values (the lyric font, the window rectangles,
// the colour lists) taken apart, and the colour lists written as the
// program writes them read back the same.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "core/Config/config_ex.h"
#include "settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::SettingsRun run(std::string(reinterpret_cast<const char*>(data), size));
  if (!run.loaded())
    return 0;
  ConfigEx* config = run.config();
  for (int k = 0; k < kConfigKeyCount; ++k) {
    const ConfigKey key = static_cast<ConfigKey>(k);
    switch (config->entry(key).type) {
      case ConfigEx::kBool:
        config->GetBool(key);
        break;
      case ConfigEx::kInt:
        config->GetInt(key);
        break;
      case ConfigEx::kInt64:
        config->GetInt64(key);
        break;
      case ConfigEx::kText:
        config->GetString(key);
        break;
      case ConfigEx::kNone:
        break;
    }
  }
  config->GetFont(false);
  config->GetRect(kConfigDesktopLyricWindowPosition);
  config->GetRect(kConfigMiniWindowPosition);
  for (ConfigKey key : {kConfigDesktopLyricUnplayHistoryColorList,
                        kConfigDesktopLyricPlayedHistoryColorList}) {
    const std::vector<uint32_t> colors = config->GetColorList(key, false);
    config->SetColorList(key, colors);
    if (config->GetColorList(key, false) != colors)
      __builtin_trap();
  }
  return 0;
}
