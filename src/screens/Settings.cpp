/*
 * Holds the run's one settings record, starting from its member defaults.
 */
#include "screens/Settings.h"

SettingsRecord Settings;
