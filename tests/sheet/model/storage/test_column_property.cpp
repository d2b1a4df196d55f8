// Random lookups, inserts and deletes on a column, checked step by step against a plain vector
// of the values the column should hold.

#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <random>
#include <string>
#include <vector>

namespace
{

using case_names::operator<<;

// Each case runs the whole random walk on a column of its own. The seed fixes the generator, so a
// failing step comes back on a rerun with the same standard library; another library may draw
// other numbers from std::uniform_int_distribution.
struct Property_Case
{
    int32_t column_type;
    unsigned seed;
};

class Column_Property : public Sheet_Test, public ::testing::WithParamInterface<Property_Case>
{
protected:
    // A value that tells rows apart, written into the cell and the model alike.
    void Write(Column* column, int32_t row, int serial, std::vector<std::string>& model)
    {
        // This lookup moves the column's cursor too, so a write shifts where the next clustered
        // lookup is drawn.
        Cell_Node* node = Get_Row_Pointer(column, row);
        ASSERT_NE(node, nullptr);
        // Serials stay at or below 4050 (50 first rows, then at most one per step), so the text
        // has at most four digits and the number is exact as a double.
        const std::string value = std::to_string(serial);
        if (Is_Text_Column_Type(column->column_type))
            std::snprintf(node->value.text, TEXT_SLOT_SIZE, "%s", value.c_str());
        else
            node->value.number = serial;
        model[static_cast<std::size_t>(row)] = value;
    }

    // Turns a cell into the text form the model uses, so one vector of strings serves number and
    // text columns. A missing number and a null or empty text both give "", the model's value for
    // a row just inserted. The cast to int loses nothing because Write stores whole serials.
    static std::string Read(const Cell_Node* node, int32_t column_type)
    {
        if (Is_Text_Column_Type(column_type))
            return node->value.text ? node->value.text : "";
        if (node->value.number <= DEFAULT_MISSING_VALUE)
            return "";
        return std::to_string(static_cast<int>(node->value.number));
    }

    // The whole chain, both ways, against the model.
    static void Check_Chain(const Column* column, const std::vector<std::string>& model)
    {
        // The walk follows the links and not Get_Row_Pointer, so it leaves the cursor where it
        // was. With an empty model both ends of the column must be null.
        ASSERT_EQ(column->value_count, static_cast<int32_t>(model.size()));
        const Cell_Node* node = column->value_first;
        const Cell_Node* previous = nullptr;
        for (const std::string& expected : model)
        {
            ASSERT_NE(node, nullptr);
            ASSERT_EQ(node->previous, previous);
            ASSERT_EQ(Read(node, column->column_type), expected);
            previous = node;
            node = node->next;
        }
        ASSERT_EQ(node, nullptr);
        ASSERT_EQ(column->value_last, previous);
    }
};

TEST_P(Column_Property, MatchesAVectorModel)
{
    const Property_Case& c = GetParam();
    std::mt19937 random(c.seed);
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, c.column_type, "x", 50);
    ASSERT_NE(column, nullptr);
    std::vector<std::string> model(50);
    int serial = 1;
    for (int32_t row = 0; row < 50; ++row)
        Write(column, row, serial++, model);

    for (int step = 0; step < 4000; ++step)
    {
        const int size = static_cast<int>(model.size());
        // Choices 0 to 4 look up, 5 to 7 insert and 8 or 9 delete one row. Inserts average 2.5
        // rows, so a step gains about 0.3 * 2.5 - 0.2 = 0.55 rows and the column ends near 2250.
        // With no rows left, 0 to 4 insert instead, since a lookup would have no row to draw.
        const int choice = std::uniform_int_distribution<int>(0, 9)(random);
        if (choice < 5 && size > 0)
        {
            // Lookups cluster around the cursor, as a grid reads them, with jumps between.
            const int32_t row =
                choice < 3 && column->value_cursor_row >= 0
                    ? std::clamp(column->value_cursor_row + std::uniform_int_distribution<int>(-2, 2)(random),
                                 0, size - 1)
                    : std::uniform_int_distribution<int>(0, size - 1)(random);
            const Cell_Node* node = Get_Row_Pointer(column, row);
            ASSERT_NE(node, nullptr) << "step " << step;
            ASSERT_EQ(Read(node, c.column_type), model[static_cast<std::size_t>(row)])
                << "step " << step << " row " << row;
            ASSERT_EQ(column->value_cursor_row, row);
        }
        else if (choice < 8)
        {
            const int32_t position = std::uniform_int_distribution<int>(-1, size + 1)(random);
            const int32_t count = std::uniform_int_distribution<int>(1, 4)(random);
            ASSERT_EQ(Insert_Column_Rows(column, position, count), 1);
            // A position outside the column means its nearest end: with 50 rows, -1 inserts before
            // row 0 and 51 appends at row 50. The model has to clamp the same way to stay in step.
            const std::size_t at = static_cast<std::size_t>(std::clamp(position, 0, size));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(count),
                         "");
            // About half the inserts leave all their rows empty, so later lookups also meet cells
            // that were never written.
            if (std::uniform_int_distribution<int>(0, 1)(random))
                Write(column, static_cast<int32_t>(at), serial++, model);
        }
        else if (size > 0)
        {
            const int32_t row = std::uniform_int_distribution<int>(0, size - 1)(random);
            ASSERT_EQ(Delete_Column_Row(column, row), 1);
            model.erase(model.begin() + row);
            // After the erase this is the row just past the end, which must be refused, even when
            // the column has become empty and that row is 0.
            ASSERT_EQ(Delete_Column_Row(column, static_cast<int32_t>(model.size())), 0);
        }
        // A walk costs time in proportion to the rows, so it runs at steps 0, 500 and so on to
        // 3500, and once more after the loop.
        if (step % 500 == 0)
            Check_Chain(column, model);
        ASSERT_EQ(Get_Row_Pointer(column, static_cast<int32_t>(model.size())), nullptr);
        ASSERT_EQ(Get_Row_Pointer(column, -1), nullptr);
    }
    Check_Chain(column, model);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Column_Property,
                         ::testing::Values(Property_Case{COLUMN_VARIATE, 1},
                                           Property_Case{COLUMN_VARIATE, 20240611},
                                           Property_Case{COLUMN_FACTOR, 7}, Property_Case{COLUMN_TEXT, 3},
                                           Property_Case{COLUMN_TEXT, 99}));

} // namespace
