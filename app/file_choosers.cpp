/*
 * Turns a caller's filter text and starting location into a toolkit chooser request, runs it and
 * writes the choice back into the caller's records. FilterTexts splits the NUL-separated text for
 * both of its readers: MakeFilterSpecs pairs the pieces for the chooser, and
 * GetFilterDefaultExtension takes the suffix of a saved name from them. ShowFileDialog touches the
 * location and the options only after the chooser reports a choice. BrowseForFolder uses the same
 * chooser without filters and returns a path instead of editing a record.
 */
#include "app/file_choosers.h"

#include "app/folder_paths.h"
#include "toolkit/file_dialog.h"

#include <filesystem>

namespace
{

// The NUL-terminated texts of a filter up to the empty text that ends it, at most `limit`.
std::vector<std::string_view> FilterTexts(std::string_view filter, std::size_t limit)
{
    // The views point into the caller's filter text and are good only while that text lives.
    std::vector<std::string_view> texts;
    while (!filter.empty() && texts.size() < limit)
    {
        const std::size_t end = filter.find('\0');
        const std::string_view text = filter.substr(0, end);
        if (text.empty())
            break;
        texts.push_back(text);
        // A last text without its NUL is still kept. The loop has to stop here, because npos + 1
        // wraps to 0 and the same text would be read again and again.
        if (end == std::string_view::npos)
            break;
        filter.remove_prefix(end + 1);
    }
    return texts;
}

// Qt offers at most as many filters as the platform's chooser took.
constexpr std::size_t kMaxFilterTexts = 200;

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return std::string();
    // A separator at position 0 is the root itself, where substr(0, 0) would give an empty folder:
    // "/a.csv" gives "/", "/d/a.csv" gives "/d".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::vector<toolkit::FileDialogFilter> MakeFilterSpecs(std::string_view filter)
{
    const std::vector<std::string_view> texts = FilterTexts(filter, kMaxFilterTexts);
    std::vector<toolkit::FileDialogFilter> filters;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        filters.push_back({std::string(texts[i]), std::string(texts[i + 1])});
    return filters;
}

std::string GetFilterDefaultExtension(std::string_view filter, int index)
{
    const std::vector<std::string_view> texts = FilterTexts(filter, std::string_view::npos);
    std::string_view text;
    if (index == -1)
    {
        if (texts.empty())
            return std::string();
        text = texts.front();
    }
    else
    {
        // The patterns of filter n stand at position 2n - 1, so index 2 needs at least four texts
        // and reads texts[3].
        const std::size_t pair = index <= 0 ? 1 : static_cast<std::size_t>(index);
        if (pair * 2 > texts.size())
            return std::string();
        text = texts[pair * 2 - 1];
    }
    const std::size_t star = text.find("*.");
    if (star == std::string_view::npos)
        return std::string();
    // From "*.csv;*.txt" this leaves "csv;*.txt", which the last line cuts at the ';' to "csv".
    std::string_view extension = text.substr(star + 2);
    if (!extension.empty() && extension.front() == '*')
        return std::string();
    return std::string(extension.substr(0, extension.find_first_of(");")));
}

std::int16_t ShowFileDialog(FileLocation& location, const std::string& title, std::string_view filter,
                            FileDialogOptions& options, int mode)
{
    const bool save = mode != kFileDialogOpen;
    const bool multiple = !save && options.multiSelect != 0;
    toolkit::FileDialogRequest request;
    request.mode = save ? toolkit::FileDialogMode::Save
                        : (multiple ? toolkit::FileDialogMode::OpenMultiple : toolkit::FileDialogMode::Open);
    // The caller's title says what the file is for ("Select file:" for data); without one the
    // chooser carries the title of its kind.
    request.title = !title.empty() ? title : (save ? "Save As" : "Open File");
    request.folder = location.folder;
    request.filters = MakeFilterSpecs(filter);
    // The options count filters from 1 and the request from 0; a stored 0 also starts on the first
    // filter. The way back below adds the 1 again.
    request.filterIndex = options.filterIndex > 0 ? options.filterIndex - 1 : 0;
    if (save)
    {
        request.fileName = BaseName(location.fileName);
        request.defaultSuffix = GetFilterDefaultExtension(filter, static_cast<int>(options.filterIndex));
    }
    if (!toolkit::RunFileDialog(request))
        return 0;

    std::vector<std::string> names;
    for (const std::string& path : request.chosen)
        names.push_back(BaseName(path));
    // A multiple choice leaves the location's file name as it was; only its folder follows the
    // choice.
    if (multiple)
        options.chosenNames = names;
    else
        location.fileName = names.front();
    MakeFolderPath(FolderOf(request.chosen.back()), location.folder);
    if (!request.filters.empty())
        options.filterIndex = static_cast<std::uint32_t>(request.filterIndex + 1);
    return 1;
}

std::string BrowseForFolder(const std::string& startFolder, toolkit::Window* owner)
{
    toolkit::FileDialogRequest request;
    request.mode = toolkit::FileDialogMode::Folder;
    request.title = "Choose Directory.";
    request.folder = startFolder;
    request.parent = owner;
    if (!toolkit::RunFileDialog(request))
        return std::string();
    std::string path = request.chosen.front();
    // With an error code passed in, is_directory reports a failure through it instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
    {
        // The user chose a file: its folder is meant.
        const std::size_t slash = path.find_last_of("/\\");
        if (slash != std::string::npos)
            path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    return path;
}
