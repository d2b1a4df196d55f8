#pragma once

// The items that cells refused while text was entered into a Sheet: the short list that the
// question shows and the long list that goes to the Output window when the user wants it.

#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/model/records/sheet_types.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The items the cells refused: the short list for the question (the Sheet's 1-based row and
// the column's place among the data columns) and the long list for the Output window.
class Refused_Items
{
public:
    explicit Refused_Items(const char* heading) : m_heading(heading) {}

    void Add(int32_t column_place, int32_t row, const char* column_name, const std::string& item)
    {
        char entry[64];
        if (m_short.empty())
            std::snprintf(entry, sizeof entry, " Bad cell data at: R%liC%li", static_cast<long>(row),
                          static_cast<long>(column_place));
        else if (m_short.size() < SHORT_LIST_FULL)
            std::snprintf(entry, sizeof entry, ", R%liC%li", static_cast<long>(row),
                          static_cast<long>(column_place));
        else if (!m_cut)
        {
            std::snprintf(entry, sizeof entry, ", ...");
            m_cut = true;
        }
        else
            entry[0] = '\0';
        m_short += entry;
        if (m_long.empty())
            m_long = m_heading;
        char line[NAME_LENGTH + 300];
        std::snprintf(line, sizeof line, "    Column %s, Row %li: '%.200s' is invalid\n", column_name,
                      static_cast<long>(row), item.c_str());
        m_long += line;
    }

    // Asks whether the summary is wanted; Yes sends the long list to the Output window.
    void Report() const
    {
        if (m_short.empty())
            return;
        const std::string question = m_short + "\n\nDo you want a summary of errors in the Output Window?";
        if (Ask_Sheet_Question(question.c_str(), QUESTION_YES_NO, 0) == ANSWER_YES)
            Append_Command_Text(m_long.c_str(), 0, 1, COMMAND_TARGET_OUTPUT);
    }

private:
    static constexpr std::size_t SHORT_LIST_FULL = 293;
    const char* m_heading;
    std::string m_short;
    std::string m_long;
    bool m_cut = false;
};
