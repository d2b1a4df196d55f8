#pragma once

// The file and folder chooser: a QFileDialog set up from a plain request and run through the
// modal host (toolkit/modal_host.h), so that tests answer the dialog itself. Kept light, since
// the test hosts include it.

#include <cstddef>
#include <string>
#include <vector>

class QFileDialog;

namespace toolkit
{

class Window;

struct FileDialogFilter
{
    std::string description; // shown to the user
    std::string patterns;    // "*.a" or several separated by ';'
};

enum class FileDialogMode
{
    Open,         // one existing file
    OpenMultiple, // one or more existing files
    Save,         // a file name to write; an existing file is confirmed first
    Folder,       // an existing folder (files are shown)
};

struct FileDialogRequest
{
    FileDialogMode mode = FileDialogMode::Open;
    std::string title;
    std::string folder;   // the folder the dialog opens in; empty: Qt's choice
    std::string fileName; // the name proposed (saving)
    std::vector<FileDialogFilter> filters;
    std::size_t filterIndex = 0; // 0-based; in: the filter chosen first, out: the user's choice
    std::string defaultSuffix;   // added to a saved name typed without an extension
    Window* parent = nullptr;    // null: the default box parent

    std::vector<std::string> chosen; // out: the full paths chosen, whole and in order
};

// The filter line Qt shows for a filter: the description, with its patterns added in
// parentheses unless the description already ends with them.
std::string NameFilterText(const FileDialogFilter& filter);

// Sets the dialog up from the request (mode, title, folder, name, filters, suffix).
void SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request);
// Reads the chosen paths and the chosen filter back from an accepted dialog.
void ReadFileDialogAnswer(const QFileDialog& dialog, FileDialogRequest& request);

// Runs the chooser through the modal host; true when the user chose something. The request is
// left unchanged when the dialog is cancelled.
bool RunFileDialog(FileDialogRequest& request);

} // namespace toolkit
