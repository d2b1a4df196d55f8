/*
 * Supports tests that write command files as text: it reads such a file back, fills text cells and
 * row records for the writers' input, and loads fixtures. To check a script, its data lists are
 * cut out line by line and the remaining statements go through the formatter, whose printed
 * messages are the result.
 */
#include "engine_text_test_support.h"

#include "engine/script_formatter.h"
#include "sheet/model/storage/value_storage.h"

#include <cstring>
#include <gtest/gtest.h>

std::string Command_File::Text() const
{
    std::string text;
    if (!m_file)
        return text;
    // Pushes out buffered writes before reading from the start. The seek to the end afterwards
    // lets writing resume behind the existing text.
    std::fflush(m_file);
    std::rewind(m_file);
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, m_file)) > 0)
        text.append(block, got);
    std::fseek(m_file, 0, SEEK_END);
    return text;
}

void Set_Texts(Column* column, const std::vector<std::string>& texts)
{
    Cell_Node* node = column->value_first;
    for (const std::string& text : texts)
    {
        // A failed ASSERT only returns from this helper; the calling test runs on with the
        // remaining cells unset.
        ASSERT_NE(node, nullptr) << "the column has fewer rows than texts";
        char* storage = Allocate_Cell_Text(column, node->value.text, static_cast<int32_t>(text.size()));
        ASSERT_NE(storage, nullptr);
        std::memcpy(storage, text.c_str(), text.size() + 1);
        // The allocation may hand back a different block from the one passed in, so the cell has
        // to take the returned pointer.
        node->value.text = storage;
        node = node->next;
    }
}

std::string Without_Data_Lists(const std::string& script)
{
    std::string statements;
    bool in_data = false;
    bool continued = false; // the line before ended in a continuation
    bool read_statement = false;
    for (const std::string& line : Split_Lines(script))
    {
        if (in_data)
        {
            // Trailing spaces do not hide the closing ':', so "3 :  " still ends the list. The
            // closing line is dropped with the data.
            const std::size_t end = line.find_last_not_of(' ');
            if (end != std::string::npos && line[end] == ':')
                in_data = false;
            continue;
        }
        statements += line + "\n";
        // Only the first line of a statement decides whether it is a READ; continuation lines keep
        // that answer. "READ x" and "READ[" count, "READX" does not.
        if (!continued)
            read_statement =
                line.rfind("READ", 0) == 0 && (line.size() == 4 || line[4] == ' ' || line[4] == '[');
        continued = !line.empty() && line.back() == '\\';
        // Data begins only after the last line of the READ, so one continued with '\\' is kept
        // whole.
        if (!continued && read_statement)
            in_data = true;
    }
    return statements;
}

std::string Formatter_Complaints(const std::string& script)
{
    // The formatter's messages are taken from standard output, and its return value is not used.
    testing::internal::CaptureStdout();
    FormatScript(Without_Data_Lists(script), 400, "    ");
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> Split_Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        // An empty line in the middle is kept: "a\n\nb" gives "a", "" and "b", while an empty text
        // gives no lines.
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void Give_Rows(Sheet* sheet, int32_t rows)
{
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    ASSERT_GT(Allocate_Column_Values(sheet, STORAGE_ROW_RECORDS, rows, 0, &first, &last, &table), 0);
    sheet->first_row = static_cast<Row_Record*>(first);
    sheet->last_row = static_cast<Row_Record*>(last);
    sheet->row_count = rows;
    int32_t position = 0;
    // Positions count from 0 in list order, so four rows get 0 to 3.
    for (Row_Record* record = sheet->first_row; record; record = record->next)
        record->position = position++;
}

std::string Read_Fixture(const std::string& relative_path)
{
    const std::string path = std::string(MIRELTA_FIXTURES_DIR) + "/" + relative_path;
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << "cannot read " << path;
    if (!file)
        return std::string();
    std::string text;
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, got);
    std::fclose(file);
    return text;
}
