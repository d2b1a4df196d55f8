#include "sheet/formats/csv/paste_text.h"

#include "sheet/formats/csv/refused_items.h"
#include "sheet/formats/csv/text_items.h"
#include "sheet/formats/excel/excel_clipboard.h"
#include "sheet/model/cells/cell_edit_selection.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/cells/import_questions.h"
#include "sheet/model/cells/text_lines.h"
#include "sheet/model/columns/column_adding.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_entry.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr uintptr_t GROUP_CELL_PASTE = 3;

// The separators of the last paste ("" until the first one).
std::string g_paste_separators;
// The last answer to the hidden-columns question: the default button of the next one.
int g_hidden_answer = ANSWER_YES;

// Characters that look like separators, and the same without the colon and the slash for a
// column whose dates use them.
const char SEPARATOR_LIKE[] = " ,;|~@#$%^&*()={}[]'<>?\\`:/";
const char SEPARATOR_LIKE_DATES[] = " ,;|~@#$%^&*()={}[]'<>?\\`";

const char HIDDEN_COLUMNS_QUESTION[] = "Do you want to Paste to the hidden columns in this range?";

// A Sheet this small (in the cells of its first rows) has each cell redrawn as it is filled;
// a larger one is redrawn once at the end.
constexpr int32_t SMALL_SHEET_ROWS = 50;
constexpr int64_t SMALL_SHEET_CELLS = 1000;

bool Holds_Any(const std::string& text, const char* characters)
{
    return text.find_first_of(characters) != std::string::npos;
}

bool Is_Text_Column(const Column* column)
{
    return column->column_type == COLUMN_TEXT || column->column_type == COLUMN_LONG_TEXT;
}

// Trims blanks at both ends.
void Trim_Blanks(std::string* text)
{
    const std::size_t first = text->find_first_not_of(' ');
    if (first == std::string::npos)
    {
        text->clear();
        return;
    }
    const std::size_t last = text->find_last_not_of(' ');
    *text = text->substr(first, last - first + 1);
}

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
void Cut_Text(std::string* text, std::size_t limit)
{
    if (text->size() <= limit)
        return;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>((*text)[cut]) & 0xC0) == 0x80)
        --cut;
    text->resize(cut);
}

struct Paste_Target
{
    std::vector<Column*> columns;
    int32_t first_row = 0;
    int32_t last_row = -1; // inclusive
    bool range = false;    // fills the range, repeating items and lines
    bool rows = false;     // only selected rows take lines
    // The cell set: cell i is (columns[i], cell_rows[i]), filled item by item in that order.
    bool cell_set = false;
    std::vector<int32_t> cell_rows;
    bool current_cell = false; // from the current cell, with nothing selected
};

// The cells of the Sheet's cell set in its order, rows hidden by a restriction left out; false
// when the Sheet has no cell set.
bool Find_Cell_Set_Target(const Sheet* sheet, Paste_Target* target, bool unrestricted_only)
{
    if (Cell_Set_Count(sheet) <= 0)
        return false;
    const Cell_Set* set = sheet->cell_set;
    for (int32_t i = 0; i < set->count; ++i)
    {
        Column* column = set->columns[i];
        const int32_t row = set->rows[i];
        if (!column || row < 0 || row >= sheet->row_count)
            continue;
        if (unrestricted_only)
        {
            const Row_Record* record = Get_Row_Record(const_cast<Sheet*>(sheet), row);
            if (!record || record->restricted)
                continue;
        }
        target->columns.push_back(column);
        target->cell_rows.push_back(row);
    }
    target->cell_set = true;
    if (!target->cell_rows.empty())
    {
        target->first_row = target->cell_rows.front();
        target->last_row = target->first_row;
    }
    return true;
}

bool Is_Row_Taken(Sheet* sheet, int32_t row, const Paste_Target& target, bool unrestricted_only)
{
    if (!unrestricted_only && !target.rows)
        return true;
    const Row_Record* record = Get_Row_Record(sheet, row);
    if (!record)
        return false;
    if (unrestricted_only && record->restricted)
        return false;
    return !target.rows || record->selected;
}

// The cells the selection names; false when there are none.
bool Find_Target(Sheet* sheet, Paste_Target* target, bool unrestricted_only)
{
    switch (sheet->selection_mode)
    {
    case SELECT_CELL_RANGE:
    {
        int32_t first = std::min(sheet->range_rows[1], sheet->range_rows[2]);
        int32_t last = std::max(sheet->range_rows[1], sheet->range_rows[2]);
        const int32_t left = std::max(std::min(sheet->range_columns[1], sheet->range_columns[2]), 1);
        const int32_t right = std::max(sheet->range_columns[1], sheet->range_columns[2]);
        if (first < 0 || left > right)
            return false;
        if (unrestricted_only)
        {
            if (!Next_Unrestricted_Row(sheet, &first) || !Previous_Unrestricted_Row(sheet, &last))
                return false;
        }
        for (int32_t position = left; position <= right; ++position)
            if (Column* column = Get_Column_Pointer(sheet, position))
                target->columns.push_back(column);
        target->first_row = first;
        target->last_row = std::min(last, sheet->row_count - 1);
        target->range = true;
        break;
    }
    case SELECT_COLUMNS:
        for (Column* c = sheet->first_column ? sheet->first_column->next : nullptr; c; c = c->next)
            if (c->selected)
                target->columns.push_back(c);
        target->first_row = 0;
        target->last_row = sheet->row_count - 1;
        break;
    case SELECT_ROWS:
    {
        int32_t first = -1;
        int32_t last = -1;
        for (Row_Record* r = sheet->first_row; r; r = r->next)
            if (r->selected)
            {
                if (first < 0)
                    first = r->position;
                last = r->position;
            }
        if (first < 0)
            return false;
        for (Column* c = sheet->first_column ? sheet->first_column->next : nullptr; c; c = c->next)
            target->columns.push_back(c);
        target->first_row = first;
        target->last_row = last;
        target->rows = true;
        break;
    }
    default:
    {
        if (Find_Cell_Set_Target(sheet, target, unrestricted_only))
            break;
        const int32_t start = std::max(sheet->focus_column, 1);
        for (int32_t position = start; position <= sheet->column_count; ++position)
            if (Column* column = Get_Column_Pointer(sheet, position))
                target->columns.push_back(column);
        target->first_row = std::max(sheet->focus_row, 0);
        target->last_row = sheet->row_count - 1;
        target->current_cell = true;
        break;
    }
    }
    return !target->columns.empty();
}

// The separators of this paste; false when the user refused to give them.
bool Choose_Separators(Sheet* sheet, const Paste_Target& target, const std::string& text, int16_t new_sheet,
                       std::string* separators)
{
    if (text.find('\t') != std::string::npos)
    {
        *separators = "\t";
        return true;
    }
    if (g_paste_separators.empty())
        g_paste_separators = " ,;|";
    Column* first = target.columns.front();
    const bool text_first = (Is_Text_Column(first) || first->column_type == COLUMN_FACTOR) && first->next;
    if (new_sheet || (text_first && Holds_Any(text, SEPARATOR_LIKE)))
    {
        char chosen[21] = {};
        if (!Get_Import_Separators(chosen, 0, 0))
            return false;
        g_paste_separators = chosen;
        *separators = chosen;
        return true;
    }
    const bool dates = first->format == FORMAT_DATE;
    if (!g_paste_separators.empty())
        *separators = Holds_Any(text, g_paste_separators.c_str()) ? g_paste_separators : "\t";
    else if (!Holds_Any(text, dates ? SEPARATOR_LIKE_DATES : SEPARATOR_LIKE))
        *separators = "\t";
    else
    {
        char chosen[21] = {};
        if (!Get_Import_Separators(chosen, 0, 0))
            return false;
        *separators = chosen;
    }
    // A text column at the Sheet's end takes whole lines.
    if (Is_Text_Column(first) && first == sheet->last_column)
        *separators = "\t";
    return true;
}

// Leaves the hidden columns out of the targets; a cell set keeps its rows beside its columns.
void Drop_Hidden_Columns(Paste_Target* target)
{
    if (target->cell_set)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < target->columns.size(); ++i)
            if (!target->columns[i]->hidden)
            {
                target->columns[kept] = target->columns[i];
                target->cell_rows[kept] = target->cell_rows[i];
                ++kept;
            }
        target->columns.resize(kept);
        target->cell_rows.resize(kept);
        return;
    }
    target->columns.erase(std::remove_if(target->columns.begin(), target->columns.end(),
                                         [](const Column* c) { return c->hidden != 0; }),
                          target->columns.end());
}

// The hidden-columns question, the last answer its default: Yes, No or (in a range) Cancel.
int Ask_Hidden_Columns(bool cancel)
{
    const int answer =
        Ask_Sheet_Question(HIDDEN_COLUMNS_QUESTION, cancel ? QUESTION_YES_NO_CANCEL : QUESTION_YES_NO,
                           g_hidden_answer == ANSWER_NO ? 2 : 1);
    if (answer != ANSWER_CANCEL || !cancel)
        g_hidden_answer = answer == ANSWER_YES ? ANSWER_YES : ANSWER_NO;
    return answer;
}

// A range with hidden columns asks before anything is pasted: Yes pastes into them, No leaves
// them out. false on Cancel or when no column is left.
bool Ask_Hidden_Range_Columns(Paste_Target* target)
{
    const bool any = std::any_of(target->columns.begin(), target->columns.end(),
                                 [](const Column* c) { return c->hidden != 0; });
    if (!any)
        return true;
    const int answer = Ask_Hidden_Columns(true);
    if (answer == ANSWER_CANCEL)
        return false;
    if (answer != ANSWER_YES)
        Drop_Hidden_Columns(target);
    return !target->columns.empty();
}

class Text_Paste
{
public:
    Text_Paste(Sheet* sheet, const Text_Import_Settings* settings)
        : m_sheet(sheet), m_options(*Get_Spreadsheet_Options()),
          m_refused(settings ? "\n  Errors occurred while creating columns from Clipboard:\n"
                             : "\n  Errors occurred while pasting clipboard data to cells:\n")
    {
    }

    int16_t Run(int16_t names, int16_t one_line, const Text_Import_Settings* settings, int16_t new_sheet,
                const std::string& text);

private:
    using Line = std::pair<const char*, const char*>;

    bool Next_Item(const char** p, const char* end, Text_Item* item);
    bool Resolve_Hidden(std::size_t index);
    void Paste_Line(const Line& line, int32_t row);
    void Paste_Cell_Set(const std::vector<Line>& lines, std::size_t first_data);
    void Rename_Line(const Line& line);
    void Enter_Item(Column* column, int32_t row, const Text_Item& item);
    void Paste_Margin_Label(const std::string& label);
    Column* Added_Column();

    Sheet* m_sheet;
    const Spreadsheet_Options& m_options;
    Paste_Target m_target;
    Refused_Items m_refused;
    std::string m_separators;
    std::optional<Text_Splitter> m_plain;
    std::optional<Text_Splitter> m_quoted;
    // Whether quotes demark items: known from the settings, else asked at the first item that
    // begins with a quote character.
    bool m_quotes = false;
    bool m_quotes_known = false;
    // Outside a range the hidden-columns question is asked when a hidden column is first met.
    bool m_hidden_answered = false;
    bool m_small = false;
    bool m_extend = false;
    bool m_lost = false;
    bool m_renamed = false;
    bool m_levels_asked = false;
    bool m_add_levels = false;
    // One item into the current cell while its editor had a text selection: the item replaces
    // the selected characters of the cell's text.
    bool m_splice = false;
    int32_t m_edit_start = 0;
    int32_t m_edit_end = 0;
    std::vector<Column*> m_added;
};

bool Text_Paste::Next_Item(const char** p, const char* end, Text_Item* item)
{
    const char* start = *p;
    if (!(m_quotes ? *m_quoted : *m_plain).Next(p, end, item))
        return false;
    if (m_quotes_known || !item->quote_char)
        return true;
    m_quotes_known = true;
    m_quotes = Ask_Quoted_Text(nullptr) != 0;
    if (!m_quotes)
        return true;
    // The item is read again, now as a quoted one.
    *p = start;
    return m_quoted->Next(p, end, item);
}

// Before an item goes to the target column at `index`: a hidden column met for the first time
// outside a range asks whether hidden columns take items (Yes/No); No leaves them out from here
// on, so the item goes to the next column shown. False when no target is left at the index.
bool Text_Paste::Resolve_Hidden(std::size_t index)
{
    if (index >= m_target.columns.size())
        return false;
    if (m_target.range || m_hidden_answered || !m_target.columns[index]->hidden)
        return true;
    m_hidden_answered = true;
    if (Ask_Hidden_Columns(false) != ANSWER_YES)
        Drop_Hidden_Columns(&m_target);
    return index < m_target.columns.size();
}

Column* Text_Paste::Added_Column()
{
    int32_t type = COLUMN_TABLE_BODY;
    if (m_sheet->sheet_type == SHEET_VECTOR)
        type = COLUMN_VARIATE;
    else if (m_sheet->sheet_type == SHEET_MATRIX)
        type = COLUMN_MATRIX;
    else if (m_sheet->sheet_type != SHEET_TABLE)
        return nullptr;
    New_Column_Request wanted = {};
    wanted.sheet = m_sheet;
    wanted.type = type;
    wanted.decimals = -1;
    Default_Column_Name(wanted.name, 0);
    std::strcpy(wanted.fill_text, "*");
    if (!Add_Column(&wanted, m_sheet->column_count + 1, m_sheet->row_count, 1, 0))
        return nullptr;
    Column* column = m_sheet->last_column;
    m_added.push_back(column);
    return column;
}

// The margin row of a table of one or two classifying factors names the margins: with two the
// margin column takes the name (undone with the paste), with one the label alone changes.
void Text_Paste::Paste_Margin_Label(const std::string& label)
{
    if (label.empty() || label == "*")
        return;
    Column* margin = m_sheet->last_column;
    if (m_sheet->table_ways == 2 && Is_Live_Column(margin) && margin->column_type == COLUMN_MARGIN)
    {
        Record_Undo(m_sheet, UNDO_ATTRIBUTES, margin);
        Rename_Column(margin, label.c_str(), 0);
        m_renamed = true;
    }
    else
        std::snprintf(m_sheet->margin_name, sizeof m_sheet->margin_name, "%s", label.c_str());
}

void Text_Paste::Enter_Item(Column* column, int32_t row, const Text_Item& item)
{
    std::string value = Item_Text(item);
    Cut_Text(&value, static_cast<std::size_t>(std::max(m_options.maximum_text_length, TEXT_CELL_LENGTH)));
    if (m_options.ignore_blanks && (Is_Text_Column(column) || column->column_type == COLUMN_FACTOR))
        Trim_Blanks(&value);
    if (m_splice && column == m_target.columns.front() && row == m_target.first_row)
    {
        m_splice = false;
        std::string text;
        const bool long_text = column->column_type == COLUMN_LONG_TEXT;
        if (long_text)
        {
            if (const Cell_Node* node = Get_Row_Pointer(column, row); node && node->value.text)
                text = node->value.text;
        }
        else
            Get_Cell_Text(m_sheet, column->position, row, &text);
        value = Splice_Edit_Selection(text, m_edit_start, m_edit_end, value,
                                      long_text ? 0 : CELL_TEXT_CHARACTERS);
    }
    // A table's classifying factors take no pasted items, but for the margin label.
    if (m_sheet->sheet_type == SHEET_TABLE && column->column_type == COLUMN_FACTOR)
    {
        if (m_sheet->has_margins && m_sheet->table_ways < 3 && row == m_sheet->row_count - 1)
        {
            Paste_Margin_Label(value);
            if (m_small)
                Redraw_Cell(m_sheet, Get_Row_Info(m_sheet, row), column->position);
        }
        return;
    }
    const bool star = !item.quoted && value == "*";
    const char* entry = star ? "" : value.c_str();
    bool entered = Enter_Cell_Text(column, row, entry, 0) != 0;
    if (!entered && column->column_type == COLUMN_FACTOR && m_options.allow_new_factor_levels)
    {
        if (!m_levels_asked)
        {
            m_levels_asked = true;
            m_add_levels =
                Ask_Sheet_Question("Some items on the clipboard not valid levels/labels\nin the current "
                                   "factors in this sheet.\n\nDo you want to add these levels to the "
                                   "factors in this sheet?",
                                   QUESTION_YES_NO, 1) == ANSWER_YES;
            if (m_add_levels)
                Set_Auto_Add_Levels(1);
        }
        entered = m_add_levels && Enter_Cell_Text(column, row, entry, 0) != 0;
    }
    if (!entered)
    {
        m_refused.Add(column->position, row + 1, column->name, value);
        return;
    }
    if (m_small)
        Redraw_Cell(m_sheet, Get_Row_Info(m_sheet, row), column->position);
}

void Text_Paste::Rename_Line(const Line& line)
{
    Text_Item item;
    const char* p = line.first;
    for (std::size_t j = 0; Resolve_Hidden(j); ++j)
    {
        if (!Next_Item(&p, line.second, &item))
            break;
        Column* column = m_target.columns[j];
        std::string name = Item_Text(item);
        Trim_Blanks(&name);
        if (name.empty())
            continue;
        char buffer[NAME_LENGTH + 1] = {};
        std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
        Apply_Decimals_Marker(column, buffer);
        Strip_Type_Markers(buffer);
        if (!buffer[0] || std::strcmp(buffer, column->name) == 0)
            continue;
        Rename_Column(column, buffer, 1);
        m_renamed = true;
    }
}

void Text_Paste::Paste_Line(const Line& line, int32_t row)
{
    Text_Item item;
    const char* p = line.first;
    std::size_t j = 0;
    bool any = false;
    for (;;)
    {
        if (!Next_Item(&p, line.second, &item))
        {
            // A range is filled across: its items start again until its last column.
            if (!m_target.range || !any || j >= m_target.columns.size())
                break;
            p = line.first;
            continue;
        }
        any = true;
        if (!Resolve_Hidden(j))
        {
            if (m_target.range)
                break;
            Column* added = m_extend ? Added_Column() : nullptr;
            if (!added)
            {
                m_lost = true;
                break;
            }
            m_target.columns.push_back(added);
        }
        Enter_Item(m_target.columns[j], row, item);
        ++j;
    }
}

// Every cell of the set takes the next item, reading on from line to line and from the last line
// back to the first, until each cell has one.
void Text_Paste::Paste_Cell_Set(const std::vector<Line>& lines, std::size_t first_data)
{
    std::size_t cell = 0;
    std::size_t index = first_data;
    const char* p = index < lines.size() ? lines[index].first : nullptr;
    bool item_since_first_line = false;
    Text_Item item;
    while (index < lines.size() && Resolve_Hidden(cell))
    {
        if (!Next_Item(&p, lines[index].second, &item))
        {
            ++index;
            if (index >= lines.size())
            {
                // A text of no items at all would never fill a cell.
                if (!item_since_first_line)
                    break;
                index = first_data;
                item_since_first_line = false;
            }
            p = lines[index].first;
            continue;
        }
        item_since_first_line = true;
        Enter_Item(m_target.columns[cell], m_target.cell_rows[cell], item);
        ++cell;
    }
}

// Whether a table Sheet keeps growing with "Auto Extend Paste": a table of more than two
// classifying factors does only while it holds tables in columns, whose columns are tables of
// their own (rows and columns added there extend them; in one table they would break it).
bool Table_Extends(const Sheet* sheet)
{
    return sheet->sheet_type != SHEET_TABLE || sheet->table_ways <= 2 || sheet->tables_in_columns;
}

int16_t Text_Paste::Run(int16_t names, int16_t one_line, const Text_Import_Settings* settings,
                        int16_t new_sheet, const std::string& text)
{
    Sheet* sheet = m_sheet;
    const bool unrestricted_only = sheet->restriction_active && !sheet->show_restricted;
    if (!Find_Target(sheet, &m_target, unrestricted_only))
        return 0;
    m_extend = m_options.auto_extend_paste != 0 && Table_Extends(sheet);
    if (m_target.range || m_target.cell_set)
        m_extend = false;
    if (m_target.range && !Ask_Hidden_Range_Columns(&m_target))
        return 0;
    m_small = static_cast<int64_t>(std::min(sheet->row_count, SMALL_SHEET_ROWS)) * sheet->column_count <=
              SMALL_SHEET_CELLS;

    if (!Choose_Separators(sheet, m_target, text, new_sheet, &m_separators))
        return 1;
    m_plain.emplace(m_separators.c_str(), false);
    m_quoted.emplace(m_separators.c_str(), true);

    // The quote state: the settings' when given, else asked at the first quoted item.
    m_quotes_known = settings != nullptr;
    m_quotes = settings && settings->Delimited != 0;

    std::vector<Line> lines;
    std::size_t length = 0;
    for (const char* line = Next_Text_Line(text.data(), text.size(), &length); line;
         line = Next_Text_Line(nullptr, 0, &length))
        lines.emplace_back(line, line + length);
    // Lines of a new Sheet that begin with a quote or are blank are not data unless quotes
    // are in use; when that leaves nothing, they are.
    if (new_sheet && !m_quotes)
    {
        std::size_t skipped = 0;
        while (skipped < lines.size() &&
               (lines[skipped].first == lines[skipped].second || *lines[skipped].first == '"' ||
                std::all_of(lines[skipped].first, lines[skipped].second, [](char c) { return c == ' '; })))
            ++skipped;
        if (skipped == lines.size())
        {
            m_quotes = true;
            m_quotes_known = true;
        }
        else
            lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(skipped));
    }
    if (lines.empty())
        return 0;
    const std::size_t first_data = names ? 1 : 0;
    const std::size_t data_lines = lines.size() - std::min(lines.size(), first_data);

    Get_Cell_Edit_Selection(&m_edit_start, &m_edit_end);
    m_splice = m_target.current_cell && !names && !new_sheet && data_lines == 1 &&
               m_edit_start != m_edit_end &&
               std::none_of(lines[first_data].first, lines[first_data].second,
                            [this](char c) { return std::strchr(m_separators.c_str(), c) != nullptr; });

    const bool tab = m_separators == "\t";
    if (tab)
        Set_Decimal_Comma(1);

    // Rows the paste needs beyond the Sheet's end. They belong to the paste's undo step, so
    // that one undo takes back the rows with the cells.
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    const int32_t start = m_target.first_row;
    bool rows_added = false;
    if (!m_target.range && m_extend &&
        start + static_cast<int64_t>(one_line ? 1 : data_lines) > sheet->row_count)
    {
        const int32_t wanted = start + static_cast<int32_t>(one_line ? 1 : data_lines) - sheet->row_count;
        const int32_t at =
            sheet->sheet_type == SHEET_TABLE && sheet->has_margins ? sheet->row_count - 1 : sheet->row_count;
        if (Insert_Rows(sheet, at, wanted, 1, 0, 0))
        {
            m_target.last_row = sheet->row_count - 1;
            rows_added = true;
        }
    }

    if (names && !lines.empty() && !m_target.cell_set)
        Rename_Line(lines[0]);
    if (m_target.cell_set)
        Paste_Cell_Set(lines, first_data);
    int32_t row = m_target.cell_set ? m_target.last_row + 1 : start;
    std::size_t index = first_data;
    bool pasted_any = false;
    while (!m_target.cell_set && (index < lines.size() || (m_target.range && pasted_any)))
    {
        if (index >= lines.size())
            index = first_data;
        if (row > m_target.last_row || row >= sheet->row_count)
        {
            if (!m_target.range)
                m_lost = true;
            break;
        }
        if (!Is_Row_Taken(sheet, row, m_target, unrestricted_only))
        {
            ++row;
            continue;
        }
        Paste_Line(lines[index], row);
        pasted_any = true;
        ++row;
        ++index;
        if (one_line)
            break;
    }
    if (tab)
        Set_Decimal_Comma(0);
    for (Column* column : m_added)
        Default_Column_width(column);
    Sheet_Grid& grid = Get_Sheet_Grid();
    grid.Mark_Current_Row(sheet, sheet->focus_row, false);
    grid.Mark_Current_Column(sheet, sheet->focus_column, false);
    sheet->focus_row = start;
    if (!m_target.columns.empty())
        sheet->focus_column = m_target.columns.front()->position;
    if (m_lost)
        Show_Sheet_Message("At least one paste item has been lost due to row or column limitations.",
                           MESSAGE_WARNING);
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_CELL_PASTE));
    m_refused.Report();
    if (m_options.clear_selection)
    {
        Clear_Selection(sheet);
        sheet->selection_mode = SELECT_NONE;
    }
    grid.Clear_Current_Marks(sheet);
    // A small Sheet had its cells redrawn one by one; the grid learns of new rows and columns.
    if (!m_small || rows_added || !m_added.empty())
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    Get_Spreadsheet_Shell().Update_Sheet_Status_Text(sheet, 0);
    if (m_renamed)
        Check_Repeat_Names_in_Sheet(sheet, 0);
    Set_Auto_Add_Levels(0);
    return 1;
}

} // namespace

int16_t Read_Clipboard_Text(std::string* text, int32_t* length)
{
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    if (!shell.Open_Clipboard())
    {
        Show_Sheet_Message("Paste error: Cannot open clipboard for read.", MESSAGE_ERROR);
        return 0;
    }
    std::string copy;
    if (!shell.Get_Clipboard_Text(&copy))
    {
        Show_Sheet_Message("Paste error: Cannot read clipboard (invalid format?).", MESSAGE_ERROR);
        shell.Close_Clipboard();
        return 0;
    }
    if (copy.size() > MAX_CLIPBOARD_TEXT)
    {
        char message[100];
        std::snprintf(message, sizeof message, "Paste error: Clipboard contains more that %d bytes of data",
                      CLIPBOARD_LIMIT_SHOWN);
        Show_Sheet_Message(message, MESSAGE_ERROR);
        shell.Close_Clipboard();
        return 0;
    }
    if (copy.empty())
    {
        shell.Close_Clipboard();
        return 0;
    }
    if (!shell.Close_Clipboard())
    {
        Show_Sheet_Message("Paste error: Cannot close Clipboard.", MESSAGE_ERROR);
        return 0;
    }
    if (length)
        *length = static_cast<int32_t>(copy.size());
    if (text)
        *text = std::move(copy);
    return 1;
}

int16_t Paste_Text_To_Cells(Sheet* sheet, int16_t names, int16_t one_line,
                            const Text_Import_Settings* settings, int16_t new_sheet, const char* text)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    std::string pasted;
    if (text)
        pasted = text;
    else if (!Read_Clipboard_Text(&pasted, nullptr))
        return 0;
    if (pasted.empty())
        return 0;
    Text_Paste paste(sheet, settings);
    return paste.Run(names, one_line, settings, new_sheet, pasted);
}

namespace
{

char* Malloc_Copy(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

char* Clipboard_Text_Copy()
{
    std::string text;
    return Read_Clipboard_Text(&text, nullptr) ? Malloc_Copy(text) : nullptr;
}

char* Excel_Clipboard_Copy()
{
    std::string text;
    return Read_Excel_Clipboard(1, nullptr, &text) && !text.empty() ? Malloc_Copy(text) : nullptr;
}

int Paste_Into_New_Sheet(Sheet* sheet, int16_t names, const char* text)
{
    return Paste_Text_To_Cells(sheet, names, 0, &Get_Text_Import_Settings(), 1, text);
}

} // namespace

void Install_Clipboard_Text_Import()
{
    Set_Text_Import_Clipboard({&Clipboard_Text_Copy, &Excel_Clipboard_Copy, &Paste_Into_New_Sheet});
}

void Remove_Clipboard_Text_Import()
{
    Set_Text_Import_Clipboard({});
}
