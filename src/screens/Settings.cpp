/*
 * Holds the one settings record and registers its reset for power-on.
 */
#include "screens/Settings.h"

#include "pc/Platform.h"

SettingsRecord Settings;

void ResetSettings() { Settings = SettingsRecord{}; }

namespace {
const bool ResetAtPowerOn = AtPowerOn(ResetSettings);
}  // namespace
