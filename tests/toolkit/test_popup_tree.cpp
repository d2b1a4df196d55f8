// Popup menus built by position and tracked through the modal host, and the tree view with its
// image list, hit test and right-button hook.

#include "tests/toolkit/gui_test_support.h"
#include "toolkit/popup_menu.h"
#include "toolkit/tree_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace
{

// Flattens one menu level into strings that compare easily: an empty text becomes "-", and a
// disabled item gets " (grey)" after its text. Submenus are not followed; the test passes them in
// separately.
std::vector<std::string> Texts(const std::vector<toolkit::PopupMenuItem>& items)
{
    std::vector<std::string> texts;
    for (const auto& item : items)
        texts.push_back(item.text.empty() ? "-" : item.text + (item.enabled ? "" : " (grey)"));
    return texts;
}

} // namespace

TEST(PopupMenu, InsertsByPositionGreysByIdAndReturnsTheChosenCommand)
{
    toolkit::PopupMenu sub;
    // The submenu is filled before it is inserted into its parent below.
    sub.InsertMenuText(-1, nullptr, 30, "Inner");
    toolkit::PopupMenu menu;
    EXPECT_EQ(menu.InsertMenuText(0, nullptr, 10, "First"), 0);
    EXPECT_EQ(menu.InsertMenuText(7, nullptr, 20, "Last"), 1); // past the end: appended
    EXPECT_EQ(menu.InsertMenuText(1, nullptr, 0, nullptr), 1); // a separator in between
    // Inserting at 0 pushes the others down: First, -, Last becomes Sub, First, -, Last. The
    // return value is the position the item really got, which is why 7 gave 1 above.
    EXPECT_EQ(menu.InsertMenuText(0, &sub, 40, "Sub"), 0);
    EXPECT_TRUE(menu.EnableItem(20, false));
    // Id 30 lives in the submenu, so greying by id has to search below the top level. The change
    // is checked through menu.Items(), not through sub.
    EXPECT_TRUE(menu.EnableItem(30, false));
    EXPECT_FALSE(menu.EnableItem(99, false));
    EXPECT_EQ(Texts(menu.Items()), (std::vector<std::string>{"Sub", "First", "-", "Last (grey)"}));
    EXPECT_EQ(Texts(menu.Items()[0].submenu), (std::vector<std::string>{"Inner (grey)"}));

    testsupport::RecordingModalHost host;
    // Answers are queued before tracking, and TrackAt takes them in order: 10 is returned, 20 is
    // refused as greyed, and the third call finds the queue empty. The last two both give 0.
    host.QueueMenuChoice(10);
    host.QueueMenuChoice(20); // greyed: nothing is chosen
    EXPECT_EQ(menu.TrackAt(120, 80), 10);
    EXPECT_EQ(menu.TrackAt(120, 80), 0);
    EXPECT_EQ(menu.TrackAt(120, 80), 0); // dismissed
    ASSERT_EQ(host.Menus().size(), 3u);
    EXPECT_EQ(host.Menus()[0].owner, nullptr);
    EXPECT_EQ(host.Menus()[0].x, 120);
    EXPECT_EQ(host.Menus()[0].y, 80);
}

TEST(TreeView, KeepsItemsWithTheirPicturesAndHearsRightPressesFirst)
{
    QWidget page;
    page.resize(300, 300);
    toolkit::TreeView tree(&page, 1002);
    tree.Widget()->setGeometry(0, 0, 300, 300);
    EXPECT_EQ(tree.Widget()->objectName(), "1002");
    QPixmap red(16, 16);
    red.fill(Qt::red);
    EXPECT_EQ(tree.AddImage(red), 0);
    // The same picture gets a new index when added again; a null pixmap is refused with -1 and
    // does not count.
    EXPECT_EQ(tree.AddImage(red), 1);
    EXPECT_EQ(tree.AddImage(QPixmap()), -1);
    EXPECT_EQ(tree.ImageCount(), 2);

    // The two numbers are the normal image and the selected image, as the ItemImage and
    // ItemSelectedImage checks on root show. A null parent makes a root item.
    toolkit::TreeItem root = tree.InsertItem(nullptr, "root", 0, 1);
    toolkit::TreeItem second = tree.InsertItem(nullptr, "second", 1, 1);
    toolkit::TreeItem a = tree.InsertItem(root, "a", 1, 1);
    toolkit::TreeItem b = tree.InsertItem(root, "b", 0, 0);
    EXPECT_EQ(tree.FirstRoot(), root);
    EXPECT_EQ(tree.Children(nullptr), (std::vector<toolkit::TreeItem>{root, second}));
    EXPECT_EQ(tree.Children(root), (std::vector<toolkit::TreeItem>{a, b}));
    EXPECT_EQ(tree.Parent(b), root);
    EXPECT_EQ(tree.Parent(root), nullptr);
    EXPECT_EQ(tree.ItemImage(root), 0);
    EXPECT_EQ(tree.ItemSelectedImage(root), 1);
    tree.SetItemImage(b, 1, 0);
    EXPECT_EQ(tree.ItemImage(b), 1);
    // The text is UTF-8 bytes, and it must come back byte for byte.
    tree.SetItemText(a, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(tree.ItemText(a), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(tree.ItemImage(nullptr), -1);

    // The item b needs an expanded parent and a finished layout before it has a visible rectangle;
    // without these steps the point used for the hit test and the presses would be meaningless.
    tree.Expand(root);
    page.show();
    QApplication::processEvents();
    const QPoint at = tree.Widget()->visualItemRect(b).center();
    EXPECT_EQ(tree.HitTest(at.x(), at.y()), b);
    // Height 290 is below the four rows but still inside the 300 high tree, so it tests empty
    // space.
    EXPECT_EQ(tree.HitTest(at.x(), 290), nullptr);

    // A press the owner takes never selects the item; one it leaves does.
    bool swallow = true;
    std::vector<std::pair<int, int>> presses;
    // The first hook gets the position of a right press and answers whether it took it. It
    // captures swallow by reference, so the test can change the answer between presses.
    tree.SetHooks({[&](int x, int y)
                   {
                       presses.emplace_back(x, y);
                       return swallow;
                   },
                   nullptr});
    auto rightPress = [&]
    {
        // The press goes to the viewport, where item views receive their mouse events, in the same
        // coordinates that visualItemRect gave. sendEvent delivers at once, so no waiting is
        // needed.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at),
                          tree.Widget()->viewport()->mapToGlobal(QPointF(at)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(tree.Widget()->viewport(), &press);
    };
    // Starts from a, so that a press on b which does select it can be noticed.
    tree.Select(a);
    rightPress();
    EXPECT_EQ(tree.Widget()->currentItem(), a);
    swallow = false;
    rightPress();
    EXPECT_EQ(tree.Widget()->currentItem(), b);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0], std::make_pair(at.x(), at.y()));

    // This takes a and b out of the tree; their handles are not used after this point.
    tree.DeleteChildren(root);
    EXPECT_TRUE(tree.Children(root).empty());
    tree.DeleteItem(second);
    EXPECT_EQ(tree.Children(nullptr).size(), 1u);
}
