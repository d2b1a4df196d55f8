#pragma once

// A tree view with an image list: items are appended under their parent and found through
// their handles (QTreeWidgetItem pointers, valid until the item is deleted) and their texts. Each
// item shows one picture of the list, and another while it is selected. The owner hears of right
// button presses before the tree does, and of key presses; either may swallow the press.
// Positions are in the tree's client coordinates (its viewport). The widget gets the control id
// as objectName. Item texts are never cut: the tree scrolls sideways to its widest item, and each
// item's text is its tool tip.

#include <functional>
#include <string>
#include <vector>

class QPixmap;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace toolkit
{

using TreeItem = QTreeWidgetItem*;

struct TreeViewHooks
{
    // A right button press at a client position; true: the tree does not see it.
    std::function<bool(int x, int y)> rightButtonDown;
    // A key press (Qt key and modifiers); true: the tree does not see it.
    std::function<bool(int key, int modifiers)> keyDown;
};

class TreeView
{
public:
    TreeView(QWidget* parent, int controlId);
    ~TreeView();
    TreeView(const TreeView&) = delete;
    TreeView& operator=(const TreeView&) = delete;

    QTreeWidget* Widget() const;
    void SetHooks(TreeViewHooks hooks);

    // The image list: pictures by position. AddImage returns the new picture's index, -1 for a
    // null picture.
    int AddImage(const QPixmap& picture);
    int ImageCount() const;
    void ClearImages();

    // Appends an item as the last child of the parent (a root item when the parent is null).
    TreeItem InsertItem(TreeItem parent, const std::string& text, int image, int selectedImage);
    // Deletes the item with its children. Nothing for null.
    void DeleteItem(TreeItem item);
    // Deletes every child of the item (every item for null).
    void DeleteChildren(TreeItem item);

    std::string ItemText(TreeItem item) const;
    void SetItemText(TreeItem item, const std::string& text);
    // -1 for null.
    int ItemImage(TreeItem item) const;
    int ItemSelectedImage(TreeItem item) const;
    void SetItemImage(TreeItem item, int image, int selectedImage);

    // Null at the top and for null.
    TreeItem Parent(TreeItem item) const;
    // The children of the item in order (the root items for null).
    std::vector<TreeItem> Children(TreeItem item) const;
    // The first root item; null when the tree is empty.
    TreeItem FirstRoot() const;
    void Expand(TreeItem item);
    bool IsExpanded(TreeItem item) const;
    void Select(TreeItem item);

    // The item at a client position; null when there is none.
    TreeItem HitTest(int x, int y) const;
    // A client position in screen coordinates.
    void ClientToScreen(int& x, int& y) const;

private:
    class Widget_;
    Widget_* m_tree;
};

} // namespace toolkit
