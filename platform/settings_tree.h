#pragma once

// The keys and typed values of the settings store in memory, and their text form (the file format
// is described in docs/architecture.md, "Settings store, locks and temporary files").
//
// A key path is a chain of key names joined by '\', for example Software\Halcyr\Mirelta\v1.0\Options;
// no name in it may be empty. Key paths and value names are matched without regard to the case of
// ASCII letters, as the registry this store replaces did, and keep the case they were created with.
// Names and texts may hold any bytes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform
{

struct SettingValue
{
    enum class Type
    {
        Integer,
        Text,
    };

    Type type = Type::Integer;
    std::int32_t integer = 0;
    std::string text;

    static SettingValue Integer(std::int32_t value) { return SettingValue{Type::Integer, value, {}}; }
    static SettingValue Text(std::string value) { return SettingValue{Type::Text, 0, std::move(value)}; }
    bool operator==(const SettingValue&) const = default;
};

// True when the path is non-empty and none of its '\'-separated names is empty.
bool IsValidKeyPath(std::string_view keyPath);

class SettingsTree
{
public:
    // The tree written in `text`, or nothing when the text is not a complete settings file of a
    // format this code knows (a single bad line, a bad escape or a missing end line is enough).
    static std::optional<SettingsTree> Parse(std::string_view text);
    // The text form; Parse(Serialize()) gives an equal tree.
    std::string Serialize() const;

    bool HasKey(std::string_view keyPath) const;
    // Creates the key and every missing key above it. False (and no change) for an invalid path.
    bool CreateKey(std::string_view keyPath);
    // The value, or null when the key or the value does not exist.
    const SettingValue* FindValue(std::string_view keyPath, std::string_view valueName) const;
    // Stores the value, replacing one of the same name, and creates the key chain when it is
    // missing. False (and no change) for an invalid path.
    bool SetValue(std::string_view keyPath, std::string_view valueName, SettingValue value);

    bool operator==(const SettingsTree&) const = default;

private:
    struct NamedValue
    {
        std::string name;
        SettingValue value;
        bool operator==(const NamedValue&) const = default;
    };
    struct Key
    {
        std::string path;
        std::map<std::string, NamedValue> values; // by case-folded name
        bool operator==(const Key&) const = default;
    };

    std::map<std::string, Key> m_keys; // by case-folded path
};

} // namespace platform
