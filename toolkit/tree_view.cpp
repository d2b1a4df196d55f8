/*
 * Wraps a one-column QTreeWidget whose items carry picture indices as well as icons. The private
 * subclass holds the hooks and the picture list, and its event overrides ask the hooks before Qt's
 * own handling. Pictures must be added before the items that use them, because an index is looked
 * up once, when it is set on an item. Item pointers are used unchecked except for null.
 */
#include "toolkit/tree_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>

namespace toolkit
{
namespace
{

// Both indices are kept as item data because a QIcon cannot tell which list position it came from.
constexpr int kImageRole = Qt::UserRole;
constexpr int kSelectedImageRole = Qt::UserRole + 1;

} // namespace

class TreeView::Widget_ : public QTreeWidget
{
public:
    explicit Widget_(QWidget* parent) : QTreeWidget(parent) {}

    TreeViewHooks hooks;
    std::vector<QPixmap> images;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // When the hook returns true, Qt's press handling is skipped, selection included, so a
        // hook that wants the clicked item selected must call Select itself.
        if (event->button() == Qt::RightButton && hooks.rightButtonDown)
        {
            const QPoint at = event->position().toPoint();
            if (hooks.rightButtonDown(at.x(), at.y()))
            {
                event->accept();
                return;
            }
        }
        QTreeWidget::mousePressEvent(event);
    }

    // Before QWidget's own handling, which would take Ctrl+Tab and the like for the focus chain.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && hooks.keyDown)
        {
            auto* key = static_cast<QKeyEvent*>(event);
            if (hooks.keyDown(key->key(), static_cast<int>(key->modifiers())))
            {
                event->accept();
                return true;
            }
        }
        return QTreeWidget::event(event);
    }
};

TreeView::TreeView(QWidget* parent, int controlId) : m_tree(new Widget_(parent))
{
    m_tree->setObjectName(QString::number(controlId));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setRootIsDecorated(true);
    m_tree->setContextMenuPolicy(Qt::NoContextMenu);
    // As a native tree view does, the tree scrolls sideways to its widest item rather than cut
    // the texts at its own width: the one column is as wide as its contents.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// The tree widget belongs to its Qt parent, so it is not deleted here.
TreeView::~TreeView() = default;

QTreeWidget* TreeView::Widget() const
{
    return m_tree;
}

void TreeView::SetHooks(TreeViewHooks hooks)
{
    m_tree->hooks = std::move(hooks);
}

int TreeView::AddImage(const QPixmap& picture)
{
    // Refusing null pictures keeps every index usable. With two pictures stored, the next one gets
    // index 2.
    if (picture.isNull())
        return -1;
    m_tree->images.push_back(picture);
    return static_cast<int>(m_tree->images.size()) - 1;
}

int TreeView::ImageCount() const
{
    return static_cast<int>(m_tree->images.size());
}

void TreeView::ClearImages()
{
    // Existing items keep their icons, since a QIcon holds its own pixmaps, and also their stored
    // indices. Numbering restarts at 0, so an old index may later name another picture.
    m_tree->images.clear();
}

TreeItem TreeView::InsertItem(TreeItem parent, const std::string& text, int image, int selectedImage)
{
    auto* item = new QTreeWidgetItem();
    SetItemText(item, text);
    if (parent != nullptr)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    SetItemImage(item, image, selectedImage);
    return item;
}

void TreeView::DeleteItem(TreeItem item)
{
    delete item; // Qt takes it out of its parent and deletes its children
}

void TreeView::DeleteChildren(TreeItem item)
{
    if (item == nullptr)
    {
        m_tree->clear();
        return;
    }
    // takeChildren detaches the whole list first, so deleting the items does not alter the list
    // being walked.
    qDeleteAll(item->takeChildren());
}

std::string TreeView::ItemText(TreeItem item) const
{
    return item != nullptr ? item->text(0).toStdString() : std::string();
}

void TreeView::SetItemText(TreeItem item, const std::string& text)
{
    if (item == nullptr)
        return;
    item->setText(0, QString::fromStdString(text));
    // What the tree's width hides of a long text shows when the pointer rests on it.
    item->setToolTip(0, item->text(0));
}

int TreeView::ItemImage(TreeItem item) const
{
    return item != nullptr ? item->data(0, kImageRole).toInt() : -1;
}

int TreeView::ItemSelectedImage(TreeItem item) const
{
    return item != nullptr ? item->data(0, kSelectedImageRole).toInt() : -1;
}

void TreeView::SetItemImage(TreeItem item, int image, int selectedImage)
{
    if (item == nullptr)
        return;
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    const auto& images = m_tree->images;
    auto picture = [&images](int index)
    {
        // An index outside the list gives a null pixmap: with three pictures, 2 is the last one,
        // while -1 and 3 give none. The item stores the number either way.
        return index >= 0 && index < static_cast<int>(images.size()) ? images[static_cast<std::size_t>(index)]
                                                                     : QPixmap();
    };
    QIcon icon(picture(image));
    const QPixmap selected = picture(selectedImage);
    // Without a selected picture, Qt derives the selected look from the plain one.
    if (!selected.isNull())
        icon.addPixmap(selected, QIcon::Selected);
    item->setIcon(0, icon);
}

TreeItem TreeView::Parent(TreeItem item) const
{
    return item != nullptr ? item->parent() : nullptr;
}

std::vector<TreeItem> TreeView::Children(TreeItem item) const
{
    // The result is a separate list, so a caller may delete these items one by one while walking
    // it.
    std::vector<TreeItem> children;
    const int count = item != nullptr ? item->childCount() : m_tree->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        children.push_back(item != nullptr ? item->child(i) : m_tree->topLevelItem(i));
    return children;
}

TreeItem TreeView::FirstRoot() const
{
    return m_tree->topLevelItem(0);
}

void TreeView::Expand(TreeItem item)
{
    if (item != nullptr)
        item->setExpanded(true);
}

bool TreeView::IsExpanded(TreeItem item) const
{
    return item != nullptr && item->isExpanded();
}

void TreeView::Select(TreeItem item)
{
    m_tree->setCurrentItem(item);
}

TreeItem TreeView::HitTest(int x, int y) const
{
    return m_tree->itemAt(x, y);
}

void TreeView::ClientToScreen(int& x, int& y) const
{
    // Mapping starts from the viewport because the tree's frame would shift the point. With the
    // viewport's corner at screen (100, 50), (10, 5) becomes (110, 55).
    const QPoint screen = m_tree->viewport()->mapToGlobal(QPoint(x, y));
    x = screen.x();
    y = screen.y();
}

} // namespace toolkit
