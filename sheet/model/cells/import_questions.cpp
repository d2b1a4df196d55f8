/*
 * Supplies the text import with its quotes answer, remembered per import, and its fixed separator
 * set.
 */
#include "sheet/model/cells/import_questions.h"

#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstring>

int Ask_Quoted_Text(Import_Question_State* state)
{
    // A null state has nowhere to keep the answer, so each such call asks again.
    if (state && state->asked)
        return state->answer;
    const int answer =
        Ask_Sheet_Question(
            "Items in the text for the new spreadsheet look as if they are quoted\nDo you want to use "
            "the quotes to demark text items?",
            QUESTION_YES_NO, 0) == ANSWER_YES
            ? 1
            : 0;
    if (state)
    {
        state->asked = 1;
        state->answer = static_cast<int16_t>(answer);
    }
    return answer;
}

int Get_Import_Separators(char* out, int16_t, int16_t)
{
    if (!out)
        return 0;
    // Five bytes: the four separators and the terminating null.
    std::memcpy(out, " ,;|", 5);
    return 1;
}
