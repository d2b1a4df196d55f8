/*
 * Turns a product, an edition and a mode into a key path, and reads or writes values under that
 * path in the user's settings store. Everything works on one global state: initialisation picks
 * the product from the files beside the program, sets up the store and raises the flag that the
 * key operations check first. Each key operation builds its path anew from that state, so a mode
 * change redirects the calls that follow it. Failures come back as status codes, and output
 * arguments are assigned only once the checks have passed.
 */
#include "core/registry_settings.h"

#include "platform/settings_store.h"
#include "platform/special_folders.h"
#include "platform/version_file.h"

#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace
{

// The files the settings library looks for, by the names the other platform gave them, and the
// names of the same programs in our build. Detection and version look-ups go through this table.
struct ExecutableName
{
    std::string_view foreignName;
    std::string_view ourName;
};

constexpr ExecutableName kExecutableNames[] = {
    {"Mirelta.exe", "mirelta"},
    {"Quarnel.exe", "quarnel"},
    {"Quarnserver.dll", "QUARNSERVER"},
};

// The comparison is exact, case included; a name without a row in the table passes through
// unchanged.
std::string OurExecutableName(std::string_view foreignName)
{
    for (const ExecutableName& name : kExecutableNames)
    {
        if (name.foreignName == foreignName)
            return std::string(name.ourName);
    }
    return std::string(foreignName);
}

constexpr std::string_view kProgramProduct = "Mirelta";
constexpr std::string_view kProgramEdition = "v1.0";
constexpr std::string_view kEngineProduct = "Quarnel";
// The engine's editions that this library knows, by major version.
constexpr int kFirstEngineEdition = 6;
constexpr int kLastEngineEdition = 19;

// The store is filled before initialised becomes true, so a true flag means that the store may be
// dereferenced. A failed new initialisation clears only the flag; product, edition, mode and store
// keep their old values.
struct LibraryState
{
    bool initialised = false;
    std::string product;
    std::string edition;
    int mode = kRegistryProgramMode;
    std::optional<platform::SettingsStore> store;
    std::string programPath; // empty: the running program
};

LibraryState g_state;

bool IsMode(int mode)
{
    // Relies on the mode values being consecutive, from 1 to 3.
    return mode >= kRegistryProgramMode && mode <= kRegistryPlotvaneMode;
}

std::string ProgramPath()
{
    return g_state.programPath.empty() ? platform::ExecutablePath() : g_state.programPath;
}

std::string ProgramFolder()
{
    const std::string path = ProgramPath();
    const size_t slash = path.rfind('/');
    // A path without a slash means the current folder. "/opt/x/mirelta" gives "/opt/x", while
    // "/mirelta" has its slash at 0, where the cut would leave an empty text, so the root is
    // returned by name.
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ProgramFolderFile(std::string_view foreignName)
{
    return ProgramFolder() + "/" + OurExecutableName(foreignName);
}

bool IsFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts; a folder of that name does
    // not.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Software\Halcyr\<product>[\<edition>][\Server|\Plotvane]. The engine product initialised through
// major version 1 may have no edition; its keys then sit straight under the product key.
std::string ChainPath()
{
    // Product "Quarnel", edition "v12.0" and mode 2 give Software\Halcyr\Quarnel\v12.0\Server.
    std::string path = "Software\\Halcyr\\" + g_state.product;
    if (!g_state.edition.empty())
        path += "\\" + g_state.edition;
    if (g_state.mode == kRegistryServerMode)
        path += "\\Server";
    else if (g_state.mode == kRegistryPlotvaneMode)
        path += "\\Plotvane";
    return path;
}

// The checks every operation on a key starts with: initialised, name given, path short enough.
// A path too long for the key path limit is refused with `tooLongStatus`: a reader is given an
// unusable name, a writer cannot create the key.
RegistryStatus KeyPathFor(const char* keyName, std::string& path, RegistryStatus tooLongStatus)
{
    // The order of the checks decides the status: before initialisation even a null name yields
    // kRegistryNotInitialised.
    if (!g_state.initialised)
        return kRegistryNotInitialised;
    if (keyName == nullptr)
        return kRegistryNullArgument;
    std::string candidate = ChainPath() + "\\" + keyName;
    // The length is that of the whole path in bytes. In mode 1 the prefix
    // "Software\Halcyr\Mirelta\v1.0\" takes 29, which leaves 370 for the key name.
    if (candidate.size() > kMaxRegistryPathLength)
        return tooLongStatus;
    path = std::move(candidate);
    return kRegistryOk;
}

RegistryStatus ReaderKeyPath(const char* keyName, std::string& path)
{
    return KeyPathFor(keyName, path, kRegistryNullArgument);
}

RegistryStatus WriteValue(const char* keyName, const char* valueName, const platform::SettingValue& value)
{
    // KeyPathFor checks this too, but only after the value name has been looked at; testing here
    // first keeps "not initialised" ahead of "null argument".
    if (!g_state.initialised)
        return kRegistryNotInitialised;
    if (valueName == nullptr)
        return kRegistryNullArgument;
    std::string path;
    const RegistryStatus status = KeyPathFor(keyName, path, kRegistryKeyFailed);
    if (status != kRegistryOk)
        return status;
    switch (g_state.store->WriteValue(path, valueName, value).status)
    {
    case platform::SettingsWriteStatus::Written:
        return kRegistryOk;
    case platform::SettingsWriteStatus::KeyNotCreated:
        return kRegistryKeyFailed;
    case platform::SettingsWriteStatus::ValueNotWritten:
        return kRegistryWriteFailed;
    }
    // Reached only for a status outside the three cases, which then counts as a failed write.
    return kRegistryWriteFailed;
}

// The first maxLength characters of text, counting a well-formed UTF-8 sequence as one character.
std::string_view FirstCharacters(std::string_view text, std::size_t maxLength)
{
    std::size_t end = 0;
    for (std::size_t count = 0; count < maxLength && end < text.size(); ++count)
    {
        // The lead byte announces the length of the sequence, and the loop below counts the
        // continuation bytes that are really there. E2 82 AC advances by 3 as one character; a
        // text that ends after E2 82 advances by 1 twice, so malformed bytes count singly and the
        // index stays inside the text.
        const auto lead = static_cast<unsigned char>(text[end]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::size_t continuation = 1;
        while (continuation < length && end + continuation < text.size() &&
               (static_cast<unsigned char>(text[end + continuation]) & 0xC0) == 0x80)
            ++continuation;
        end += continuation == length ? length : 1;
    }
    return text.substr(0, end);
}

void InitialiseAs(std::string_view product, std::string edition, int mode)
{
    g_state.product = std::string(product);
    g_state.edition = std::move(edition);
    // An unknown mode is ignored here, not reported, so initialisation still succeeds with the
    // mode that was current.
    if (IsMode(mode))
        g_state.mode = mode;
    // Replaces any earlier store, so the store path is asked for again at each initialisation.
    g_state.store.emplace(platform::SettingsStore::UserStorePath());
    g_state.initialised = true;
}

} // namespace

RegistryStatus InitRegistrySettings(int mode)
{
    // The requested mode selects the file, not the current one; a value outside 1 to 3 uses the
    // program's own path.
    const std::string versionSource =
        mode == kRegistryServerMode ? ProgramFolderFile("Quarnserver.dll") : ProgramPath();
    // This product has a fixed edition, so its version file is not read.
    if (DetectProductExecutable() == kProgramExecutableFound)
    {
        InitialiseAs(kProgramProduct, std::string(kProgramEdition), mode);
        return kRegistryOk;
    }

    // A failed decision leaves the library uninitialised, even after an earlier success.
    g_state.initialised = false;
    std::string versionError; // the library answers with its status alone
    const std::optional<platform::ExecutableVersion> version =
        platform::ReadExecutableVersion(versionSource, versionError);
    if (!version)
        return kRegistryNotInitialised;
    if (version->major == 1)
    {
        // The edition and mode stay as they were.
        InitialiseAs(kEngineProduct, g_state.edition, g_state.mode);
        return kRegistryOk;
    }
    if (version->major < kFirstEngineEdition || version->major > kLastEngineEdition)
        return kRegistryNotInitialised;
    // Only the major version counts: 12 gives "v12.0", while 5 and 20 have already been refused
    // above.
    InitialiseAs(kEngineProduct, "v" + std::to_string(version->major) + ".0", mode);
    return kRegistryOk;
}

RegistryStatus SetRegistryMode(int mode)
{
    if (!g_state.initialised)
        return kRegistryNotInitialised;
    if (IsMode(mode))
        g_state.mode = mode;
    return kRegistryOk;
}

RegistryStatus RegistryKeyExists(const char* keyName)
{
    std::string path;
    const RegistryStatus status = ReaderKeyPath(keyName, path);
    if (status != kRegistryOk)
        return status;
    return g_state.store->KeyExists(path) ? kRegistryOk : kRegistryKeyMissing;
}

RegistryStatus ReadRegistryInt(const char* keyName, const char* valueName, std::int32_t defaultValue,
                               std::int32_t& value)
{
    std::string path;
    const RegistryStatus status = ReaderKeyPath(keyName, path);
    if (status != kRegistryOk)
        return status;
    if (valueName == nullptr)
        return kRegistryNullArgument;
    const std::optional<platform::SettingValue> stored = g_state.store->ReadValue(path, valueName);
    const bool isInteger = stored && stored->type == platform::SettingValue::Type::Integer;
    // The status is kRegistryOk either way, so a caller cannot tell a default from a stored value.
    value = isInteger ? stored->integer : defaultValue;
    return kRegistryOk;
}

RegistryStatus ReadRegistryString(const char* keyName, const char* valueName, const char* defaultText,
                                  std::string& text, std::size_t maxLength)
{
    std::string path;
    const RegistryStatus status = ReaderKeyPath(keyName, path);
    if (status != kRegistryOk)
        return status;
    if (valueName == nullptr || defaultText == nullptr)
        return kRegistryNullArgument;
    const std::optional<platform::SettingValue> stored = g_state.store->ReadValue(path, valueName);
    // An empty stored text counts as missing, so after writing "" a read returns the default.
    const bool isText = stored && stored->type == platform::SettingValue::Type::Text && !stored->text.empty();
    // The view may point into the local stored value, so it is copied into a string before that
    // goes out of scope.
    text = std::string(FirstCharacters(isText ? std::string_view(stored->text) : defaultText, maxLength));
    return kRegistryOk;
}

RegistryStatus WriteRegistryInt(const char* keyName, const char* valueName, std::int32_t value)
{
    return WriteValue(keyName, valueName, platform::SettingValue::Integer(value));
}

RegistryStatus WriteRegistryString(const char* keyName, const char* valueName, const char* text)
{
    // The null test must come before the text is wrapped in a setting value; the flag is consulted
    // so that the uninitialised status still comes first.
    if (text == nullptr)
        return g_state.initialised ? kRegistryNullArgument : kRegistryNotInitialised;
    return WriteValue(keyName, valueName, platform::SettingValue::Text(text));
}

RegistryStatus CreateRegistryPath(std::string& chainPath)
{
    if (!g_state.initialised)
        return kRegistryNotInitialised;
    const std::string path = ChainPath();
    if (g_state.store->CreateKey(path).status != platform::SettingsWriteStatus::Written)
        return kRegistryKeyFailed;
    chainPath = path;
    return kRegistryOk;
}

RegistryStatus BuildRegistryPath(const char* keyName, std::string& path)
{
    return ReaderKeyPath(keyName, path);
}

RegistryProductExecutable DetectProductExecutable()
{
    // The engine is looked for first, so a folder holding both programs counts as the engine's,
    // and initialisation then goes by the version file.
    if (IsFile(ProgramFolderFile("Quarnel.exe")))
        return kEngineExecutableFound;
    if (IsFile(ProgramFolderFile("Mirelta.exe")))
        return kProgramExecutableFound;
    return kNoProductExecutableFound;
}

void SetRegistryProgramPath(const std::string& programPath)
{
    // Takes effect at the next detection or initialisation; a product and edition already chosen
    // stay until then.
    g_state.programPath = programPath;
}

void ResetRegistrySettings()
{
    // Saved first because assigning a fresh state clears every field, the store included.
    const std::string programPath = g_state.programPath;
    g_state = LibraryState();
    g_state.programPath = programPath;
}
