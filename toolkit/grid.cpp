#include "toolkit/grid.h"

#include "toolkit/fonts.h"
#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <unordered_set>

namespace toolkit
{

namespace
{

std::map<int, QPixmap>& Icon_Pictures()
{
    static std::map<int, QPixmap> pictures;
    return pictures;
}

} // namespace

void SetGridIconPicture(int icon, const QPixmap& picture)
{
    if (picture.isNull())
        Icon_Pictures().erase(icon);
    else
        Icon_Pictures()[icon] = picture;
}

// The list's cells as Qt asks for them: only the rows being drawn reach the cell source.
class GridModel : public QAbstractTableModel
{
public:
    explicit GridModel(GridList* list) : m_list(list) {}

    void Forget() { m_list = nullptr; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_list ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_list ? 0 : static_cast<int>(m_list->m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_list || !index.isValid())
            return {};
        const GridColumnDef& column = m_list->m_columns[static_cast<size_t>(index.column())];
        switch (role)
        {
        case Qt::DisplayRole:
        case Qt::EditRole:
            m_asked.insert(index.row());
            return m_source ? QString::fromStdString(m_source(index.row(), index.column())) : QString();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue((column.attributes & kGridRightJustified ? Qt::AlignRight : Qt::AlignLeft) |
                                       Qt::AlignVCenter);
        case Qt::FontRole:
        {
            const auto font = m_list->m_columnFonts.find(column.id);
            if (font == m_list->m_columnFonts.end() || font->second.size <= 0)
                return {};
            return MakeFont(font->second.family, font->second.size, font->second.style);
        }
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        {
            const GridCellColours colours = m_list->DrawnColours(index.row(), index.column());
            const uint32_t rgb = role == Qt::BackgroundRole ? colours.background : colours.text;
            if (!rgb)
                return {};
            return QBrush(QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb)));
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (!m_list || orientation != Qt::Horizontal || section < 0 ||
            section >= static_cast<int>(m_list->m_columns.size()))
            return {};
        const GridColumnDef& column = m_list->m_columns[static_cast<size_t>(section)];
        if (role == Qt::DisplayRole)
            return QString::fromStdString(column.heading);
        if (role == Qt::BackgroundRole && (column.attributes & kGridSelected))
            return QBrush(QApplication::palette().color(QPalette::Highlight));
        if (role == Qt::DecorationRole && column.icon != 0)
        {
            const auto picture = Icon_Pictures().find(column.icon);
            if (picture != Icon_Pictures().end())
                return picture->second;
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }

    // An edit is only a request: the program enters it into its model and redraws.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!m_list || role != Qt::EditRole || !index.isValid())
            return false;
        m_list->EnterText(index.row(), index.column(), value.toString().toStdString());
        return false;
    }

    void BeginInsertColumn(int index) { beginInsertColumns(QModelIndex(), index, index); }
    void EndInsertColumn() { endInsertColumns(); }
    void BeginRemoveColumn(int index) { beginRemoveColumns(QModelIndex(), index, index); }
    void EndRemoveColumn() { endRemoveColumns(); }

    void SetRows(int rows)
    {
        beginResetModel();
        m_rows = std::max(rows, 0);
        endResetModel();
    }
    void ColumnsChanged()
    {
        beginResetModel();
        endResetModel();
    }
    void CellChanged(int row, int column) { emit dataChanged(index(row, column), index(row, column)); }
    void RowChanged(int row)
    {
        if (columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    void ColumnChanged(int column)
    {
        if (m_rows > 0)
            emit dataChanged(index(0, column), index(m_rows - 1, column));
        emit headerDataChanged(Qt::Horizontal, column, column);
    }

    GridCellSource m_source;
    GridColourSource m_colours;
    int m_rows = 0;
    mutable std::unordered_set<int> m_asked;

private:
    GridList* m_list;
};

namespace
{

// Cell editors take at most the column's text limit.
class GridDelegate : public QStyledItemDelegate
{
public:
    GridDelegate(GridList* list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        const GridColumnDef* column = m_list->ColumnAt(index.column());
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && column && column->textLimit > 0)
            line->setMaxLength(column->textLimit);
        return editor;
    }

private:
    GridList* m_list;
};

// Turns presses on the cells and headings into Before events the program may refuse.
class PressFilter : public QObject
{
public:
    PressFilter(GridList* list, bool heading, QObject* parent) : QObject(parent), m_list(list), m_heading(heading) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return QObject::eventFilter(watched, event);
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        GridEvent before;
        before.list = m_list;
        before.shift = (mouse->modifiers() & Qt::ShiftModifier) != 0;
        before.control = (mouse->modifiers() & Qt::ControlModifier) != 0;
        if (m_heading)
        {
            before.type = GridEventType::HeadingClick;
            before.column = m_list->View()->horizontalHeader()->logicalIndexAt(at);
        }
        else
        {
            const QModelIndex index = m_list->View()->indexAt(at);
            before.type = GridEventType::CellClick;
            before.row = index.row();
            before.column = index.column();
        }
        if (before.column < 0)
            return QObject::eventFilter(watched, event);
        m_list->Interface().Deliver(before);
        if (before.refused)
            return true;
        GridEvent after = before;
        after.phase = GridPhase::After;
        m_list->Interface().Deliver(after);
        return after.refused;
    }

private:
    GridList* m_list;
    bool m_heading;
};

constexpr int kDefaultRowHeight = 20;

QString IdName(long id)
{
    return QString::number(id);
}

} // namespace

// ---- Mouse events ----------------------------------------------------------------------------

namespace
{

// While a mouse event is handed to its widget again, the filters let it through.
int g_mouseRedispatch = 0;

int Button_Number(Qt::MouseButton button)
{
    switch (button)
    {
    case Qt::LeftButton:
        return kGridLeftButton;
    case Qt::RightButton:
        return kGridRightButton;
    case Qt::MiddleButton:
        return kGridMiddleButton;
    default:
        return 3;
    }
}

// The button a move reports: the first one held.
Qt::MouseButton Held_Button(Qt::MouseButtons buttons)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (buttons & button)
            return button;
    return Qt::NoButton;
}

// Whether x (the header's viewport) lies on the border between two sections, where a press
// starts a resize.
bool On_Section_Border(const QHeaderView* header, int x)
{
    const int visual = header->visualIndexAt(x);
    if (visual < 0)
        return false;
    const int logical = header->logicalIndex(visual);
    const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    const int left = header->sectionViewportPosition(logical);
    const int right = left + header->sectionSize(logical);
    return (visual > 0 && x - left < grip) || right - x <= grip;
}

// Delivers a Before event and, unless it is refused and while the list still lives, its After.
void Deliver_Both(GridInterface& owner, GridEvent& before)
{
    const long id = before.list ? before.list->Id() : 0;
    GridList* list = before.list;
    owner.Deliver(before);
    if (before.refused || (list && owner.FindList(id) != list))
        return;
    GridEvent after = before;
    after.phase = GridPhase::After;
    owner.Deliver(after);
}

} // namespace

// Hands every press, release and move with a button held to the program before the widget
// acts on it and again after; a refused Before never reaches the widget. The lists follow the
// mouse between the two for their heading, row-label and cell-range selections.
class GridMouseFilter : public QObject
{
public:
    enum class Area
    {
        Cells,
        Headings,
        Other,
    };

    GridMouseFilter(GridInterface& owner, GridList* list, Area area, QObject* parent)
        : QObject(parent), m_owner(&owner), m_list(list), m_listId(list ? list->Id() : 0), m_area(area)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        const bool release = type == QEvent::MouseButtonRelease;
        if (g_mouseRedispatch > 0 || !m_owner || !(press || release || type == QEvent::MouseMove))
            return QObject::eventFilter(watched, event);
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = press || release ? mouse->button() : Held_Button(mouse->buttons());
        if (!widget || button == Qt::NoButton)
            return QObject::eventFilter(watched, event);
        // Read before the widget has the event: passing it to the parents moves its position.
        const QPoint local = mouse->position().toPoint();
        const QPoint at = widget->mapTo(m_owner->Widget(), local);
        const Qt::MouseButtons held = mouse->buttons();
        const Qt::KeyboardModifiers modifiers = mouse->modifiers();

        GridEvent before;
        before.type = GridEventType::Mouse;
        before.list = List();
        before.mouse = press ? GridMouseAction::Down : release ? GridMouseAction::Up : GridMouseAction::Move;
        before.button = Button_Number(button);
        before.x = at.x();
        before.y = at.y();
        before.shift = (modifiers & Qt::ShiftModifier) != 0;
        before.control = (modifiers & Qt::ControlModifier) != 0;
        if (before.list && m_area == Area::Headings)
            before.column = before.list->View()->horizontalHeader()->logicalIndexAt(local);
        else if (before.list && m_area == Area::Cells)
        {
            const QModelIndex index = before.list->View()->indexAt(local);
            before.row = index.row();
            before.column = index.column();
        }
        QPointer<GridInterface> owner = m_owner;
        QPointer<QWidget> alive = widget;
        owner->Deliver(before);
        if (!owner || !alive)
            return true;
        if (before.refused)
        {
            if (GridList* list = List())
                list->CancelMouseTracking();
            return true;
        }

        // The grid acts: the list starts to follow a press, the widget has the event, the list
        // follows the release or the move.
        bool moves_focus = true;
        const bool headings = m_area == Area::Headings;
        if (GridList* pressed = List(); pressed && press && m_area != Area::Other)
            moves_focus = pressed->TrackPress(headings, button, modifiers, local);
        GridList* list = List();
        const QModelIndex focus = list ? list->View()->currentIndex() : QModelIndex();
        {
            // A press the view must not take as a focus move still reaches its other filters.
            const QSignalBlocker quiet(moves_focus || !list ? nullptr : list->View()->selectionModel());
            ++g_mouseRedispatch;
            QCoreApplication::sendEvent(widget, event);
            --g_mouseRedispatch;
        }
        if (!owner || !alive)
            return true;
        if (!moves_focus && List() == list && list)
        {
            const QSignalBlocker quiet(list->View()->selectionModel());
            list->View()->selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
            list->View()->viewport()->update();
        }
        if (GridList* followed = List(); followed && !press && m_area != Area::Other)
            followed->TrackMouse(headings, release, button, held, modifiers, local);
        if (!owner)
            return true;
        GridEvent after = before;
        after.phase = GridPhase::After;
        after.list = List();
        owner->Deliver(after);
        return true;
    }

private:
    // The list, while it lives.
    GridList* List() const
    {
        if (!m_owner || !m_list)
            return nullptr;
        return m_owner->FindList(m_listId) == m_list ? m_list : nullptr;
    }

    QPointer<GridInterface> m_owner;
    GridList* m_list;
    long m_listId;
    Area m_area;
};

bool GridList::DragSelecting() const
{
    return m_track.kind == MouseTrack::Cell;
}

void GridList::CancelMouseTracking()
{
    m_track = MouseTrack{};
}

bool GridList::TrackPress(bool headings, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& at)
{
    if (button != Qt::LeftButton)
        return true;
    m_track = MouseTrack{};
    m_track.startX = at.x();
    m_track.startY = at.y();
    if (headings)
    {
        const QHeaderView* header = m_view->horizontalHeader();
        const int index = header->logicalIndexAt(at);
        if (index < 0)
            return true;
        m_track.kind = MouseTrack::Heading;
        m_track.column = index;
        m_track.border = On_Section_Border(header, at.x());
        return true;
    }
    const QModelIndex index = m_view->indexAt(at);
    if (!index.isValid())
        return true;
    m_track.row = index.row();
    m_track.column = index.column();
    if (m_rowLabels && index.column() == 0)
    {
        // A row label is no cell: the focus stays where it is.
        m_track.kind = MouseTrack::RowLabel;
        return false;
    }
    m_track.kind = MouseTrack::Cell;
    m_track.keep = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    return true;
}

void GridList::DragCellsTo(const QPoint& at)
{
    const QWidget* viewport = m_view->viewport();
    int row = m_view->rowAt(std::clamp(at.y(), 0, std::max(viewport->height() - 1, 0)));
    if (row < 0)
        row = RowCount() - 1;
    int column = m_view->columnAt(std::clamp(at.x(), 0, std::max(viewport->width() - 1, 0)));
    if (column < 0)
        column = ColumnCount() - 1;
    if (m_rowLabels)
        column = std::max(column, 1);
    if (row < 0 || column < 0 || column >= ColumnCount())
        return;
    if (!m_track.dragged)
    {
        if (row == m_track.row && column == m_track.column)
            return;
        m_track.dragged = true;
        m_track.before = m_cellAttributes;
        if (!m_track.keep)
            for (auto cell = m_track.before.begin(); cell != m_track.before.end();)
            {
                cell->second &= ~kGridSelected;
                cell = cell->second ? std::next(cell) : m_track.before.erase(cell);
            }
    }
    m_cellAttributes = m_track.before;
    const int first_column = std::max(std::min(column, m_track.column), m_rowLabels ? 1 : 0);
    for (int r = std::min(row, m_track.row); r <= std::max(row, m_track.row); ++r)
        for (int c = first_column; c <= std::max(column, m_track.column); ++c)
            m_cellAttributes[{r, c}] |= kGridSelected;
    m_view->viewport()->update();
}

void GridList::TrackMouse(bool headings, bool release, Qt::MouseButton button, Qt::MouseButtons held,
                          Qt::KeyboardModifiers modifiers, const QPoint& at)
{
    if (m_track.kind == MouseTrack::None)
        return;
    if (!release)
    {
        if (!(held & Qt::LeftButton))
            return;
        if (m_track.kind == MouseTrack::Cell)
            DragCellsTo(at);
        else if ((at - QPoint(m_track.startX, m_track.startY)).manhattanLength() >= QApplication::startDragDistance())
            m_track.dragged = true;
        return;
    }
    if (button != Qt::LeftButton)
        return;
    const MouseTrack track = std::move(m_track);
    m_track = MouseTrack{};
    GridEvent before;
    before.list = this;
    before.shift = (modifiers & Qt::ShiftModifier) != 0;
    before.control = (modifiers & Qt::ControlModifier) != 0;
    if (headings && track.kind == MouseTrack::Heading && !track.dragged && !track.border && !track.resized)
    {
        before.type = GridEventType::ColumnSelect;
        before.column = track.column;
        if (const GridColumnDef* def = ColumnAt(track.column))
            before.objectId = def->id;
    }
    else if (!headings && track.kind == MouseTrack::RowLabel && !track.dragged)
    {
        before.type = GridEventType::RowSelect;
        before.row = track.row;
        before.column = 0;
    }
    else if (!headings && track.kind == MouseTrack::Cell && track.dragged)
    {
        const QWidget* viewport = m_view->viewport();
        before.type = GridEventType::CellsSelect;
        before.row = at.y() < 0 ? -1 : m_view->rowAt(at.y());
        if (before.row < 0 && at.y() >= 0)
            before.row = RowCount();
        before.column = at.x() < 0 ? -1 : m_view->columnAt(std::min(at.x(), viewport->width() - 1));
        if (before.column < 0 && at.x() >= 0)
            before.column = ColumnCount();
    }
    else
        return;
    Deliver_Both(m_owner, before);
}

// ---- GridInterface -------------------------------------------------------------------------

GridInterface::GridInterface(long id, QWidget* parent, GridEventHandler handler)
    : m_id(id), m_widget(new QWidget(parent)), m_handler(std::move(handler))
{
    m_widget->setObjectName(IdName(id));
    m_widget->setAutoFillBackground(true);
    if (parent)
        m_widget->resize(parent->size());
    m_widget->installEventFilter(new GridMouseFilter(*this, nullptr, GridMouseFilter::Area::Other, m_widget));
}

GridInterface::~GridInterface()
{
    m_lists.clear();
    delete m_widget.data();
}

void GridInterface::SetBackground(uint32_t rgb)
{
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::Window, QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff));
    m_widget->setPalette(palette);
}

int GridInterface::CharWidth() const
{
    return std::max(1, QFontMetrics(m_widget->font()).averageCharWidth());
}

int GridInterface::ClientWidth() const
{
    return m_widget->width();
}

int GridInterface::ClientHeight() const
{
    return m_widget->height();
}

GridList* GridInterface::CreateList(long id, const GridRect& rect)
{
    if (HasObject(id))
        return nullptr;
    auto list = std::make_unique<GridList>(*this, id, rect);
    GridList* made = list.get();
    m_lists.emplace(id, std::move(list));
    m_listOrder.push_back(made);
    m_creation.push_back(id);
    return made;
}

GridList* GridInterface::FindList(long id) const
{
    const auto found = m_lists.find(id);
    return found == m_lists.end() ? nullptr : found->second.get();
}

bool GridInterface::CreateControl(GridControlKind kind, long id, const GridRect& rect, const std::string& text,
                                  long containerId)
{
    if (HasObject(id))
        return false;
    QWidget* parent = m_widget;
    if (kind == GridControlKind::Tab)
    {
        const auto container = m_controls.find(containerId);
        if (container == m_controls.end() || container->second.kind != GridControlKind::Container)
            return false;
        parent = container->second.widget;
    }
    QWidget* widget = nullptr;
    if (kind == GridControlKind::Container)
    {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::NoFrame);
        widget = frame;
    }
    else
    {
        auto* button = new QPushButton(QString::fromStdString(text), parent);
        button->setFocusPolicy(Qt::NoFocus);
        if (kind == GridControlKind::Tab)
        {
            button->setCheckable(true);
            button->setStyleSheet("QPushButton { background: #FFFFB0; border: 1px solid gray; padding: 0px; }"
                                  "QPushButton:checked { background: white; font-weight: bold; }");
        }
        // The program decides what a press changes: a tab's checked state is its to set.
        QObject::connect(button, &QPushButton::clicked, this, [this, id, button](bool) {
            if (button->isCheckable())
                button->setChecked(!button->isChecked());
            ClickControl(id);
        });
        widget = button;
    }
    widget->setObjectName(IdName(id));
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
    widget->show();
    widget->installEventFilter(new GridMouseFilter(*this, nullptr, GridMouseFilter::Area::Other, widget));
    m_controls.emplace(id, Control{kind, widget, containerId});
    m_creation.push_back(id);
    return true;
}

bool GridInterface::HasObject(long id) const
{
    return m_controls.count(id) != 0 || m_lists.count(id) != 0;
}

bool GridInterface::DeleteObject(long id)
{
    if (const auto list = m_lists.find(id); list != m_lists.end())
    {
        ForgetList(list->second.get());
        m_lists.erase(list);
        std::erase(m_creation, id);
        return true;
    }
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    QWidget* widget = control->second.widget;
    if (control->second.kind == GridControlKind::Container)
    {
        for (auto tab = m_controls.begin(); tab != m_controls.end();)
        {
            if (tab->second.kind == GridControlKind::Tab && tab->second.containerId == id)
            {
                std::erase(m_creation, tab->first);
                tab = m_controls.erase(tab);
            }
            else
                ++tab;
        }
    }
    m_controls.erase(id);
    std::erase(m_creation, id);
    // The press that led here may still be running inside the widget.
    widget->hide();
    widget->deleteLater();
    return true;
}

bool GridInterface::SetControlText(long id, const std::string& text)
{
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    if (auto* button = qobject_cast<QPushButton*>(control->second.widget))
        button->setText(QString::fromStdString(text));
    return true;
}

std::string GridInterface::ControlText(long id) const
{
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return {};
    if (auto* button = qobject_cast<QPushButton*>(control->second.widget))
        return button->text().toStdString();
    return {};
}

bool GridInterface::SetControlChecked(long id, bool checked)
{
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    auto* button = qobject_cast<QPushButton*>(control->second.widget);
    if (!button || !button->isCheckable())
        return false;
    button->setChecked(checked);
    return true;
}

bool GridInterface::IsControlChecked(long id) const
{
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    auto* button = qobject_cast<QPushButton*>(control->second.widget);
    return button && button->isChecked();
}

bool GridInterface::SetControlPictures(long id, const QPixmap& normal, const QPixmap& pressed)
{
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    auto* button = qobject_cast<QPushButton*>(control->second.widget);
    if (!button)
        return false;
    QIcon icon(normal);
    icon.addPixmap(pressed, QIcon::Active, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(normal.size());
    button->setText(QString());
    return true;
}

GridRect GridInterface::ObjectRect(long id) const
{
    if (const GridList* list = FindList(id))
        return list->Rect();
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return {};
    const QRect rect = control->second.widget->geometry();
    return {rect.top(), rect.left(), rect.width(), rect.height()};
}

bool GridInterface::MoveObject(long id, const GridRect& rect)
{
    if (GridList* list = FindList(id))
    {
        list->SetRect(rect);
        return true;
    }
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    control->second.widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
    return true;
}

std::vector<long> GridInterface::ControlIds() const
{
    std::vector<long> ids;
    for (const auto& [id, control] : m_controls)
        ids.push_back(id);
    return ids;
}

long GridInterface::FirstObjectId() const
{
    return m_creation.empty() ? 0 : m_creation.front();
}

void GridInterface::ClickControl(long id)
{
    if (!m_controls.count(id))
        return;
    GridEvent event;
    event.type = GridEventType::ControlClick;
    event.objectId = id;
    Deliver(event);
    if (event.refused)
        return;
    event.phase = GridPhase::After;
    Deliver(event);
}

void GridInterface::Deliver(GridEvent& event)
{
    event.interface = this;
    if (m_handler)
    {
        // A copy keeps the handler alive when it replaces itself while running.
        GridEventHandler handler = m_handler;
        handler(event);
    }
}

void GridInterface::Redraw()
{
    for (GridList* list : m_listOrder)
        list->Redraw();
}

void GridInterface::ForgetList(GridList* list)
{
    std::erase(m_listOrder, list);
}

// ---- GridList ------------------------------------------------------------------------------

GridList::GridList(GridInterface& owner, long id, const GridRect& rect)
    : m_owner(owner), m_id(id), m_view(new QTableView(owner.Widget())), m_model(new GridModel(this))
{
    m_view->setObjectName(IdName(id));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new GridDelegate(this, m_view));
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The row count may run into millions: rows are of one fixed height and never measured.
    QHeaderView* rows = m_view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kDefaultRowHeight);
    rows->setMinimumSectionSize(1);
    QHeaderView* headings = m_view->horizontalHeader();
    headings->setSectionResizeMode(QHeaderView::Interactive);
    headings->setMinimumSectionSize(1);
    headings->setHighlightSections(false);
    headings->setDefaultAlignment(Qt::AlignCenter);
    m_view->viewport()->installEventFilter(new PressFilter(this, false, m_view));
    headings->viewport()->installEventFilter(new PressFilter(this, true, m_view));
    // Installed last, so they see every mouse event first (headings do not move the focus).
    headings->setSectionsClickable(false);
    m_view->viewport()->installEventFilter(
        new GridMouseFilter(m_owner, this, GridMouseFilter::Area::Cells, m_view));
    headings->viewport()->installEventFilter(
        new GridMouseFilter(m_owner, this, GridMouseFilter::Area::Headings, m_view));
    for (QScrollBar* bar : {m_view->horizontalScrollBar(), m_view->verticalScrollBar()})
        bar->installEventFilter(new GridMouseFilter(m_owner, this, GridMouseFilter::Area::Other, m_view));
    QObject::connect(headings, &QHeaderView::sectionResized, m_view, [this](int, int, int) {
        if (!m_applyingWidth && m_track.kind == MouseTrack::Heading)
            m_track.resized = true;
    });

    QObject::connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, m_view,
                     [this](const QModelIndex& current, const QModelIndex& previous) {
                         static bool restoring = false;
                         if (restoring || !current.isValid())
                             return;
                         GridEvent before;
                         before.type = GridEventType::CellFocus;
                         before.list = this;
                         before.row = current.row();
                         before.column = current.column();
                         m_owner.Deliver(before);
                         if (before.refused)
                         {
                             restoring = true;
                             m_view->selectionModel()->setCurrentIndex(previous, QItemSelectionModel::NoUpdate);
                             restoring = false;
                             return;
                         }
                         GridEvent after = before;
                         after.phase = GridPhase::After;
                         m_owner.Deliver(after);
                     });
    QObject::connect(headings, &QHeaderView::sectionResized, m_view, [this](int index, int, int width) {
        // Only the user's resizes are events; the program's own come through ApplyColumnWidth.
        if (m_applyingWidth || index < 0 || index >= ColumnCount())
            return;
        GridColumnDef& column = m_columns[static_cast<size_t>(index)];
        if (column.width == width)
            return;
        GridEvent before;
        before.type = GridEventType::ColumnResize;
        before.list = this;
        before.column = index;
        before.objectId = column.id;
        before.width = width;
        m_owner.Deliver(before);
        if (before.refused)
        {
            ApplyColumnWidth(index);
            return;
        }
        column.width = width;
        GridEvent after = before;
        after.phase = GridPhase::After;
        m_owner.Deliver(after);
    });
    QObject::connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_view, [this](int) {
        GridEvent after;
        after.type = GridEventType::Scroll;
        after.phase = GridPhase::After;
        after.list = this;
        after.row = FirstShownRow();
        m_owner.Deliver(after);
    });
    SetRect(rect);
    m_view->show();
}

GridList::~GridList()
{
    // The view may be inside one of its own events (a press that closes the page).
    m_model->Forget();
    m_model->deleteLater();
    if (m_view)
    {
        m_view->hide();
        m_view->deleteLater();
    }
}

GridRect GridList::Rect() const
{
    const QRect rect = m_view->geometry();
    return {rect.top(), rect.left(), rect.width(), rect.height()};
}

void GridList::SetRect(const GridRect& rect)
{
    m_view->setGeometry(rect.left, rect.top, std::max(rect.width, 1), std::max(rect.height, 1));
}

void GridList::Show(bool shown)
{
    m_view->setVisible(shown);
}

bool GridList::IsShown() const
{
    return !m_view->isHidden();
}

void GridList::TakeFocus()
{
    m_view->setFocus(Qt::OtherFocusReason);
}

void GridList::ReleaseFocus()
{
    // An open cell editor hands its text over as it loses the focus.
    m_view->clearFocus();
}

void GridList::SetCellSource(GridCellSource source)
{
    m_model->m_source = std::move(source);
    Redraw();
}

void GridList::SetColourSource(GridColourSource source)
{
    m_model->m_colours = std::move(source);
    Redraw();
}

void GridList::SetRowCount(int rows)
{
    const int focusRow = FocusRow();
    const int focusColumn = FocusColumn();
    m_model->SetRows(rows);
    if (focusRow >= 0 && focusRow < rows)
        SetFocusCell(focusRow, focusColumn);
}

int GridList::RowCount() const
{
    return m_model->m_rows;
}

int GridList::ColumnCount() const
{
    return static_cast<int>(m_columns.size());
}

bool GridList::InsertColumn(int index, const GridColumnDef& column)
{
    if (ColumnIndex(column.id) >= 0)
        return false;
    index = std::clamp(index, 0, ColumnCount());
    m_model->BeginInsertColumn(index);
    m_columns.insert(m_columns.begin() + index, column);
    m_model->EndInsertColumn();
    ApplyColumnWidth(index);
    return true;
}

bool GridList::RemoveColumn(long id)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    m_model->BeginRemoveColumn(index);
    m_columns.erase(m_columns.begin() + index);
    m_columnFonts.erase(id);
    m_model->EndRemoveColumn();
    return true;
}

void GridList::RemoveAllColumns()
{
    m_columns.clear();
    m_columnFonts.clear();
    m_model->ColumnsChanged();
}

int GridList::ColumnIndex(long id) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].id == id)
            return static_cast<int>(i);
    return -1;
}

const GridColumnDef* GridList::ColumnAt(int index) const
{
    return index < 0 || index >= ColumnCount() ? nullptr : &m_columns[static_cast<size_t>(index)];
}

const GridColumnDef* GridList::Column(long id) const
{
    const int index = ColumnIndex(id);
    return index < 0 ? nullptr : &m_columns[static_cast<size_t>(index)];
}

void GridList::ApplyColumnWidth(int index)
{
    const GridColumnDef& column = m_columns[static_cast<size_t>(index)];
    m_applyingWidth = true;
    m_view->setColumnHidden(index, column.width <= 0);
    if (column.width > 0)
        m_view->setColumnWidth(index, column.width);
    m_applyingWidth = false;
}

bool GridList::SetColumnWidth(long id, int pixels)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    m_columns[static_cast<size_t>(index)].width = std::max(pixels, 0);
    ApplyColumnWidth(index);
    return true;
}

bool GridList::SetColumnHeading(long id, const std::string& heading)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    m_columns[static_cast<size_t>(index)].heading = heading;
    emit m_model->headerDataChanged(Qt::Horizontal, index, index);
    return true;
}

bool GridList::SetColumnTextLimit(long id, int characters)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    m_columns[static_cast<size_t>(index)].textLimit = characters;
    return true;
}

bool GridList::SetColumnFont(long id, const GridFont& font)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    if (font.size > 0)
        m_columnFonts[id] = font;
    else
        m_columnFonts.erase(id);
    RedrawColumn(id);
    return true;
}

GridFont GridList::ColumnFont(long id) const
{
    const auto found = m_columnFonts.find(id);
    return found == m_columnFonts.end() ? GridFont{} : found->second;
}

bool GridList::SetColumnIcon(long id, int icon)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    m_columns[static_cast<size_t>(index)].icon = icon;
    emit m_model->headerDataChanged(Qt::Horizontal, index, index);
    return true;
}

bool GridList::SetColumnAttributes(long id, uint32_t attributes)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    m_columns[static_cast<size_t>(index)].attributes = attributes;
    m_model->ColumnChanged(index);
    return true;
}

bool GridList::ColumnLeft(long id, int* left) const
{
    const int index = ColumnIndex(id);
    if (index < 0 || m_view->isColumnHidden(index))
        return false;
    *left = m_view->columnViewportPosition(index) + m_view->viewport()->x();
    return true;
}

void GridList::SetFixedColumns(int count)
{
    m_fixedColumns = std::clamp(count, 0, ColumnCount());
    for (int i = 0; i < ColumnCount(); ++i)
        m_columns[static_cast<size_t>(i)].fixed = i < m_fixedColumns;
}

void GridList::ScrollColumns(int count)
{
    QScrollBar* bar = m_view->horizontalScrollBar();
    bar->setValue(bar->value() + count);
}

void GridList::SetHeadingHeight(int pixels)
{
    m_view->horizontalHeader()->setFixedHeight(std::max(pixels, 1));
}

int GridList::HeadingHeight() const
{
    return m_view->horizontalHeader()->height();
}

void GridList::SetRowHeight(int pixels)
{
    m_view->verticalHeader()->setDefaultSectionSize(std::max(pixels, 1));
}

int GridList::RowHeight() const
{
    return m_view->verticalHeader()->defaultSectionSize();
}

int GridList::FirstShownRow() const
{
    if (RowCount() == 0)
        return -1;
    const int row = m_view->rowAt(0);
    return row < 0 ? 0 : row;
}

int GridList::ShownRowCount() const
{
    const int first = FirstShownRow();
    if (first < 0)
        return 0;
    const int last = m_view->rowAt(m_view->viewport()->height() - 1);
    return (last < 0 ? RowCount() - 1 : last) - first + 1;
}

int GridList::RowsHeld() const
{
    const int height = m_view->viewport()->height();
    return std::max(1, (height + RowHeight() - 1) / RowHeight());
}

void GridList::ScrollToRow(int row)
{
    if (row < 0 || row >= RowCount() || ColumnCount() == 0)
        return;
    m_view->verticalScrollBar()->setValue(row);
}

void GridList::ScrollToTop()
{
    m_view->scrollToTop();
}

void GridList::ScrollToEnd()
{
    m_view->scrollToBottom();
}

void GridList::ScrollRows(int count)
{
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(bar->value() + count);
}

void GridList::SetFocusCell(int row, int column)
{
    if (row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount())
    {
        m_view->selectionModel()->clearCurrentIndex();
        return;
    }
    // The program moves the focus itself: no focus event goes back to it.
    const QSignalBlocker quiet(m_view->selectionModel());
    m_view->selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
    m_view->viewport()->update();
}

int GridList::FocusRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int GridList::FocusColumn() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.column() : -1;
}

void GridList::SetRowAttributes(int row, uint32_t attributes)
{
    if (attributes)
        m_rowAttributes[row] = attributes;
    else
        m_rowAttributes.erase(row);
    if (row >= 0 && row < RowCount())
        m_model->RowChanged(row);
}

uint32_t GridList::RowAttributes(int row) const
{
    const auto found = m_rowAttributes.find(row);
    return found == m_rowAttributes.end() ? 0 : found->second;
}

void GridList::ClearRowAttributes()
{
    m_rowAttributes.clear();
    Redraw();
}

void GridList::SetCellAttributes(int row, int column, uint32_t attributes)
{
    if (attributes)
        m_cellAttributes[{row, column}] = attributes;
    else
        m_cellAttributes.erase({row, column});
    if (row >= 0 && row < RowCount() && column >= 0 && column < ColumnCount())
        m_model->CellChanged(row, column);
}

uint32_t GridList::CellAttributes(int row, int column) const
{
    const auto found = m_cellAttributes.find({row, column});
    return found == m_cellAttributes.end() ? 0 : found->second;
}

std::vector<GridCellPlace> GridList::CellsWithAttributes(uint32_t bits) const
{
    std::vector<GridCellPlace> cells;
    for (const auto& [place, attributes] : m_cellAttributes)
        if ((attributes & bits) == bits)
            cells.push_back({place.first, place.second});
    return cells;
}

void GridList::ClearCellAttributes()
{
    m_cellAttributes.clear();
    Redraw();
}

GridCellColours GridList::DrawnColours(int row, int column) const
{
    GridCellColours colours;
    if (m_model->m_colours)
        colours = m_model->m_colours(row, column);
    const GridColumnDef* def = ColumnAt(column);
    const bool selected = (def && (def->attributes & kGridSelected)) || (RowAttributes(row) & kGridSelected) ||
                          (CellAttributes(row, column) & kGridSelected);
    if (selected)
    {
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        colours.background = highlight.rgb() & 0xFFFFFFu;
        colours.text = QApplication::palette().color(QPalette::HighlightedText).rgb() & 0xFFFFFFu;
    }
    return colours;
}

void GridList::Redraw()
{
    m_view->viewport()->update();
    m_view->horizontalHeader()->viewport()->update();
}

void GridList::RedrawRow(int row)
{
    if (row >= 0 && row < RowCount())
        m_model->RowChanged(row);
}

void GridList::RedrawCell(int row, int column)
{
    if (row >= 0 && row < RowCount() && column >= 0 && column < ColumnCount())
        m_model->CellChanged(row, column);
}

void GridList::RedrawColumn(long id)
{
    const int index = ColumnIndex(id);
    if (index >= 0)
        m_model->ColumnChanged(index);
}

int GridList::RowsAsked() const
{
    return static_cast<int>(m_model->m_asked.size());
}

void GridList::ResetRowsAsked()
{
    m_model->m_asked.clear();
}

void GridList::EnterText(int row, int column, const std::string& text)
{
    if (row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount())
        return;
    GridColumnDef& def = m_columns[static_cast<size_t>(column)];
    GridEvent before;
    before.type = GridEventType::CellEdit;
    before.list = this;
    before.row = row;
    before.column = column;
    before.objectId = def.id;
    // The limit counts characters, not bytes.
    QString entered = QString::fromStdString(text);
    if (def.textLimit > 0 && entered.size() > def.textLimit)
        entered.truncate(def.textLimit);
    before.text = entered.toStdString();
    m_owner.Deliver(before);
    if (before.refused)
        return;
    GridEvent after = before;
    after.phase = GridPhase::After;
    m_owner.Deliver(after);
    RedrawCell(row, column);
}

} // namespace toolkit
