#include "runs/missing_trait_check.h"

#include "core/path_helpers.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "engine/engine_shell.h"
#include "pipeline/project.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{

// The longest piece of a line that is read at once.
constexpr std::streamsize kPieceLength = 198;

// The message box kind of a warning (CEngineShell::ShowMessage).
constexpr int kWarningBox = 1;

std::string FileToRead(const CProject& project)
{
    const std::string named = MissingTraitFile(project);
    if (!named.empty())
        return named;
    const std::string folder = project.GetOutputFolder();
    if (folder.empty())
        return std::string();
    return ToForwardSlashes(CombinePath(folder, "missingtraits.txt"));
}

// The next piece of the file: up to the end of its line (the line end included) or
// kPieceLength characters, whichever comes first. False at the end of the file.
bool ReadPiece(std::istream& file, std::string& piece)
{
    piece.clear();
    char c = 0;
    while (static_cast<std::streamsize>(piece.size()) < kPieceLength && file.get(c))
    {
        piece += c;
        if (c == '\n')
            break;
    }
    return !piece.empty();
}

// The name between the piece's opening double quote and the next one; empty when the piece does
// not begin with a quote or nothing closes it.
std::string QuotedName(const std::string& piece)
{
    if (piece.empty() || piece[0] != '"')
        return std::string();
    const std::size_t close = piece.find('"', 1);
    if (close == std::string::npos)
        return std::string();
    return piece.substr(1, close - 1);
}

} // namespace

std::string MissingTraitFile(const CProject& project)
{
    const std::string projectFile = project.GetProjectFile();
    if (projectFile.empty())
        return std::string();
    std::string path = ChangeExtension(projectFile, "txt");
    if (path == projectFile)
        path = RemoveExtension(projectFile) + "_missing.txt";
    return ToForwardSlashes(path);
}

void CheckMissingTraits(CProject* project)
{
    if (project == nullptr)
        return;
    const std::string path = FileToRead(*project);
    std::error_code error;
    // Only a regular file: a folder or a pipe in its place names no trait and never blocks.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return;
    std::ifstream file(path);
    if (!file)
        return;
    DropMissingTraits(ReadMissingTraitNames(file));
}

std::vector<std::string> ReadMissingTraitNames(std::istream& text)
{
    std::vector<std::string> names;
    std::string piece;
    while (ReadPiece(text, piece))
    {
        // An empty name ("") names no trait.
        std::string name = QuotedName(piece);
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

void DropMissingTraits(const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    CEngineShell& shell = GetEngineShell();
    shell.RemoveMissingTraits(names);
    if (shell.IsStartedFromTvx())
        return;
    shell.ShowMessage("The following data structures containing missing values for all observations:\n" +
                          JoinStrings(names, ",") +
                          "\n\nThe data structures will be removed from the project.",
                      kWarningBox);
}
