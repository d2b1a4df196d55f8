/*
 * Keeps a tree of settings in one text file, with nothing cached between calls. KeyExists and
 * ReadValue parse the file afresh through Load. CreateKey and WriteValue each pass a change
 * function to Update, which prepares the folder, takes the lock, then reads, changes and
 * serializes the tree and has SaveFileReplacing put the new text in place.
 */
#include "platform/settings_store.h"

#include "platform/named_lock.h"
#include "platform/safe_save.h"
#include "platform/special_folders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

// The whole file, or nothing when it cannot be read (a missing file included).
std::optional<std::string> ReadWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[16384];
    for (;;)
    {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // A read may return less than a full buffer, so only 0 means the end. After an error the
        // part already read is dropped, since a cut-off text could pass for a complete store.
        if (count <= 0)
        {
            ::close(fd);
            return count == 0 ? std::optional<std::string>(std::move(text)) : std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(count));
    }
}

// Creates the folder and the folders above it that are missing, each with mode 0700.
bool CreateFolderChain(const std::string& folder, std::string& error)
{
    // Starting at 1 skips the root's slash: "/a/b" makes "/a" first, then, with no slash left, the
    // whole "/a/b".
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        {
            error = "Cannot create the folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    // mkdir reports EEXIST for a plain file of that name as well, so the end of the chain is
    // checked here. stat follows links, so a link to a folder passes.
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        error = "Not a folder: " + folder;
        return false;
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/settings.conf" the text before the slash is empty, so the root is named outright.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

SettingsWriteResult Failed(SettingsWriteStatus status, std::string error)
{
    return SettingsWriteResult{status, std::move(error)};
}

} // namespace

SettingsStore::SettingsStore(std::string filePath) : m_filePath(std::move(filePath)) {}

std::string SettingsStore::UserStorePath()
{
    const std::string config = UserConfigFolder();
    // An empty path makes Load return an empty tree and Update refuse the write.
    return config.empty() ? std::string() : config + "/Halcyr/settings.conf";
}

SettingsTree SettingsStore::Load() const
{
    if (m_filePath.empty())
        return SettingsTree();
    const std::optional<std::string> text = ReadWholeFile(m_filePath);
    if (!text)
        return SettingsTree();
    return SettingsTree::Parse(*text).value_or(SettingsTree());
}

bool SettingsStore::KeyExists(std::string_view keyPath) const
{
    return Load().HasKey(keyPath);
}

std::optional<SettingValue> SettingsStore::ReadValue(std::string_view keyPath,
                                                     std::string_view valueName) const
{
    // FindValue gives a pointer, so the tree stays in a local until the value has been copied out.
    const SettingsTree tree = Load();
    const SettingValue* value = tree.FindValue(keyPath, valueName);
    return value ? std::optional<SettingValue>(*value) : std::nullopt;
}

SettingsWriteResult SettingsStore::CreateKey(std::string_view keyPath)
{
    return Update(keyPath, [&](SettingsTree& tree) { tree.CreateKey(keyPath); });
}

SettingsWriteResult SettingsStore::WriteValue(std::string_view keyPath, std::string_view valueName,
                                              const SettingValue& value)
{
    return Update(keyPath, [&](SettingsTree& tree) { tree.SetValue(keyPath, valueName, value); });
}

SettingsWriteResult SettingsStore::Update(std::string_view keyPath,
                                          const std::function<void(SettingsTree&)>& change)
{
    using enum SettingsWriteStatus;
    if (!IsValidKeyPath(keyPath))
        return Failed(KeyNotCreated, "Invalid settings key '" + std::string(keyPath) + "'");
    if (m_filePath.empty())
        return Failed(KeyNotCreated, "There is no configuration folder for the settings");
    // This comes before the lock because the lock file lies in the same folder.
    std::string error;
    if (!CreateFolderChain(FolderOf(m_filePath), error))
        return Failed(KeyNotCreated, error);

    // The lock has a file of its own: each save renames a new file over the settings file, and a
    // lock held on that one would stay with the replaced file.
    FileLock lock(m_filePath + ".lock");
    const ScopedLock<FileLock> guard(lock, kLockTimeoutMs);
    if (!guard.locked())
    {
        // The file is read without the lock here, only to tell whether the key is already there
        // and just the value is lost.
        const SettingsWriteStatus status = KeyExists(keyPath) ? ValueNotWritten : KeyNotCreated;
        if (guard.status() == LockStatus::TimedOut)
            return Failed(status, "The settings file " + m_filePath + " stayed locked by another program");
        return Failed(status, lock.error());
    }

    const std::string before = ReadWholeFile(m_filePath).value_or(std::string());
    SettingsTree tree = SettingsTree::Parse(before).value_or(SettingsTree());
    // Asked before the change, which may create the key; afterwards a failed save could no longer
    // be reported as KeyNotCreated.
    const bool keyExisted = tree.HasKey(keyPath);
    change(tree);
    const std::string after = tree.Serialize();
    // Writing a value the store already holds gives the same text, and the file is left alone. The
    // texts are compared, not the trees, so a file laid out differently from Serialize's output is
    // rewritten even when its values stay the same.
    if (after == before)
        return SettingsWriteResult();
    const FileResult saved = SaveFileReplacing(m_filePath, after);
    if (!saved.Succeeded())
        return Failed(keyExisted ? ValueNotWritten : KeyNotCreated, saved.errorText);
    return SettingsWriteResult();
}

} // namespace platform
