#pragma once

// The settings store that takes the place of the registry: one text file per user that holds keys
// with 32-bit integer and text values (see settings_tree.h for keys and names). The program and
// the engine server both read and write it.
//
// Reads take no lock: every write replaces the whole file by a rename, so a reader sees either
// the old file or the new one. Each write takes the store's lock, re-reads the file, changes it
// and replaces it atomically, so writers of different processes never lose each other's changes.
// A missing, unreadable or malformed file reads as an empty store.

#include "platform/settings_tree.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform
{

enum class SettingsWriteStatus
{
    Written,
    KeyNotCreated,   // the key path is invalid, or the key was missing and the store cannot be written
    ValueNotWritten, // the key exists but the store cannot be written
};

struct SettingsWriteResult
{
    SettingsWriteStatus status = SettingsWriteStatus::Written;
    std::string error; // what failed, for a message; empty when written
};

class SettingsStore
{
public:
    // How long a write waits for another process's write to finish.
    static constexpr int kLockTimeoutMs = 5000;

    // The store kept in `filePath`; its lock file is "<filePath>.lock" beside it.
    explicit SettingsStore(std::string filePath);

    // The user's store: <UserConfigFolder()>/Halcyr/settings.conf. Empty when the user has no
    // configuration folder ($XDG_CONFIG_HOME and $HOME both unset).
    static std::string UserStorePath();

    const std::string& filePath() const { return m_filePath; }

    // The store as the file holds it now.
    SettingsTree Load() const;
    bool KeyExists(std::string_view keyPath) const;
    std::optional<SettingValue> ReadValue(std::string_view keyPath, std::string_view valueName) const;

    // Creates the key and the keys above it. Creates the store's folder (mode 0700) when missing.
    SettingsWriteResult CreateKey(std::string_view keyPath);
    // Stores the value under the key, creating the key chain when missing.
    SettingsWriteResult WriteValue(std::string_view keyPath, std::string_view valueName,
                                   const SettingValue& value);

private:
    SettingsWriteResult Update(std::string_view keyPath, const std::function<void(SettingsTree&)>& change);

    std::string m_filePath;
};

} // namespace platform
