#pragma once

// The program's file and folder choosers. Every file choice goes through ShowFileDialog and
// every folder choice through BrowseForFolder; both run the toolkit's chooser through the modal
// host. Choices come back whole: no name, folder or list of names is cut at any length.
//
// A filter text is the callers' constant form: pairs of NUL-terminated texts, a description and
// its patterns (several separated by ';'), ended by an empty text, for example
// "Comma-separated values file (*.csv)\0*.csv\0"sv.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit
{
class Window;
struct FileDialogFilter;
} // namespace toolkit

// Where a chooser starts and what it chose. The folder is kept with a trailing '/', so the
// caller's record remembers the folder of the last choice for the next one.
struct FileLocation
{
    std::string folder;
    std::string fileName;
};

struct FileDialogOptions
{
    std::int32_t size = 92;               // set by the callers, not read
    std::uint32_t filterIndex = 1;        // 1-based; in: the filter chosen first, out: the user's choice
    std::int16_t multiSelect = 0;         // non-zero: several files may be opened
    std::vector<std::string> chosenNames; // out, after a multi-select choice: the names chosen
};

inline constexpr int kFileDialogSave = 0;
inline constexpr int kFileDialogOpen = 1;

// Mode 1 opens, mode 0 saves (with the overwrite question and the filter's default extension).
// The chooser is titled `title`, or "Open File" and "Save As" when it is empty.
// Returns 1 when a file was chosen: a save or single choice sets the location's file name, a
// multi-select choice the options' names; the folder of the choice becomes the location's
// folder and the chosen filter goes back into the options. 0 when cancelled: nothing changes.
std::int16_t ShowFileDialog(FileLocation& location, const std::string& title, std::string_view filter,
                            FileDialogOptions& options, int mode);

// The extension a saved name gets from the filter: index -1 looks in the first description,
// other indexes in the patterns of that filter counting from 1 (0 is the first). The text after
// the first "*.", up to ')' or ';'; empty for "*.*", no "*.", or an index past the filters.
std::string GetFilterDefaultExtension(std::string_view filter, int index);

// The filter text's pairs, at most 100; a description without its patterns is dropped.
std::vector<toolkit::FileDialogFilter> MakeFilterSpecs(std::string_view filter);

// The folder chooser "Choose Directory." opening on the start folder. A chosen file gives its
// folder; Cancel gives the empty text. A null owner means the main window.
std::string BrowseForFolder(const std::string& startFolder, toolkit::Window* owner = nullptr);
