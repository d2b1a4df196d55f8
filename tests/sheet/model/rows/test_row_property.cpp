// Random inserts, deletes and moves of rows on a sheet with notes, cell colours, a restriction
// and a saved restriction, checked after every step against a plain model of the rows, then
// undone back to the start.

#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/rows/row_moves.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/sheet/model/row_operations_support.h"

#include <cstring>
#include <random>
#include <sstream>

namespace
{

// What the test expects of one row. The value doubles as the row's identity, 1 to 12 at the start.
// A default object describes a freshly inserted row: empty, unrestricted, without note or colour.
// The defaulted comparison covers the five fields, so a field added here is checked after each
// step as well.
struct Model_Row
{
    double value = 0; // 0: an inserted, empty row
    int restricted = 0;
    int saved = 0;
    bool note = false;
    bool colour = false;
    bool operator==(const Model_Row&) const = default;
};

// The parameter is the seed of the random sequence, so a failing run can be repeated by its seed.
class Row_Property : public Row_Operations_Test, public ::testing::WithParamInterface<unsigned>
{
protected:
    // Rebuilds the model from the sheet by gathering what is stored apart: numbers and texts from
    // the columns, flags from the row records and the saved restriction, places from the notes and
    // colours. The loops also stop at the row count, so a list that is too long cannot write past
    // the vector.
    std::vector<Model_Row> Read_Rows(Sheet* sheet)
    {
        std::vector<Model_Row> rows(static_cast<std::size_t>(sheet->row_count));
        Column* numbers = Get_Column_Pointer(sheet, 1);
        Column* texts = Get_Column_Pointer(sheet, 2);
        std::size_t i = 0;
        const Cell_Node* text = texts->value_first;
        for (const Cell_Node* node = numbers->value_first; node && i < rows.size(); node = node->next, ++i)
        {
            // An inserted row holds the missing value, which is turned into the model's 0. Real
            // values start at 1, so the two cannot be confused.
            rows[i].value = node->value.number <= sheet->missing_value ? 0 : node->value.number;
            // The text is derived from the number beside it, 5 giving r5 and an empty row giving
            // no text. This shows that both columns moved together without a text field in the
            // model.
            const std::string expected = rows[i].value == 0 ? "" : "r" + std::to_string(int(rows[i].value));
            EXPECT_EQ(text && text->value.text ? std::string(text->value.text) : std::string(), expected)
                << "row " << i;
            text = text ? text->next : nullptr;
        }
        i = 0;
        for (const Row_Record* record = sheet->first_row; record && i < rows.size();
             record = record->next, ++i)
            rows[i].restricted = record->restricted;
        // With any other number of saved restrictions the flags stay 0, and the comparison fails
        // as soon as the model has a flagged row.
        if (sheet->saved_restriction_count == 1)
            for (i = 0;
                 i < rows.size() && i < static_cast<std::size_t>(sheet->saved_restrictions[0].row_count); ++i)
                rows[i].saved = sheet->saved_restrictions[0].flags[i];
        for (const auto& [row, column] : Note_Places())
            if (row >= 0 && static_cast<std::size_t>(row) < rows.size())
                rows[static_cast<std::size_t>(row)].note = true;
        // Colours are tested for presence only; their values are not compared.
        for (i = 0; i < rows.size(); ++i)
            rows[i].colour = Find_Cell_Colour(numbers, static_cast<int32_t>(i)) != nullptr;
        return rows;
    }
};

// Each step is applied to the sheet and to a vector of Model_Row, and the two are compared before
// the next. The undo part relies on the ring still holding the entries of the whole run.
TEST_P(Row_Property, RowOperationsAgreeWithAPlainModelAndUndoToTheStart)
{
    constexpr int32_t ROWS = 12;
    std::vector<double> values;
    for (int32_t i = 1; i <= ROWS; ++i)
        values.push_back(i);
    Sheet* sheet = Make_Sheet(ROWS, {values}, true);
    ASSERT_NE(sheet, nullptr);
    Column* numbers = Get_Column_Pointer(sheet, 1);
    Column* texts = Add_Column(sheet, COLUMN_TEXT, "t", ROWS);
    ASSERT_NE(texts, nullptr);
    std::vector<Model_Row> model(ROWS);
    std::vector<unsigned char> saved(ROWS);
    int32_t i = 0;
    for (Cell_Node* node = texts->value_first; node; node = node->next, ++i)
    {
        const std::string text = "r" + std::to_string(i + 1);
        node->value.text = Allocate_Cell_Text(texts, node->value.text, static_cast<int32_t>(text.size()));
        std::strcpy(node->value.text, text.c_str());
        Model_Row& row = model[static_cast<std::size_t>(i)];
        row.value = i + 1;
        // The different divisors give rows different mixes of marks: rows 0, 3, 6 and 9 are
        // restricted, 1, 5 and 9 are flagged in the saved restriction, 2 and 7 have notes, and the
        // even rows are coloured.
        row.restricted = i % 3 == 0;
        row.saved = i % 4 == 1;
        row.note = i % 5 == 2;
        row.colour = i % 2 == 0;
        saved[static_cast<std::size_t>(i)] = static_cast<unsigned char>(row.saved);
        Get_Row_Record(sheet, i)->restricted = static_cast<int16_t>(row.restricted);
        if (row.note)
            Add_Note(sheet, i, 1);
        if (row.colour)
        {
            ASSERT_EQ(Set_Cell_Colour(numbers, i, 10 + i, 20 + i), 1);
        }
    }
    // The flags were written straight into the records, so the count has to be set by hand; it
    // matches rows 0, 3, 6 and 9.
    sheet->restricted_count = 4;
    sheet->restriction_active = 1;
    // Restricted rows stay on display, so displayed rows and sheet rows have the same numbers, as
    // the model assumes.
    sheet->show_restricted = 1;
    ASSERT_EQ(Add_Saved_Restriction(sheet, "s", ROWS, saved.data()), 1);
    Clear_Undo(sheet, 0);
    // Comparing before the first step separates a mistake in the set-up or in Read_Rows from one
    // in a row operation.
    const std::vector<Model_Row> start = Read_Rows(sheet);
    ASSERT_EQ(start, model);

    std::mt19937 random(GetParam());
    auto pick = [&](int32_t low, int32_t high)
    { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    for (int step = 0; step < 120; ++step)
    {
        const auto n = static_cast<int32_t>(model.size());
        std::ostringstream what;
        switch (pick(0, 2))
        {
        case 0:
        {
            // Positions run past both ends on purpose. The insertion is expected to clamp them as
            // the model does: with 12 rows, -2 inserts at 0 and 14 appends at 12.
            const int32_t position = pick(-2, n + 2);
            const int32_t count = pick(1, 3);
            what << "insert " << count << " at " << position;
            ASSERT_EQ(Insert_Rows(sheet, position, count, 1, 1, 0), 1) << what.str();
            model.insert(model.begin() + std::clamp(position, 0, n), static_cast<std::size_t>(count),
                         Model_Row{});
            break;
        }
        case 1:
        {
            const int32_t row = pick(0, n - 1);
            what << "delete " << row;
            // The last remaining row cannot be deleted; the call returns 0 and the model stays as
            // it is.
            ASSERT_EQ(Delete_Row(sheet, row, 1, 1, 1, 1), n > 1 ? 1 : 0) << what.str();
            if (n > 1)
                model.erase(model.begin() + row);
            break;
        }
        default:
        {
            const int32_t from = pick(0, n - 1);
            const int32_t to = pick(-1, n + 1);
            what << "move " << from << " to " << to;
            // Only the last row can be refused, when its target is itself or lies below. With 12
            // rows, 11 to 11 is refused, while 4 to 4 succeeds and changes nothing.
            const bool refused = from == n - 1 && to >= from;
            ASSERT_EQ(Move_Row(sheet, from, to, 1), refused ? 0 : 1) << what.str();
            if (!refused && from != to)
            {
                const Model_Row moving = model[static_cast<std::size_t>(from)];
                model.erase(model.begin() + from);
                // The row has already been taken out, so n - 1 is the end of what is left. With 12
                // rows a target of 13 is clamped to 12 and then to 11, the last place.
                const int32_t landing = std::min(std::clamp(to, 0, n), n - 1);
                model.insert(model.begin() + landing, moving);
            }
            break;
        }
        }
        // The size is checked first, so the comparisons below work on equal lengths.
        ASSERT_EQ(sheet->row_count, static_cast<int32_t>(model.size())) << what.str();
        ASSERT_TRUE(Rows_Numbered(sheet)) << what.str();
        ASSERT_EQ(Read_Rows(sheet), model) << "step " << step << ": " << what.str();
        int32_t restricted = 0;
        for (const Model_Row& row : model)
            restricted += row.restricted;
        ASSERT_EQ(sheet->restricted_count, restricted) << what.str();
        ASSERT_EQ(numbers->value_count, sheet->row_count);
        ASSERT_EQ(texts->value_count, sheet->row_count);
    }

    // If the ring had filled up, the oldest entries could be lost and undo could not reach the
    // starting rows.
    ASSERT_LT(Undo_Entries(sheet).size(), static_cast<std::size_t>(sheet->undo_size))
        << "the ring kept every step";
    // The cap ends the loop if an undo call should fail to bring the newest entry closer to the
    // oldest.
    int steps = 0;
    while (sheet->undo_newest != sheet->undo_oldest && steps < 10000)
    {
        Undo_Newest_Entry(sheet);
        ++steps;
    }
    std::vector<Model_Row> back = Read_Rows(sheet);
    // Notes and saved-restriction flags of deleted rows are not kept for undo; the rest is.
    ASSERT_EQ(back.size(), start.size());
    for (std::size_t k = 0; k < back.size(); ++k)
    {
        EXPECT_EQ(back[k].value, start[k].value) << "row " << k;
        EXPECT_EQ(back[k].restricted, start[k].restricted) << "row " << k;
        EXPECT_EQ(back[k].colour, start[k].colour) << "row " << k;
    }
    EXPECT_TRUE(Rows_Numbered(sheet));
    EXPECT_EQ(sheet->restricted_count, 4);
    // The count would also reveal colours left behind on rows that the lookup by row number does
    // not reach.
    EXPECT_EQ(numbers->colour_count, ROWS / 2);
}

// Range leaves out its end, so the seeds are 1 to 12.
INSTANTIATE_TEST_SUITE_P(Seeds, Row_Property, ::testing::Range(1u, 13u));

} // namespace
