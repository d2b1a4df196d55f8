/*
 * Checks the ending of a save path and repairs it on a Yes; the comparison ignores case, so
 * "a.qwb" passes without a question.
 */
#include "sheet/files/book/book_extension.h"

#include "sheet/model/registry/spreadsheet_shell.h"

#include <strings.h>

int Has_Book_Extension(const std::string& path)
{
    if (path.size() < 4)
        return 0;
    const char* ending = path.c_str() + path.size() - 4;
    return strcasecmp(ending, ".QWB") == 0 || strcasecmp(ending, ".QSH") == 0 ? 1 : 0;
}

std::string With_Book_Extension(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // Only a dot inside the file name may be replaced: "/d.x/a" has one four characters from its
    // end, but the name starts at 5, so the result is "/d.x/a.QWB".
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t size = path.size();
    if (size > 4)
    {
        // "data.csv" has its dot at 8 - 4 and becomes "data.QWB"; "a.quarn" has none in reach and
        // becomes "a.quarn.QWB".
        for (std::size_t back = 4; back >= 2; --back)
        {
            const std::size_t dot = size - back;
            if (dot >= name_start && path[dot] == '.')
                return path.substr(0, dot) + ".QWB";
        }
    }
    if (size > name_start && path.back() == '.')
        return path.substr(0, size - 1) + ".QWB";
    return path + ".QWB";
}

int Ask_Book_Extension(std::string& path)
{
    if (Has_Book_Extension(path))
        return 1;
    const int answer =
        Ask_Sheet_Question("The filename extension is not that of a QuarNel Book (.QWB)\nDo you "
                           "want to Change the extension to .QWB?",
                           QUESTION_YES_NO_CANCEL, 1);
    if (answer == ANSWER_CANCEL)
        return 0;
    if (answer == ANSWER_YES)
        path = With_Book_Extension(path);
    return 1;
}
