#pragma once

// The grid layer: one GridInterface per book window holds the grid lists of its pages and the
// controls above them (buttons, a tab container, tabs), every object under an id. A GridList is
// a table view whose cells are asked for on demand, only for the rows on screen, so a list of
// millions of rows costs no more than the rows it shows. Columns are made from definitions
// (property id, width, heading of one or two lines, text limit, fixed, icon, attribute bits).
//
// What the user does reaches the program as GridEvent records: a "before" event that the handler
// may refuse (the grid then does not act), and an "after" event once the grid has acted. The
// grid never changes data itself: an accepted cell edit is handed over in the event and the
// program redraws from its model.

#include <QObject>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QPixmap;

namespace toolkit
{

class GridInterface;
class GridList;
class GridModel;

// Attribute bits of rows and columns.
constexpr uint32_t kGridSelected = 0x1000;
constexpr uint32_t kGridRightJustified = 0x10000;

struct GridRect
{
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
};

// A font of the grid: family, point size and style bits (kFontBold, kFontItalic of fonts.h). A
// size of 0 stands for the list's own font.
struct GridFont
{
    std::string family;
    int size = 0;
    int style = 0;
};

struct GridColumnDef
{
    long id = 0;
    int width = 80; // pixels; 0 hides the column
    std::string heading;
    int textLimit = 0; // characters a cell entry may have; 0 no limit
    bool fixed = false;
    int icon = 0; // icon resource shown in the heading; 0 none
    uint32_t attributes = 0;
};

enum class GridEventType
{
    CellFocus,    // the focus cell is to move to (row, column)
    CellEdit,     // an edited text is to be entered into (row, column)
    CellClick,    // a cell was pressed
    HeadingClick, // a column heading was pressed (column; row -1)
    ColumnResize, // a column's width is to change to `width`
    ControlClick, // a button or tab of the interface was pressed (objectId)
    Scroll,       // the rows on screen changed
    // Drags, each one Before event that the handler answers; the grid itself moves nothing.
    ColumnMove,      // a heading was dropped at another place of its heading row (column to toColumn)
    RowMove,         // a row label (column 0) was dragged to toRow, after the last row, before
                     // the first or off the list (offList)
    TabDrag,         // a tab (objectId) was dropped: dropId is the tab under the drop or a drop code;
                     // x, y the drop point on the screen
    HeadingDragOut,  // a heading was dropped off its list inside the program's main window; x, y
                     // the drop point in the interface's coordinates
    ColumnDelete,    // a heading was dropped outside the program's main window
    Key,             // a key was pressed in the list or its cell editor (`character`: a key code)
    CellCharacter,   // a character is to go into the cell being edited (`character`, may be changed)
    CellDoubleClick, // a cell was double-clicked (before its editor opens)
    // A mouse button went down or up, or the mouse moved with a button held, anywhere in the
    // interface (mouse, button, x and y in the interface widget's coordinates, shift, control;
    // on a list's cells their row and column, on its headings the column, else -1).
    // A refused Before keeps the grid from acting on it.
    Mouse,
    ColumnSelect, // a column heading was clicked without a drag or a resize (column)
    RowSelect,    // a row label (a cell of the first column of a list with row labels) was
                  // clicked without a drag (row)
    // A drag over cells ended: the cells it covered carry kGridSelected (row: the list row under
    // the release point, -1 above the rows and RowCount() below them; column likewise).
    CellsSelect,
};

// Key codes of Key and CellCharacter events besides the characters themselves (1 to 254).
enum GridKeyCode : int
{
    kGridKeyBackspace = 8,
    kGridKeyTab = 9,
    kGridKeyEnter = 13,
    kGridKeyEscape = 27,
    kGridKeyDelete = 127,
    kGridKeyUp = 301,
    kGridKeyDown = 302,
    kGridKeyRight = 303,
    kGridKeyLeft = 304,
    kGridKeyPageUp = 305,
    kGridKeyPageDown = 306,
    kGridKeyLineStart = 307,
    kGridKeyLineEnd = 308,
    kGridKeyFirstRow = 309,
    kGridKeyLastRow = 310,
    kGridKeyWordLeft = 313,
    kGridKeyWordRight = 314,
    kGridKeyBackTab = 315,
    kGridKeyFunction = 330, // F1 is 331, F12 is 342
};

// Drop codes of a tab drag that name no tab.
constexpr long kTabDropAway = -3;             // away from the tab strip
constexpr long kTabDropDelete = -2;           // where the page is to be deleted
constexpr long kTabDropLeftEnd = -1;          // on the strip left of its first tab
constexpr long kTabDropRightEnd = 2147483647; // on the strip right of its last tab

// What a Mouse event reports, and its buttons.
enum class GridMouseAction
{
    Down, // a press, also the second press of a double click
    Up,
    Move,
};
constexpr int kGridLeftButton = 0;
constexpr int kGridRightButton = 1;
constexpr int kGridMiddleButton = 2;

enum class GridPhase
{
    Before,
    After,
};

struct GridEvent
{
    GridEventType type = GridEventType::CellFocus;
    GridPhase phase = GridPhase::Before;
    GridInterface* interface = nullptr;
    GridList* list = nullptr;
    long objectId = 0; // the control's id, or the column's property id
    int row = -1;
    int column = -1; // index of the column in the list
    int width = 0;
    std::string text;
    bool shift = false;
    bool control = false;
    // Set by the handler of a Before event: the grid leaves things as they are.
    bool refused = false;
    // Drags: where a column or row was dropped, and how (see the event types).
    int toColumn = -1;
    int toRow = -1;
    bool afterLast = false;
    bool beforeFirst = false;
    bool offList = false;
    long dropId = 0;
    int x = 0;
    int y = 0;
    // Set by the handler: the drag is dropped without anything further.
    bool discard = false;
    // ColumnResize: the width the handler gives the column instead (pixels); 0 keeps `width`.
    int answeredWidth = 0;
    int character = 0; // Key and CellCharacter events
    // Mouse events.
    GridMouseAction mouse = GridMouseAction::Down;
    int button = kGridLeftButton;
};

using GridEventHandler = std::function<void(GridEvent& event)>;

// The text of a cell, asked for while the cell is drawn.
using GridCellSource = std::function<std::string(int row, int column)>;

// The colours of a cell (0xRRGGBB, 0 the grid's default), asked for while the cell is drawn.
struct GridCellColours
{
    uint32_t text = 0;
    uint32_t background = 0;
};
using GridColourSource = std::function<GridCellColours(int row, int column)>;

struct GridCellPlace
{
    int row = 0;
    int column = 0;
};

enum class GridControlKind
{
    Button,
    Container,
    Tab, // a checkable button inside a container
};

class GridInterface : public QObject
{
public:
    // The interface's widget becomes a child of the parent (normally a window's content).
    GridInterface(long id, QWidget* parent, GridEventHandler handler);
    ~GridInterface() override;
    GridInterface(const GridInterface&) = delete;
    GridInterface& operator=(const GridInterface&) = delete;

    long Id() const { return m_id; }
    QWidget* Widget() const { return m_widget.data(); }
    void SetData(void* data) { m_data = data; }
    void* Data() const { return m_data; }
    void SetHandler(GridEventHandler handler) { m_handler = std::move(handler); }
    void SetBackground(uint32_t rgb);

    // The width of an average character of the interface's font, in pixels.
    int CharWidth() const;
    int ClientWidth() const;
    int ClientHeight() const;

    // A new grid list under the id; null when the id is taken.
    GridList* CreateList(long id, const GridRect& rect);
    GridList* FindList(long id) const;
    const std::vector<GridList*>& Lists() const { return m_listOrder; }

    // Controls; false (nothing made) when the id is taken or, for a tab, the container is missing.
    // A tab's rect is inside its container.
    bool CreateControl(GridControlKind kind, long id, const GridRect& rect, const std::string& text,
                       long containerId = 0);
    bool HasObject(long id) const;
    // Deletes a control (a container with its tabs) or a list; false for an unknown id.
    bool DeleteObject(long id);
    bool SetControlText(long id, const std::string& text);
    std::string ControlText(long id) const;
    bool SetControlChecked(long id, bool checked);
    bool IsControlChecked(long id) const;
    // Two pictures per button: normal and pressed.
    bool SetControlPictures(long id, const QPixmap& normal, const QPixmap& pressed);
    GridRect ObjectRect(long id) const;
    bool MoveObject(long id, const GridRect& rect);
    std::vector<long> ControlIds() const;
    // The first object of the interface (the one made first that still exists); 0 when none.
    long FirstObjectId() const;
    // Presses a control as the user would (tests and keyboard shortcuts).
    void ClickControl(long id);

    // Events of the interface's lists and controls go through here.
    void Deliver(GridEvent& event);

    // Repaints every list.
    void Redraw();

private:
    struct Control
    {
        GridControlKind kind;
        QWidget* widget;
        long containerId;
    };
    void ForgetList(GridList* list);

    long m_id;
    QPointer<QWidget> m_widget;
    GridEventHandler m_handler;
    void* m_data = nullptr;
    std::map<long, std::unique_ptr<GridList>> m_lists;
    std::vector<GridList*> m_listOrder;
    std::map<long, Control> m_controls;
    std::vector<long> m_creation; // every object's id in the order it was made
};

class GridList
{
public:
    GridList(GridInterface& owner, long id, const GridRect& rect);
    ~GridList();
    GridList(const GridList&) = delete;
    GridList& operator=(const GridList&) = delete;

    long Id() const { return m_id; }
    GridInterface& Interface() const { return m_owner; }
    QTableView* View() const { return m_view.data(); }
    void SetData(void* data) { m_data = data; }
    void* Data() const { return m_data; }

    GridRect Rect() const;
    void SetRect(const GridRect& rect);
    void Show(bool shown);
    bool IsShown() const;
    void TakeFocus();
    void ReleaseFocus();

    void SetCellSource(GridCellSource source);
    void SetColourSource(GridColourSource source);
    void SetRowCount(int rows);
    int RowCount() const;

    // Columns, by index in the list or by property id.
    int ColumnCount() const;
    bool InsertColumn(int index, const GridColumnDef& column);
    bool RemoveColumn(long id);
    void RemoveAllColumns();
    int ColumnIndex(long id) const; // -1 when absent
    const GridColumnDef* Column(long id) const;
    const GridColumnDef* ColumnAt(int index) const;
    bool SetColumnWidth(long id, int pixels);
    bool SetColumnHeading(long id, const std::string& heading);
    bool SetColumnTextLimit(long id, int characters);
    bool SetColumnIcon(long id, int icon);
    bool SetColumnAttributes(long id, uint32_t attributes);
    // The font of a column's cells (size 0: the list's font), kept beside its definition.
    bool SetColumnFont(long id, const GridFont& font);
    GridFont ColumnFont(long id) const;
    // The column's left edge in the list's coordinates (scrolled); false when absent or hidden.
    bool ColumnLeft(long id, int* left) const;
    void SetFixedColumns(int count);
    int FixedColumns() const { return m_fixedColumns; }
    void ScrollColumns(int count);

    void SetHeadingHeight(int pixels);
    int HeadingHeight() const;
    void SetRowHeight(int pixels);
    int RowHeight() const;

    // Rows on screen: the first and how many (partly shown rows at the bottom count).
    int FirstShownRow() const;
    int ShownRowCount() const;
    // How many rows fit on screen at once.
    int RowsHeld() const;
    void ScrollToRow(int row);
    void ScrollToTop();
    void ScrollToEnd();
    void ScrollRows(int count);

    // The focus cell; -1, -1 when there is none.
    void SetFocusCell(int row, int column);
    int FocusRow() const;
    int FocusColumn() const;

    // Row attribute bits (kGridSelected).
    void SetRowAttributes(int row, uint32_t attributes);
    uint32_t RowAttributes(int row) const;
    void ClearRowAttributes();

    // Cell attribute bits (kGridSelected), by row and column index. A selected cell, or a cell of
    // a selected row or column, is drawn in the selection colour over its own colours.
    void SetCellAttributes(int row, int column, uint32_t attributes);
    uint32_t CellAttributes(int row, int column) const;
    // The cells whose attributes hold every bit of `bits`, by row and then column.
    std::vector<GridCellPlace> CellsWithAttributes(uint32_t bits) const;
    void ClearCellAttributes();
    // The colour a cell is drawn in now (its selection shown): background and text.
    GridCellColours DrawnColours(int row, int column) const;

    // The multiple-selection flags of columns and rows.
    void SetMultipleColumns(bool on) { m_multipleColumns = on; }
    bool MultipleColumns() const { return m_multipleColumns; }
    void SetMultipleRows(bool on) { m_multipleRows = on; }
    bool MultipleRows() const { return m_multipleRows; }

    void Redraw();
    void RedrawRow(int row);
    void RedrawCell(int row, int column);
    void RedrawColumn(long id);

    // The rows whose cells were asked for since the last reset (what the list really fetched).
    int RowsAsked() const;
    void ResetRowsAsked();

    // Starts an edit of the focus cell (tests) and hands the text over as the user's entry.
    void EnterText(int row, int column, const std::string& text);

    // A column resized by the user to `width` pixels, once the mouse lets go of the border (a
    // click on the border without a change is an event too): a Before event whose refusal puts
    // the old width back; an answered width replaces the user's.
    void DeliverColumnResize(int index, int width);
    // Whether a drag of a heading or row label is in progress (its resizes wait for the end).
    void HoldResizes(bool held) { m_resizesHeld = held; }
    bool ResizesHeld() const { return m_resizesHeld; }
    // While the list is scrolled sideways its fixed columns (the leading columns whose
    // definitions are fixed) are shown by a second view at its left, of the same model and
    // selection and scrolled down with it; null until first needed, hidden while unscrolled.
    QTableView* FrozenView() const { return m_frozenShown ? m_frozen.data() : nullptr; }
    // The in-cell editor: whether one is open, its text and text selection (character
    // offsets; start == end is the caret), and opening, committing (the text goes out as a
    // CellEdit; false when that was refused, the editor then stays open with its text selected)
    // and cancelling it (the cell shows its stored text again).
    bool IsEditing() const;
    std::string EditText() const;
    int EditTextLength() const; // in characters
    bool EditSelection(int* start, int* end) const;
    void SetEditCaret(int position);
    void SetEditText(const std::string& text);
    void SelectAllEditText();
    bool OpenEdit(int row, int column);
    bool CommitEdit();
    void CancelEdit();
    // The item delegate reports each editor it makes.
    void SetEditor(QWidget* editor);

    // Scrolls sideways fully left or right, or by the columns that fit on screen.
    void ScrollColumnsToStart();
    void ScrollColumnsToEnd();
    void ScrollColumnPage(int direction);
    // Scrolls a page of rows up (-1) or down (1).
    void ScrollRowPage(int direction);

    // The first column holds row labels: a click on one of its cells selects the row
    // (RowSelect) and does not move the focus; a drag over cells leaves it out.
    void SetRowLabelColumn(bool on) { m_rowLabels = on; }
    bool HasRowLabelColumn() const { return m_rowLabels; }
    // Whether a left press on a cell is being followed as a drag selection, from the press
    // until its release.
    bool DragSelecting() const;
    // Forgets the press being followed: its release selects nothing (the cells a drag marked
    // keep their bits).
    void CancelMouseTracking();

private:
    friend class GridModel;
    friend class GridKeyFilter;
    friend class GridMouseFilter;
    // The mouse as the list follows it: a left press (false: the press moves no focus, as on a
    // row label), and a release or a move with a button held once the view has had it; a
    // release ends the press with its selection event.
    // `pressed`: the view pressed, when not the list's own (its fixed columns).
    bool TrackPress(bool headings, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& at,
                    QTableView* pressed = nullptr);
    void TrackMouse(bool headings, bool release, Qt::MouseButton button, Qt::MouseButtons held,
                    Qt::KeyboardModifiers modifiers, const QPoint& at);
    void DragCellsTo(const QPoint& at);
    void ApplyColumnWidth(int index);
    int FrozenCount() const;
    QTableView* MakeFrozenView();
    void LayOutFrozen();

    GridInterface& m_owner;
    long m_id;
    void* m_data = nullptr;
    QPointer<QTableView> m_view;
    GridModel* m_model;
    std::vector<GridColumnDef> m_columns;
    std::map<int, uint32_t> m_rowAttributes;
    std::map<std::pair<int, int>, uint32_t> m_cellAttributes;
    std::map<long, GridFont> m_columnFonts; // by property id
    int m_fixedColumns = 0;
    bool m_multipleColumns = false;
    bool m_multipleRows = false;
    bool m_applyingWidth = false;
    bool m_resizesHeld = false;
    // The drag filters of the view, which must not outlive the list.
    std::vector<QPointer<QObject>> m_dragFilters;
    QPointer<QTableView> m_frozen;
    bool m_frozenShown = false;
    bool m_layingOutFrozen = false;
    QPointer<QWidget> m_editor;
    bool m_editRefused = false;
    bool m_committing = false;
    bool m_keyInView = false; // a key press the list delivered runs on in the view (and its editor)

    // The press the list follows with the mouse (GridMouseFilter).
    struct MouseTrack
    {
        enum Kind
        {
            None,
            Cell,
            RowLabel,
            Heading,
        } kind = None;
        int row = -1;
        int column = -1;
        int startX = 0;
        int startY = 0;
        bool dragged = false;
        bool border = false;  // a heading press on a section border: a resize
        bool resized = false; // a heading's width changed during the press
        bool keep = false;    // shift or control at the press: the drag keeps the cells marked before
        std::map<std::pair<int, int>, uint32_t> before; // cell attributes when the drag began
        QPointer<QTableView> view; // the view pressed: the list's own or its fixed columns
    };
    MouseTrack m_track;
    bool m_rowLabels = false;
};

// The picture shown in a heading whose column has the icon resource `icon` (every list shares
// them); a column whose icon has no picture shows none. A null picture removes it.
void SetGridIconPicture(int icon, const QPixmap& picture);

// The grid's own faults, reported to the program's error handler with a code; the grid refuses
// the request and carries on (none of its faults is fatal, so the handler is told fatal false).
constexpr long kGridErrorIdTaken = 1;     // an object was to be made under an id already in use
constexpr long kGridErrorNoContainer = 2; // a tab was to be made without its container
using GridErrorHandler = std::function<int(long code, bool fatal)>;
// Installs the handler (null: faults are only refused).
void SetGridErrorHandler(GridErrorHandler handler);

// The font every new list starts with until the program sets its own (size 0: the
// application's font). The program hands its cell font over at start-up.
void SetGridDefaultFont(const GridFont& font);
GridFont GridDefaultFont();
// The Scroll Lock state of the grids: Qt reports none, so the grid layer keeps it, toggled by
// each press of the Scroll Lock key in a grid list.
bool GridScrollLock();
void SetGridScrollLock(bool on);

} // namespace toolkit
