/*
 * Fills a trial design from nothing but the column headings of a data file. GuessDesignFromColumns
 * lists the file, empties a copy of the project's pipeline, passes each heading through
 * GuessedName and GuessColumn into that copy, and asks IsComplete whether the design type has what
 * it needs. Only then are the copy and the list handed over, so a failed guess leaves the
 * project's pipeline in place. GuessEnvironmentColumn uses the same name matching but only reports
 * a column.
 */
#include "project_files/add_data_guess.h"

#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/ascii_case.h"
#include "sheet/files/book_sheet_list.h"

#include <initializer_list>
#include <memory>
#include <string_view>

namespace
{

constexpr std::size_t kGuessedNameLength = 59;

// The name is one of the words, without regard to case, in the singular or with a plural "s".
bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> words)
{
    // One trailing "s" is dropped for a second comparison: "REPS" differs from "Rep" as a whole,
    // then matches as "REP".
    const bool plural = !name.empty() && (name.back() == 's' || name.back() == 'S');
    for (const std::string_view word : words)
        if (platform::EqualsIgnoringAsciiCase(name, word) ||
            (plural && platform::EqualsIgnoringAsciiCase(name.substr(0, name.size() - 1), word)))
            return true;
    return false;
}

bool TypeIn(CDesign::EType type, std::initializer_list<CDesign::EType> types)
{
    for (const CDesign::EType t : types)
        if (t == type)
            return true;
    return false;
}

// The column's name as the guess compares it.
std::string_view GuessedName(const Book_Sheet_Column& column)
{
    std::string_view name(column.name);
    if (name.size() > kGuessedNameLength)
        name = name.substr(0, kGuessedNameLength);
    // The cut comes first, so the "!" that is dropped is the last kept character: in a longer
    // name, one at position 59 goes too. A name of just "!" becomes empty, and GuessColumn then
    // ignores it.
    if (!name.empty() && name.back() == '!')
        name.remove_suffix(1);
    // This is a view into the column's own text, so it must not be used after the list is
    // released.
    return name;
}

// A heading that matches a design word is used up even when the design type has no such factor:
// "Block" under eRowColumn sets nothing and does not become a trait either. The type is read from
// the guess itself, so it must be set before the first call.
void GuessColumn(std::string_view name, CSEAPipeline& guess)
{
    using E = CDesign::EType;
    const E type = guess.design.GetType();
    CDesign& design = guess.design;
    if (IsOneOf(name, {"Rep", "Replicate"}))
    {
        if (TypeIn(type, {E::eRandomizedBlock, E::eResolvableIncompleteBlock, E::eResolvableRowColumn}))
            design.SetReplicates(name);
    }
    else if (IsOneOf(name, {"Block"}))
    {
        if (TypeIn(type, {E::eIncompleteBlock, E::eResolvableIncompleteBlock, E::ePRep}))
            design.SetBlocks(name);
    }
    else if (IsOneOf(name, {"Row"}))
    {
        if (TypeIn(type, {E::eRowColumn, E::eResolvableRowColumn}))
            design.SetRows(name);
    }
    else if (IsOneOf(name, {"Column"}))
    {
        if (TypeIn(type, {E::eRowColumn, E::eResolvableRowColumn}))
            design.SetColumns(name);
    }
    else if (IsOneOf(name, {"fieldRow"}))
        design.SetRowPos(name);
    else if (IsOneOf(name, {"fieldColumn"}))
        design.SetColPos(name);
    else if (IsOneOf(name, {"Genotype"}))
        guess.genotypes.SetName(name);
    else if (!name.empty())
        guess.traits.Append(name, false);
}

bool IsComplete(const CSEAPipeline& guess)
{
    const CDesign& design = guess.design;
    const bool blocks = !design.GetBlocks().empty();
    const bool replicates = !design.GetReplicates().empty();
    const bool rowsAndColumns = !design.GetRows().empty() && !design.GetColumns().empty();
    switch (design.GetType())
    {
    case CDesign::eResolvableIncompleteBlock:
        return blocks && replicates;
    case CDesign::eRandomizedBlock:
    case CDesign::eIncompleteBlock:
    case CDesign::ePRep:
        // Three types share this test because GuessColumn fills only the factor that suits each:
        // replicates for eRandomizedBlock, blocks for eIncompleteBlock and ePRep. Both field
        // positions together serve instead of either.
        return blocks || replicates || (!design.GetRowPos().empty() && !design.GetColPos().empty());
    case CDesign::eRowColumn:
        return rowsAndColumns;
    case CDesign::eResolvableRowColumn:
        return rowsAndColumns && replicates;
    default:
        // Types without a case of their own need a genotype column and at least one heading that
        // matched no design word.
        return !guess.genotypes.GetName().empty() && !guess.traits.IsEmpty();
    }
}

} // namespace

bool GuessDesignFromColumns(const std::string& fileToRead, CProject& project, BookSheetListPtr& list)
{
    // Emptied first, so that each early return hands back no list even when the caller passed in
    // an old one.
    list.reset();
    const CSEAPipeline* current = project.GetSEAPipeline();
    if (current == nullptr)
        return false;
    Book_Sheet_List* read = nullptr;
    if (Read_Book_Sheet_List(fileToRead.c_str(), &read, 0) != 1 || read == nullptr)
        return false;
    BookSheetListPtr listed(read);
    // The page count is tested before pages[0] is touched, so the order of these conditions
    // matters.
    if (listed->page_count > 1 || listed->page_count < 1 || listed->pages[0].sheet_type != SHEET_VECTOR ||
        listed->pages[0].column_count < 1)
        return false;

    // The guess starts from the project's configuration (its nodes and settings stay) with the
    // data emptied: the design type and the environments are all it keeps.
    auto guess = std::make_unique<CSEAPipeline>(*current);
    guess->design = CDesign();
    // The fresh design has lost the type, which both GuessColumn and IsComplete read, so it is put
    // back before the loop.
    guess->design.SetType(current->design.GetType());
    guess->genotypes = CGenotypes();
    guess->traits.Clear();
    guess->covariates = CCovariates();
    guess->environments = current->environments;

    Book_Sheet_Page& page = listed->pages[0];
    for (int32_t i = 0; i < page.column_count; ++i)
    {
        GuessColumn(GuessedName(page.columns[i]), *guess);
        page.columns[i].chosen = 1;
    }
    if (!IsComplete(*guess))
        return false;
    project.SetPipeline(std::move(guess));
    list = std::move(listed);
    return true;
}

std::string GuessEnvironmentColumn(const Book_Sheet_List* list, int32_t page)
{
    // The page is counted from zero: with two pages, 0 and 1 pass and 2 gives the empty text.
    if (list == nullptr || list->pages == nullptr || page < 0 || page >= list->page_count)
        return std::string();
    const Book_Sheet_Page& sheet = list->pages[page];
    for (int32_t i = 0; i < sheet.column_count; ++i)
    {
        const std::string_view name = GuessedName(sheet.columns[i]);
        // Column order decides, not word order: "Trial" in the first column wins over "Site" in
        // the fourth. The name is returned in full, not in the shortened form used for comparing.
        if (IsOneOf(name, {"Site", "Location", "Environment", "Env", "Trial"}))
            return std::string(sheet.columns[i].name);
    }
    return std::string();
}

std::string EnvironmentColumnHint(const std::string& column)
{
    return column.empty() ? std::string() : "The column " + column + " looks like the environment factor.";
}
