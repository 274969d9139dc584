// The player's sound volume, kept in the settings store.
#pragma once

#include <algorithm>

#include "platform/settings_store.h"

namespace rf {

inline constexpr const char* kVolumeKey = "Volume";
inline constexpr int kDefaultVolume = 80;

// The stored volume, 0 to 100; the default when none is stored.
inline int StoredVolume(const SettingsStore& settings) {
  return std::clamp(settings.GetInt(kVolumeKey, kDefaultVolume), 0, 100);
}

}  // namespace rf
