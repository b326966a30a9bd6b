// placeholder until the configuration subsystem lands
#include "config/settings.h"
#include "support/init_order.h"
ORRIVANE_INIT_GLOBALS SettingsRecord Settings;
void SettingsRecord::Load() {}
void SettingsRecord::Dump() const {}
