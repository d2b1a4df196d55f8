#pragma once

// Opening what the program's command line names (its reading: core/command_line.h): the line
// the program started with, the line a second instance handed over and files dropped on the
// main window.

#include <string>
#include <vector>

// Opens the files the text names, its arguments read by ReadCommandLineArguments. With
// skipProgramName the text starts with the program name. An option with an empty value takes
// the next argument as its value; an option whose value runs into a quote that is never closed
// ends the parse, and so does an empty argument.
// A file that does not exist shows "Cannot find associated file %.100s." and ends the parse; an
// opening that answers 4 shows "Unable to open project.\nCannot locate data within associated
// data file.\n". After "-flapjack=" plain arguments are skipped until the next "-project=".
// Each file replaces the current project as the Open command does (OpenProjectInPlaceOfCurrent);
// keeping the current project there ends the parse. Returns 1 when at least one file was handed
// to the project opener.
int ParseCommandLine(const std::string& text, bool skipProgramName);

// The command line another instance handed over: opens what it names, like this instance's own.
void ForwardedCommandLine(const std::string& text);

// A drop of files on the main window: opens the first one in place of the current project.
void OpenDroppedFile(const std::vector<std::string>& files);
