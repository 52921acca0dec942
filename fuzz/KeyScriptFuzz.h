// Any text as a headless key script: parsed or refused with a message, and a parsed script
// keeps its keys in time order and ends after the last of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "automation/KeyScript.h"

namespace KeyScriptFuzz {

inline void RunInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  KeyScript script;
  std::string error;
  if (!ParseKeyScript(text, 1000, script, error)) {
    if (error.empty()) std::abort();
    return;
  }
  int64_t last = 0;
  for (const ScriptKey& key : script.Keys) {
    if (key.TimeMs < last) std::abort();
    last = key.TimeMs;
  }
  if (script.EndMs < last) std::abort();
}

}  // namespace KeyScriptFuzz
