/*
 * Feeds menu descriptions written as text to the parser and checks the tree that comes back:
 * nesting, ids, unescaped texts and accelerators. A table of malformed inputs then checks that
 * parsing ends in an exception whose message holds an expected fragment. The last test parses the
 * shared resource again and looks up and changes items by id in the parsed tree, so the lookups
 * rest on the nesting being read correctly.
 */
#include "tests/case_names.h"
#include "toolkit/menu_tree.h"

#include <gtest/gtest.h>
#include <stdexcept>

using toolkit::MenuItem;
using toolkit::MenuResource;
using toolkit::ParseMenuResource;

namespace
{

const char* const kResource = R"(# a comment line
menu "&File"
    item 10 "&New...\tCtrl+N"
    separator
    item 11 "Say \"hi\" \\ there"   # trailing comment
end
menu 500 "&Help"
    menu 510 "&More"
        item 20 "&Deep"
    end
    item 21 "&About"
end
accelerator 10 Ctrl+N
)";

} // namespace

TEST(MenuResource, ReadsMenusItemsSeparatorsSubmenusAndAccelerators)
{
    const MenuResource resource = ParseMenuResource(kResource);
    ASSERT_EQ(resource.menus.size(), 2u);

    const MenuItem& file = resource.menus[0];
    EXPECT_TRUE(file.submenu);
    // "&File" is written without a number and reads as id 0, while "&Help" keeps its 500.
    EXPECT_EQ(file.id, 0);
    EXPECT_EQ(file.text, "&File");
    ASSERT_EQ(file.children.size(), 3u);
    EXPECT_EQ(file.children[0].id, 10);
    EXPECT_EQ(file.children[0].text, "&New...\tCtrl+N");
    EXPECT_TRUE(file.children[1].separator);
    EXPECT_EQ(file.children[2].text, "Say \"hi\" \\ there");

    const MenuItem& help = resource.menus[1];
    EXPECT_EQ(help.id, 500);
    ASSERT_EQ(help.children.size(), 2u);
    EXPECT_TRUE(help.children[0].submenu);
    EXPECT_EQ(help.children[0].children.at(0).text, "&Deep");

    ASSERT_EQ(resource.accelerators.size(), 1u);
    EXPECT_EQ(resource.accelerators[0].id, 10);
    EXPECT_EQ(resource.accelerators[0].keys, "Ctrl+N");
}

TEST(MenuResource, CarriageReturnLineEndsAreRead)
{
    // An ordinary literal here, so \r and \n are real control characters. A carriage return left
    // on the line would follow the closing quote of the item or the word end.
    const MenuResource resource = ParseMenuResource("menu \"&A\"\r\n  item 1 \"x\"\r\nend\r\n");
    ASSERT_EQ(resource.menus.size(), 1u);
    EXPECT_EQ(resource.menus[0].children.at(0).text, "x");
}

using case_names::operator<<;

// One malformed text and a fragment that the error message must contain; the rest of the message
// is free to change.
struct BadResource
{
    const char* text;
    const char* expectedInMessage;
};

class MenuResourceErrors : public ::testing::TestWithParam<BadResource>
{
};

TEST_P(MenuResourceErrors, AreRefusedWithTheLine)
{
    try
    {
        ParseMenuResource(GetParam().text);
        // Reached when parsing succeeds: a bad text that is accepted must fail the test, not pass
        // silently.
        FAIL() << "no error for: " << GetParam().text;
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find(GetParam().expectedInMessage), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuResourceErrors,
    ::testing::Values(BadResource{"item 1 \"x\"", "line 1: 'item' outside a menu"},
                      BadResource{"menu \"A\"\n  item 1 \"x\"", "\"A\" is not closed"},
                      BadResource{"menu \"A\n", "line 1: the quoted text is not closed"},
                      BadResource{"menu \"A\"\nitem 1x \"x\"\nend", "line 2: '1x' is not a number"},
                      BadResource{"menu \"A\"\nitem 1\nend", "line 2: a quoted text is missing"},
                      BadResource{"end", "line 1: 'end' without a menu"},
                      BadResource{"menu \"A\"\nbutton 1 \"x\"\nend", "line 2: unknown statement 'button'"},
                      BadResource{"menu \"A\" extra\nend", "line 1: unexpected text"},
                      BadResource{"accelerator 5", "line 1: the keys of the accelerator are missing"}),
    [](const ::testing::TestParamInfo<BadResource>& param) { return "Case" + std::to_string(param.index); });

TEST(MenuTree, ItemsAreFoundEnabledAndCheckedByIdAtAnyDepth)
{
    // Not const, because the setters below change the items in place. FindMenuItem and the setters
    // have no using declaration; they are found through the toolkit type of their arguments.
    MenuResource resource = ParseMenuResource(kResource);
    EXPECT_EQ(FindMenuItem(resource.menus, 20)->text, "&Deep");
    EXPECT_EQ(FindMenuItem(resource.menus, 510)->text, "&More");
    EXPECT_EQ(FindMenuItem(resource.menus, 0), nullptr) << "id 0 belongs to menus without a tag";
    EXPECT_EQ(FindMenuItem(resource.menus, 99), nullptr);

    EXPECT_TRUE(SetMenuItemEnabled(resource.menus, 20, false));
    EXPECT_TRUE(SetMenuItemChecked(resource.menus, 21, true));
    EXPECT_FALSE(FindMenuItem(resource.menus, 20)->enabled);
    EXPECT_TRUE(FindMenuItem(resource.menus, 21)->checked);
    EXPECT_TRUE(FindMenuItem(resource.menus, 10)->enabled);

    // An unknown id and id 0 are refused with false, so a caller can tell that nothing was
    // changed.
    EXPECT_FALSE(SetMenuItemEnabled(resource.menus, 99, false));
    EXPECT_FALSE(SetMenuItemChecked(resource.menus, 0, true));
}
