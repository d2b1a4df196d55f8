// Sheet pointers as POINTER statements: members listed in the statement or read as data, by
// column class or by an explicit list, with numeric suffixes, and the marks on other sheets.

#include "engine_text_test_support.h"
#include "sheet/files/engine_text/sheet_pointer_writer.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"

#include <string>
#include <vector>

namespace
{

// Each test gives the sheet its columns, defines pointers over them and compares the statements
// that Written returns. Columns and Pointer_Of prepare the sheet, and Names spells out the long
// member lists, so that the expected texts need not be typed in full.
class Pointer_Writer : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        sheet = New_Sheet();
        ASSERT_NE(sheet, nullptr);
    }

    std::vector<Column*> Columns(const char* stem, int count, int32_t type = COLUMN_VARIATE)
    {
        std::vector<Column*> columns;
        for (int i = 1; i <= count; ++i)
            columns.push_back(Add_Column(sheet, type, (stem + std::to_string(i)).c_str(), 1));
        return columns;
    }

    // A pointer of the selected columns.
    void Pointer_Of(const char* name, const std::vector<Column*>& members)
    {
        // Set_Sheet_Pointer takes no list of members; with POINTER_MEMBERS it uses the selected
        // columns. The old selection is cleared first, or the members of an earlier pointer would
        // join this one.
        for (Column* column = sheet->first_column; column; column = column->next)
            column->selected = 0;
        for (Column* member : members)
            member->selected = 1;
        ASSERT_EQ(Set_Sheet_Pointer(sheet, name, POINTER_MEMBERS), 1);
    }

    std::string Written()
    {
        Command_File file;
        EXPECT_EQ(Write_Pointers(sheet, 0, file.Target()), 1);
        Append_Command_Text(nullptr, 1, 1, file.Target());
        const std::string text = file.Text();
        EXPECT_EQ(Formatter_Complaints(text), "") << text;
        // A line ending in a backslash continues on the next. The backslash and the break are
        // removed, so the expected texts do not depend on where the writer folds a statement;
        // other lines keep their newline.
        std::string joined;
        for (const std::string& line : Split_Lines(text))
            joined += !line.empty() && line.back() == '\\' ? line.substr(0, line.size() - 1) : line + "\n";
        return joined;
    }

    static std::string Names(const char* stem, int count, const char* separator)
    {
        std::string names;
        // The separator goes before each name but the first, so a count of 3 with "," gives
        // "A1,A2,A3" and no trailing comma.
        for (int i = 1; i <= count; ++i)
            names += (i > 1 ? separator : "") + std::string(stem) + std::to_string(i);
        return names;
    }

    Sheet* sheet = nullptr;
};

TEST_F(Pointer_Writer, ExplicitMembersInlineOrReadAsData)
{
    const std::vector<Column*> hundred = Columns("A", 100);
    Pointer_Of("Few", hundred);
    EXPECT_EQ(Written(), "DELETE [REDEFINE=yes] Few\nPOINTER Few; !p(" + Names("A", 100, ",") +
                             ")\n\nRETURN [CLOSE=yes]\n");

    const std::vector<Column*> more = Columns("B", 30);
    std::vector<Column*> members = hundred;
    members.insert(members.end(), more.begin(), more.end());
    // The first pointer is deleted so that the second text holds the statements of "Many" alone.
    // Its 130 members are read as data with NVALUES, where the 100 of "Few" still stood inside the
    // statement.
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "Few", POINTER_DELETE), 1);
    Pointer_Of("Many", members);
    const std::string text = Written();
    EXPECT_EQ(text.substr(0, text.find('\n', text.find("READ Many"))),
              "DELETE [REDEFINE=yes] Many\nPOINTER [NVALUES=130] Many\nREAD Many");
    // The names follow the column order across the two groups, and a colon after the last name
    // ends the data.
    EXPECT_NE(text.find("A100 B1 "), std::string::npos);
    EXPECT_NE(text.find("B30 :\n"), std::string::npos);
}

TEST_F(Pointer_Writer, MembersWithNumericSuffixesNameThem)
{
    const std::vector<Column*> members = {Add_Column(sheet, COLUMN_VARIATE, "Y[3]", 1),
                                          Add_Column(sheet, COLUMN_VARIATE, "Y[7]", 1)};
    // The suffixes in the expected text come from the column names, so it is checked first that
    // adding the column left "Y[7]" as it was.
    ASSERT_STREQ(members[1]->name, "Y[7]");
    Pointer_Of("Q", members);
    EXPECT_EQ(Written(),
              "DELETE [REDEFINE=yes] Q\nPOINTER [SUFFIXES=!(3,7)] Q; !p(Y[3],Y[7])\n\nRETURN [CLOSE=yes]\n");
}

TEST_F(Pointer_Writer, ByColumnClass)
{
    const std::vector<Column*> variates = Columns("V", 200);
    Columns("F", 2, COLUMN_FACTOR);
    Columns("T", 1, COLUMN_TEXT);
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "All_V", POINTER_VARIATES), 1);
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "Facs", POINTER_FACTORS), 1);
    const std::string text = Written();
    // The data between the READ line and the first colon is taken from the text itself, so this
    // comparison covers only the statements around it; the names are checked below. The offset 11
    // is the length of "READ All_V" and its newline.
    EXPECT_EQ(text, "DELETE [REDEFINE=yes] All_V\nPOINTER [NVALUES=200] All_V\nREAD All_V\n" +
                        std::string(text.substr(text.find("READ All_V\n") + 11,
                                                text.find(":\n") - text.find("READ All_V\n") - 11)) +
                        ":\nDELETE [REDEFINE=yes] Facs\nPOINTER Facs; !p(F1,F2)\n\nRETURN [CLOSE=yes]\n");
    // The 200 names as data, one blank after each, on lines below 78 columns.
    std::string data = text.substr(text.find("READ All_V\n") + 11);
    data = data.substr(0, data.find(":\n"));
    std::string unbroken;
    for (const std::string& line : Split_Lines(data))
    {
        EXPECT_LT(line.size(), 78u);
        // Split_Lines drops the line breaks, so the pieces join to "V1 V2 ... V200 " with a blank
        // after the last name too. A name split over two lines would go unnoticed here.
        unbroken += line;
    }
    EXPECT_EQ(unbroken, Names("V", 200, " ") + " ");
}

TEST_F(Pointer_Writer, OtherSheetsHoldingThePointersNameAreMarked)
{
    Columns("V", 2);
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "Group", POINTER_VARIATES), 1);
    Sheet* other = New_Sheet();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(Allocate_Sheet(other), 1); // an open sheet
    Column* same = Add_Column(other, COLUMN_VARIATE, "Group", 1);
    ASSERT_NE(same, nullptr);
    // The mark is cleared so that a 1 afterwards can come only from writing the pointers of the
    // first sheet. Written is called for that effect and its text is not used.
    Clear_Column_Changed(same);
    Written();
    EXPECT_EQ(same->changed, 1);

    Sheet* bare = New_Sheet();
    // A sheet without pointers returns 0, where a sheet with pointers returns 1 in Written.
    EXPECT_EQ(Write_Pointers(bare, 0, COMMAND_TARGET_NOWHERE), 0);
    EXPECT_EQ(bare->pointer_count, 0);
}

} // namespace
