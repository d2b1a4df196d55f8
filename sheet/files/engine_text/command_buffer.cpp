/*
 * Gathers command text in one heap block and delivers it to the engine, the Output window or a
 * file when the block runs low or the caller makes a final call. Append_Command_Text creates the
 * block, breaks lines near 78 columns and appends; Flush delivers by target. Everything shares
 * g_buffer, and the target is looked at only when flushing, so one destination's text must end
 * with a final call before another's begins. The data mode and omit-return flags stay set until
 * changed.
 */
#include "sheet/files/engine_text/command_buffer.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstring>

namespace
{

constexpr int32_t BLOCK_CAPACITY = 132000;
constexpr int32_t LINE_LIMIT = 78;
constexpr const char* WRITE_ERROR = "File error in writing Spreadsheet as QuarNel command file.";

struct Command_Buffer
{
    char* text = nullptr; // capacity + 2 bytes, always NUL-terminated
    int32_t capacity = 0;
    int32_t length = 0;
    int32_t column = 0; // characters on the current line as far as tracked; may be negative briefly
    int16_t data_mode = 0;
    int16_t omit_return = 0;
};

Command_Buffer g_buffer;
int16_t g_engine_taken = 0;

// Leaves column as it is: after a file block is written in mid-line, the next block carries on
// that line and its count must survive.
void Release_Block()
{
    platform::MemFree(g_buffer.text);
    g_buffer.text = nullptr;
    g_buffer.capacity = 0;
    g_buffer.length = 0;
}

bool Make_Block()
{
    Release_Block();
    g_buffer.text = static_cast<char*>(Sheet_Alloc(BLOCK_CAPACITY + 2, nullptr));
    if (!g_buffer.text)
        return false;
    g_buffer.capacity = BLOCK_CAPACITY;
    return true;
}

// Room for `more` characters and the end; a text longer than the block makes it larger rather
// than running past it.
bool Make_Room(int32_t more)
{
    if (g_buffer.length + more <= g_buffer.capacity)
        return true;
    // Grows by whole blocks: a length of 131400 plus 700 more needs 132100, so 132000 becomes
    // 264000. The old block stays valid if the reallocation fails.
    int32_t capacity = g_buffer.capacity;
    while (g_buffer.length + more > capacity)
        capacity += BLOCK_CAPACITY;
    auto* grown =
        static_cast<char*>(platform::MemRealloc(g_buffer.text, static_cast<std::size_t>(capacity) + 2));
    if (!grown)
        return false;
    g_buffer.text = grown;
    g_buffer.capacity = capacity;
    return true;
}

// Needs a successful Make_Room(n) first. The column is left for the caller to adjust.
void Put(const char* text, int32_t n)
{
    std::memcpy(g_buffer.text + g_buffer.length, text, static_cast<std::size_t>(n));
    g_buffer.length += n;
    g_buffer.text[g_buffer.length] = '\0';
}

bool Ends_With_Newline()
{
    return g_buffer.length > 0 && g_buffer.text[g_buffer.length - 1] == '\n';
}

void Write_To_File(FILE* file, const char* text)
{
    if (std::fputs(text, file) < 0)
        Show_Internal_Error(WRITE_ERROR);
}

void Flush(const char* text, int32_t n, int16_t continuation, int16_t final, Command_Target target)
{
    if (g_buffer.length == 0)
    {
        if (target == COMMAND_TARGET_ENGINE)
            g_engine_taken = 0;
        Release_Block();
        g_buffer.column = 0;
        return;
    }
    // A target other than the values tested here is a FILE pointer carried as an integer.
    const bool to_file = target != COMMAND_TARGET_ENGINE && target != COMMAND_TARGET_OUTPUT &&
                         target != COMMAND_TARGET_NOWHERE && target != -3;
    // A block written to a file in the middle of a statement continues it on the next line, so
    // that each block reads as whole lines. (The Output window keeps its text in one block.)
    if (to_file && !final && continuation && (n == 0 || text[n - 1] != '\n') && Make_Room(2))
    {
        Put("\\\n", 2);
        g_buffer.column = 0;
    }
    if (target == COMMAND_TARGET_ENGINE)
        g_engine_taken = Get_Spreadsheet_Shell().Send_Engine_Text(g_buffer.text) ? 1 : 0;
    if (target == COMMAND_TARGET_ENGINE || target == COMMAND_TARGET_NOWHERE || target == -3)
    {
        Release_Block();
        g_buffer.column = 0;
        return;
    }
    if (target == COMMAND_TARGET_OUTPUT)
    {
        if (final)
        {
            Append_Output_Window_Text(g_buffer.text, true);
            Release_Block();
            g_buffer.column = 0;
            return;
        }
        // Shown at the final call in one piece: the block grows instead.
        auto* grown = static_cast<char*>(platform::MemRealloc(
            g_buffer.text, static_cast<std::size_t>(g_buffer.capacity) + BLOCK_CAPACITY + 2));
        if (!grown)
        {
            Release_Block();
            g_buffer.column = 0;
            return;
        }
        // The larger capacity also raises the flush thresholds in Append_Command_Text, so text
        // goes on collecting until the new ones are reached.
        g_buffer.text = grown;
        g_buffer.capacity += BLOCK_CAPACITY;
        return;
    }
    FILE* file = reinterpret_cast<FILE*>(static_cast<intptr_t>(target));
    Write_To_File(file, g_buffer.text);
    Release_Block();
    if (final)
    {
        Write_To_File(file, g_buffer.omit_return ? "\n" : "\nRETURN [CLOSE=yes]\n");
        g_buffer.column = 0;
    }
}

} // namespace

// Flush casts the number back to a pointer, so the file must stay open until the final call has
// been made.
Command_Target Command_File_Target(FILE* file)
{
    return static_cast<Command_Target>(reinterpret_cast<intptr_t>(file));
}

void Set_Omit_Return_Flag(int16_t flag)
{
    g_buffer.omit_return = flag;
}

void Set_Command_Data_Mode(int16_t flag)
{
    g_buffer.data_mode = flag;
}

int16_t Last_Engine_Text_Taken()
{
    return g_engine_taken;
}

int16_t Get_Deferred_Update_Flag()
{
    return 0;
}

void Append_Command_Text(const char* text, int16_t continuation, int16_t final, Command_Target target)
{
    const int32_t n = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    // Empty or null text adds nothing, but with final set it still delivers a block that is
    // pending.
    if (n == 0)
    {
        if (final && g_buffer.text)
            Flush("", 0, continuation, final, target);
        return;
    }
    if ((!g_buffer.text || g_buffer.length == 0) && !Make_Block())
        return;

    bool inserted_continuation = false;
    bool measured = false;
    if (g_buffer.data_mode)
    {
        // A piece starting with a colon closes up to the text before it: "1 2\n" followed by ":\n"
        // gives "1 2:\n".
        if (text[0] == ':' && Ends_With_Newline())
            g_buffer.text[--g_buffer.length] = '\0';
        if (g_buffer.text[0] == '\n')
            g_buffer.column = -1;
    }
    else if (n + g_buffer.column < LINE_LIMIT && continuation == 0)
    {
        // Cancels the addition of n further down: "abcd\n" sets -5, and adding 5 leaves column 0.
        if (text[n - 1] == '\n')
            g_buffer.column = -n;
    }
    else
    {
        measured = true;
        if (Ends_With_Newline())
            g_buffer.column = 0;
        const int32_t m = static_cast<int32_t>(std::strcspn(text, "\n"));
        // At column 70 a first line of 7 characters makes 78 and needs a break, while one of 6
        // makes 77 and stays. At column 0 a break would gain nothing.
        if (g_buffer.column > 0 && m + 1 + g_buffer.column >= LINE_LIMIT)
        {
            if (continuation)
            {
                if (!Make_Room(2))
                    return;
                Put("\\\n", 2);
                inserted_continuation = true;
            }
            else if (n != 1 && text[0] != ':')
            {
                if (!Make_Room(1))
                    return;
                Put("\n", 1);
            }
            g_buffer.column = 0;
        }
    }

    if (!Make_Room(n))
        return;
    Put(text, n);
    // Only what follows the last newline counts: "ab\ncde" has n = 6 and its newline at 2, which
    // leaves column 3.
    const char* last_newline = measured ? std::strrchr(text, '\n') : nullptr;
    if (last_newline)
        g_buffer.column = static_cast<int32_t>(text + n - last_newline - 1);
    else
        g_buffer.column += n;

    // In a block of 132000, a length over 131488 flushes whatever the piece. Short of that,
    // command text flushes past 127904 if the piece is not continued or has just had a backslash
    // break put before it, and data past 112000 only after a piece that is exactly a quote and a
    // newline.
    bool flush = final != 0 || g_buffer.length + 512 > g_buffer.capacity;
    if (!flush)
    {
        if (g_buffer.data_mode)
            flush = g_buffer.length + 20000 > g_buffer.capacity && std::strcmp(text, "'\n") == 0;
        else
            flush =
                g_buffer.length + 4096 > g_buffer.capacity && (continuation == 0 || inserted_continuation);
    }
    if (flush)
        Flush(text, n, continuation, final, target);
}
