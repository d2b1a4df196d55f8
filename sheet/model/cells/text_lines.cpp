/*
 * Cuts a buffer into lines without copying it, so the buffer must stay alive and unchanged between
 * calls.
 */
#include "sheet/model/cells/text_lines.h"

namespace
{

const char* g_buffer = nullptr;
std::size_t g_length = 0;
std::size_t g_position = 0;

} // namespace

const char* Next_Text_Line(const char* buffer, std::size_t length, std::size_t* line_length)
{
    if (buffer)
    {
        g_buffer = buffer;
        g_length = length;
        g_position = 0;
    }
    if (line_length)
        *line_length = 0;
    if (!g_buffer || g_position >= g_length)
        return nullptr;
    const std::size_t start = g_position;
    std::size_t end = start;
    while (end < g_length && g_buffer[end] != '\r' && g_buffer[end] != '\n')
        ++end;
    g_position = end;
    if (end < g_length)
    {
        // The pair must be skipped as one, or an empty line would follow: "a\r\n\nb" gives "a", an
        // empty line and "b".
        const bool crlf = g_buffer[end] == '\r' && end + 1 < g_length && g_buffer[end + 1] == '\n';
        g_position += crlf ? 2 : 1;
    }
    if (line_length)
        *line_length = end - start;
    return g_buffer + start;
}
