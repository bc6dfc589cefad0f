// The global hot keys as the settings file stores them, any text under each
// key: registered as the program does at start, read back as the settings
// page shows them, and let go again.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/Config/config_apply.h"
#include "core/Config/config_ex.h"
#include "settings_file.h"
#include "ui_framework/widgets/hot_key/hot_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::SettingsRun run(std::string(reinterpret_cast<const char*>(data), size));
  if (!run.loaded())
    return 0;
  ConfigEx* config = run.config();
  ConfigApply* apply = ConfigApply::GetInstance();
  apply->RegisterAllHotKeys();
  for (int k = kFirstHotKey; k <= kLastHotKey; ++k) {
    const int64_t value = config->GetInt64(static_cast<ConfigKey>(k));
    // As the settings page reads a stored key.
    const uint16_t shown = static_cast<uint16_t>(value);
    velk_ui::HotKey::FormatHotKey(static_cast<uint16_t>(
        shown >= ConfigApply::kConflictMark ? shown % ConfigApply::kConflictMark
                                            : shown));
  }
  apply->UnregisterAllHotKeys();
  return 0;
}
