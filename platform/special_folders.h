#pragma once

// The folders the program lives in: its own, the user's configuration and runtime folders and
// a private temporary folder. Every path uses '/' and has no trailing separator.

#include <string>

namespace platform
{

// Full path of the running executable; empty when it cannot be read.
std::string ExecutablePath();

// Folder of the running executable; empty when it cannot be read.
std::string ExecutableFolder();

// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither is known.
std::string UserConfigFolder();

// The application data folder: <UserConfigFolder>/Mirelta/1.7. Not created here.
std::string ApplicationDataFolder();

// $TMPDIR when it is an absolute path, else "/tmp".
std::string SystemTempFolder();

// A folder only this user can use (mode 0700, owned by the user, not a symlink), created on
// first use under SystemTempFolder(). Empty when no such folder can be had.
std::string PrivateTempFolder();

// The per-user runtime folder for locks and message endpoints: $XDG_RUNTIME_DIR when it is a
// usable private folder, else a private folder under /tmp. Empty when none can be had.
std::string RuntimeFolder();

// Creates `path` with mode 0700 unless it exists; then checks that it is a real folder owned by
// this user that nobody else can write. Returns whether the folder is fit for private use.
bool EnsurePrivateFolder(const std::string& path);

// EnsurePrivateFolder with the reason: empty when the folder is fit for private use, else why
// not, as a sentence without its full stop ("It belongs to another user (uid 1001)").
std::string PrivateFolderProblem(const std::string& path);

// The folder PrivateTempFolder() uses, whether or not it can be had.
std::string PrivateTempFolderPath();

// A private folder that cannot be had: which one, and why. Both empty when it can.
struct FolderRefusal
{
    std::string folder;
    std::string reason;
};

// Why PrivateTempFolder() is empty; why RuntimeFolder() is (the last folder tried).
FolderRefusal PrivateTempFolderRefusal();
FolderRefusal RuntimeFolderRefusal();

} // namespace platform
