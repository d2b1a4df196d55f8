/*
 * Routes scripts to the engine in use. Under R each script goes straight to the R job queue with
 * its node type. Otherwise it is wrapped into shorter lines, and DispatchScript gathers it in one
 * pending text that FlushPendingScript posts, while DispatchScriptNow posts at once. The pending
 * text is shared and unlocked, so these calls must not overlap between threads.
 */
#include "engine/script_dispatch.h"

#include "engine/engine_server.h"
#include "engine/engine_shell.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"

#include <string>
#include <utility>

namespace
{

constexpr char kGroupSeparator = 29;
constexpr std::size_t kBreakAfterListColumn = 80;
constexpr std::size_t kBreakAnywhereColumn = 132;

std::string g_pendingScript;

// The length in bytes of the UTF-8 character that starts at `position`; a byte that starts no
// well-formed sequence counts as a character of its own.
std::size_t CharacterLength(std::string_view text, std::size_t position)
{
    // The cast matters where char is signed: bytes from 0x80 up would compare as negative. A
    // cut-off sequence, such as 0xE2 with one continuation byte, gives 1, so callers still
    // advance.
    const auto lead = static_cast<unsigned char>(text[position]);
    const std::size_t expected = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t length = 1;
    while (length < expected && position + length < text.size() &&
           (static_cast<unsigned char>(text[position + length]) & 0xC0) == 0x80)
        ++length;
    return length == expected ? length : 1;
}

std::size_t CountUtf8Characters(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t position = 0; position < text.size(); position += CharacterLength(text, position))
        ++count;
    return count;
}

bool IsListEnd(char c)
{
    return c == ';' || c == ',' || c == ']';
}

} // namespace

std::string WrapLongLines(std::string_view text, std::size_t minimumLength)
{
    // The threshold counts characters, not bytes; a shorter text is returned unchanged, without
    // the extra line end added below.
    if (text.empty() || CountUtf8Characters(text) < minimumLength)
        return std::string(text);
    std::string result;
    result.reserve(text.size() + text.size() / 64 + 2);
    std::size_t column = 0;
    bool isProtected = false;
    for (std::size_t position = 0; position < text.size();)
    {
        const std::size_t length = CharacterLength(text, position);
        const char c = text[position];
        result.append(text.substr(position, length));
        position += length;

        bool breakLine = false;
        // Between two group separators a line end does not reset the column, so the count runs on
        // across it.
        if (c == '\n' && !isProtected)
            column = 0;
        else if (c == kGroupSeparator)
        {
            isProtected = !isProtected;
            breakLine = column > kBreakAnywhereColumn;
        }
        else if (IsListEnd(c))
            breakLine = (!isProtected && column > kBreakAfterListColumn) || column > kBreakAnywhereColumn;
        else
            breakLine = column > kBreakAnywhereColumn;
        if (breakLine)
        {
            result += "\\\n";
            column = 0;
        }
        // Also runs after a reset, so the first character of a following line has column 1, while
        // that of the text has 0.
        ++column;
    }
    // A forced break on the last character leaves a backslash and line end; the added empty line
    // completes that continuation.
    if (result.back() == '\n')
        result += '\n';
    return result;
}

bool DispatchScript(std::string_view script, bool quiet, std::int32_t nodeType)
{
    if (IsREngine())
    {
        RunRScript(GetCurrentProject(), std::string(script), nodeType);
        return true;
    }
    const std::string wrapped = WrapLongLines(script, kWrapMinimumLength);
    if (!quiet)
    {
        GetEngineShell().ShowBusyCursor();
        GetEngineShell().EchoToInputWindow(wrapped);
    }
    g_pendingScript += wrapped;
    return true;
}

bool DispatchScriptNow(std::string_view script, bool quiet, std::int32_t nodeType)
{
    if (IsREngine())
    {
        RunRScript(GetCurrentProject(), std::string(script), nodeType);
        return true;
    }
    const std::string wrapped = WrapLongLines(script, kWrapMinimumLength);
    if (!quiet)
    {
        GetEngineShell().ShowBusyCursor();
        // The window shows the script as given; the server gets the wrapped text.
        GetEngineShell().EchoToInputWindow(std::string(script));
    }
    PostScriptToServer(wrapped);
    return true;
}

void FlushPendingScript()
{
    if (g_pendingScript.empty())
        return;
    // Taken out first: starting the server sends the working folder, which may dispatch again.
    const std::string text = std::exchange(g_pendingScript, std::string());
    PostScriptToServer(text);
}

const std::string& GetPendingScript()
{
    return g_pendingScript;
}

void TruncatePendingScript(std::size_t length)
{
    // Only ever shortens: after a flush the text may be below the given length, and resize would
    // then pad it with null characters.
    if (g_pendingScript.size() > length)
        g_pendingScript.resize(length);
}
