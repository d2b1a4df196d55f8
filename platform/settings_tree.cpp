/*
 * Keeps keys and typed values in sorted maps and converts them to and from a line-based ASCII
 * text. The maps are indexed by the folded path or name, while each entry carries the spelling it
 * was created with, which is what gets written. Serialize escapes names and texts; Parse unescapes
 * them and builds its tree through CreateKey and SetValue, so a file must meet the same path rules
 * as a direct caller. Parse returns nothing at the first line it cannot accept.
 */
#include "platform/settings_tree.h"

#include <charconv>

namespace platform
{
namespace
{

constexpr std::string_view kHeader =
    "# Settings of Mirelta and its engine server, kept by the programs themselves.\n"
    "# Format: docs/architecture.md, \"Settings store, locks and temporary files\".\n";
constexpr std::string_view kFormatLine = "format 1";
constexpr std::string_view kEndLine = "end";
constexpr std::string_view kIntegerPrefix = "int ";
constexpr std::string_view kTextPrefix = "text ";

// Changes only A to Z, byte by byte and without the locale, so the length stays the same and the
// bytes of UTF-8 letters are left alone: "É" and "é" remain different names.
std::string Fold(std::string_view text)
{
    std::string folded(text);
    for (char& character : folded)
    {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    return folded;
}

// Every byte outside printable ASCII is escaped, so the file is plain ASCII whatever the names and
// texts hold, and a line end or a NUL can never be part of a name or a text in the file.
bool NeedsEscape(unsigned char byte, std::string_view alsoEscaped)
{
    return byte < 0x20 || byte >= 0x7F || byte == '%' ||
           alsoEscaped.find(static_cast<char>(byte)) != std::string_view::npos;
}

void AppendEscaped(std::string& out, std::string_view text, std::string_view alsoEscaped = {})
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    for (const char character : text)
    {
        // Where char is signed, a byte such as 0xE9 would be negative and give a negative index
        // below. As unsigned it splits into 14 and 9 and is written as %E9.
        const auto byte = static_cast<unsigned char>(character);
        if (!NeedsEscape(byte, alsoEscaped))
        {
            out += character;
            continue;
        }
        out += '%';
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0F];
    }
}

int HexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index)
    {
        if (text[index] != '%')
        {
            out += text[index];
            continue;
        }
        // Both digits must be present: "%4" is refused (0 + 2 >= 2), while "%41" passes and gives
        // 4 * 16 + 1 = 65, the letter A.
        if (index + 2 >= text.size())
            return std::nullopt;
        const int high = HexValue(text[index + 1]);
        const int low = HexValue(text[index + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return out;
}

std::optional<std::int32_t> ParseInteger(std::string_view text)
{
    // from_chars accepts a leading '-' but no '+' or blank, which is the strictness wanted here.
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12x" stops at the x and is refused, and 2147483648 is
    // reported as out of range.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

bool IsValidKeyPath(std::string_view keyPath)
{
    if (keyPath.empty() || keyPath.front() == '\\' || keyPath.back() == '\\')
        return false;
    return keyPath.find("\\\\") == std::string_view::npos;
}

bool SettingsTree::HasKey(std::string_view keyPath) const
{
    return m_keys.contains(Fold(keyPath));
}

bool SettingsTree::CreateKey(std::string_view keyPath)
{
    if (!IsValidKeyPath(keyPath))
        return false;
    // A key is never made without its ancestors, so a key that is there has them all; folding
    // keeps the length and the separators, so each folded ancestor is the folded path cut before
    // one of its separators. The path is folded once, not once an ancestor: each value of a file
    // under a deep key cost the key's depth times its length.
    const std::string folded = Fold(keyPath);
    if (m_keys.contains(folded))
        return true;
    // For "A\B\C" the passes cut at 1, at 3 and at npos, making "a", "a\b" and "a\b\c". substr
    // with npos takes the whole path, and that pass returns.
    for (size_t separator = keyPath.find('\\');; separator = keyPath.find('\\', separator + 1))
    {
        const std::string_view path = keyPath.substr(0, separator);
        auto [key, created] = m_keys.try_emplace(folded.substr(0, separator));
        if (created)
            key->second.path = std::string(path);
        if (separator == std::string_view::npos)
            return true;
    }
}

// The pointer leads into the tree's own map: adding other keys or values leaves it valid, setting
// the same value changes what it points to, and it must not be used once the tree is gone.
const SettingValue* SettingsTree::FindValue(std::string_view keyPath, std::string_view valueName) const
{
    const auto key = m_keys.find(Fold(keyPath));
    if (key == m_keys.end())
        return nullptr;
    const auto value = key->second.values.find(Fold(valueName));
    return value == key->second.values.end() ? nullptr : &value->second.value;
}

bool SettingsTree::SetValue(std::string_view keyPath, std::string_view valueName, SettingValue value)
{
    if (!CreateKey(keyPath))
        return false;
    auto& values = m_keys.at(Fold(keyPath)).values;
    auto [stored, created] = values.try_emplace(Fold(valueName));
    // Replacing a value keeps the first spelling of its name: after "Width", setting "width"
    // changes the value but "Width" is still written.
    if (created)
        stored->second.name = std::string(valueName);
    stored->second.value = std::move(value);
    return true;
}

std::string SettingsTree::Serialize() const
{
    std::string text(kHeader);
    text += kFormatLine;
    text += '\n';
    // The maps are sorted, so equal trees give the same text and a key comes before the keys below
    // it.
    for (const auto& [foldedPath, key] : m_keys)
    {
        text += '[';
        // A ']' in a path needs no escape, because Parse strips just the outer pair of brackets.
        AppendEscaped(text, key.path);
        text += "]\n";
        for (const auto& [foldedName, named] : key.values)
        {
            const bool isInteger = named.value.type == SettingValue::Type::Integer;
            text += isInteger ? kIntegerPrefix : kTextPrefix;
            // ParseValueLine splits at the first '=', so one inside a name must be escaped: "a=b"
            // becomes "a%3Db". The text after the separator may hold '=' as it is.
            AppendEscaped(text, named.name, "=");
            text += '=';
            if (isInteger)
                text += std::to_string(named.value.integer);
            else
                AppendEscaped(text, named.value.text);
            text += '\n';
        }
    }
    text += kEndLine;
    text += '\n';
    return text;
}

namespace
{

// Reads one "int name=value" or "text name=value" line (its type prefix already removed).
bool ParseValueLine(std::string_view rest, bool isInteger, std::string& name, SettingValue& value)
{
    const size_t equals = rest.find('=');
    if (equals == std::string_view::npos)
        return false;
    std::optional<std::string> unescapedName = Unescape(rest.substr(0, equals));
    if (!unescapedName)
        return false;
    name = std::move(*unescapedName);
    const std::string_view valueText = rest.substr(equals + 1);
    if (isInteger)
    {
        const std::optional<std::int32_t> number = ParseInteger(valueText);
        if (!number)
            return false;
        value = SettingValue::Integer(*number);
        return true;
    }
    std::optional<std::string> text = Unescape(valueText);
    if (!text)
        return false;
    value = SettingValue::Text(std::move(*text));
    return true;
}

} // namespace

std::optional<SettingsTree> SettingsTree::Parse(std::string_view text)
{
    // A file that does not end with a line end was cut short.
    if (!text.ends_with('\n'))
        return std::nullopt;
    SettingsTree tree;
    bool formatSeen = false;
    bool endSeen = false;
    std::optional<std::string> currentKey;
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        // A line end is always found, because the text was checked to end with one.
        const size_t lineEnd = text.find('\n', lineStart);
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // Accepts CRLF line ends. No data is lost, as Serialize writes a carriage return in a name
        // or text as %0D.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Comes before the checks on order, so blank lines and comments may stand anywhere, even
        // before the format line or after the end line.
        if (line.empty() || line.front() == '#')
            continue;
        if (endSeen)
            return std::nullopt;
        if (!formatSeen)
        {
            if (line != kFormatLine)
                return std::nullopt;
            formatSeen = true;
            continue;
        }
        if (line == kEndLine)
        {
            endSeen = true;
            continue;
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
        {
            currentKey = Unescape(line.substr(1, line.size() - 2));
            // "[]" unescapes to an empty path, which CreateKey refuses.
            if (!currentKey || !tree.CreateKey(*currentKey))
                return std::nullopt;
            continue;
        }
        const bool isInteger = line.starts_with(kIntegerPrefix);
        if (!currentKey || (!isInteger && !line.starts_with(kTextPrefix)))
            return std::nullopt;
        std::string name;
        SettingValue value;
        const size_t prefixLength = isInteger ? kIntegerPrefix.size() : kTextPrefix.size();
        if (!ParseValueLine(line.substr(prefixLength), isInteger, name, value))
            return std::nullopt;
        // The path is valid here, as CreateKey has accepted it. A name that occurs twice under a
        // key keeps the later value.
        tree.SetValue(*currentKey, name, std::move(value));
    }
    if (!endSeen)
        return std::nullopt;
    return tree;
}

} // namespace platform
