/*
 * Expands print header and footer templates in one pass from left to right, appending either the
 * character itself or the value of its placeholder. Values come from the clock, the arguments and
 * the active window at the time of the call, and inserted text is not searched for placeholders
 * again. The result is cut to the byte limit only at the end.
 */
#include "app/print_templates.h"

#include "app/app_state.h"
#include "app/text_windows.h"
#include "toolkit/window.h"

#include <cctype>
#include <ctime>

namespace
{

// Gives an empty text when the formatted time does not fit the 32-byte buffer, as strftime then
// returns 0.
std::string LocalTimeText(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    return std::strftime(text, sizeof text, format, &local) > 0 ? std::string(text) : std::string();
}

// The name of the active text window, for &F.
std::string ActiveFileName()
{
    const ActiveWindowRecord active = GetActiveWindowRecord();
    if (active.kind != kWindowText || !toolkit::IsValidWindow(active.window))
        return std::string();
    const TextWindow* record = GetTextWindow(active.window);
    if (record == nullptr)
        return std::string();
    if (record->kind == kOutputWindow)
        return "Output";
    if (record->kind == kInputWindow)
        return "Audit Trail";
    if (record->fileName.empty())
        return "Untitled";
    if (record->folder.empty())
        return record->fileName;
    return record->folder + (record->folder.back() == '/' ? "" : "/") + record->fileName;
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size(); ++end)
    {
        // Bytes of the form 10xxxxxx continue a character and are not counted. With count 1, "éa"
        // stops at the "a", so both bytes of "é" are kept.
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && characters++ == count)
            break;
    }
    return text.substr(0, end);
}

std::string ActiveTitle()
{
    const ActiveWindowRecord active = GetActiveWindowRecord();
    if (!toolkit::IsValidWindow(active.window))
        return std::string();
    return FirstCharacters(active.window->Title(), 255);
}

// The longest start of the text of at most `size` bytes that ends between two characters.
std::string CutToBytes(const std::string& text, std::size_t size)
{
    if (text.size() <= size)
        return text;
    // The text is longer than size here, so text[end] exists. Cutting "aé" to 2 bytes lands on the
    // second byte of "é", steps back to 1 and gives "a".
    std::size_t end = size;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

std::string ExpandPrintTemplate(const std::string& text, std::size_t size, int page, int pages)
{
    std::string out;
    // Stops once the output is past the limit, as later characters would be cut off anyway.
    for (std::size_t i = 0; i < text.size() && out.size() <= size; ++i)
    {
        if (text[i] != '&')
        {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            break;
        // The cast is needed because toupper is undefined for negative char values, which UTF-8
        // bytes can be.
        switch (std::toupper(static_cast<unsigned char>(text[i])))
        {
        case '&':
            out += '&';
            break;
        case 'D':
            out += LocalTimeText("%d/%m/%y");
            break;
        case 'F':
            out += ActiveFileName();
            break;
        case 'N':
            out += std::to_string(pages);
            break;
        case 'P':
            out += std::to_string(page);
            break;
        case 'T':
            out += LocalTimeText("%H:%M:%S ");
            break;
        case 'W':
            out += ActiveTitle();
            break;
        default:
            break;
        }
    }
    return CutToBytes(out, size);
}
