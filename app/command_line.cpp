/*
 * Turns command-line text and dropped files into project openings. Each argument passes through
 * one loop that carries two flags: whether plain arguments are opened at present, and whether an
 * earlier file ended the parse.
 */
#include "app/command_line.h"

#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/project_commands.h"
#include "core/command_line.h"
#include "core/file_helpers.h"
#include "core/format_string.h"

namespace
{

void OpenNamedFile(const std::string& path, int& opened, bool& stop)
{
    if (!FileExists(path))
    {
        ShowMessage(FormatString("Cannot find associated file %.100s.", path.c_str()), kMessageError);
        // `opened` is left alone here, so a file opened earlier on the line still makes the parse
        // answer 1.
        stop = true;
        return;
    }
    const int result = OpenProjectInPlaceOfCurrent(path);
    UpdateProjectCommands();
    if (result == kProjectKept)
    {
        stop = true;
        return;
    }
    if (result == 4)
        ShowMessage("Unable to open project.\nCannot locate data within associated data file.\n",
                    kMessageError);
    // Reached after result 4 too: the file was handed to the opener even though its data was not
    // found.
    opened = 1;
}

} // namespace

int ParseCommandLine(const std::string& text, bool skipProgramName)
{
    int opened = 0;
    bool openFiles = true;
    bool stop = false;
    for (const CommandLineArgument& argument : ReadCommandLineArguments(text, skipProgramName))
    {
        if (stop)
            break;
        if (argument.option != CommandLineOption::kNone)
        {
            // A quoted value without its closing quote ends the parse.
            if (!argument.complete)
                break;
            // The latest option rules the plain arguments after it: in "-flapjack=a b -project=c
            // d" only c and d are opened.
            openFiles = argument.option == CommandLineOption::kProject;
            if (openFiles)
                OpenNamedFile(argument.value, opened, stop);
            continue;
        }
        if (argument.value.empty())
            break;
        if (openFiles)
            OpenNamedFile(argument.value, opened, stop);
    }
    return opened;
}

void ForwardedCommandLine(const std::string& text)
{
    ParseCommandLine(text, false);
}

void OpenDroppedFile(const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    // Further dropped files are ignored, since each opening would replace the one before.
    OpenProjectInPlaceOfCurrent(files.front());
    UpdateProjectCommands();
}
