#include "AppUI/Form/ConfigForm/config_panel.h"

ConfigPanel::ConfigPanel() {}

ConfigPanel::~ConfigPanel() {}
