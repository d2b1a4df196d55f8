#pragma once

// The text control of the Output and Input windows: a scrolling plain text that the program
// appends to, read-only or editable, wrapped or scrolling sideways, with an optional line
// colourer applied by a highlighter. Positions and lengths are in the control's characters
// (UTF-16 units); lines and columns count from 0. Texts in and out are UTF-8.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFont;
class QPlainTextEdit;
class QWidget;

namespace toolkit
{

// A coloured run of one line, in bytes of the line's UTF-8 text.
struct ColourRun
{
    std::size_t start = 0;
    std::size_t length = 0;
    std::uint32_t rgb = 0; // 0xRRGGBB
};

// Colours one line (without its line break) from the state the line before left (-1 before the
// first line) and returns the state after it. `lastLine` says that no line follows.
using LineColourer = std::function<std::vector<ColourRun>(const std::string& line, int previousState,
                                                          bool lastLine, int& nextState)>;

// What the control tells its owner. Each may be empty.
struct TextControlHooks
{
    // A key press before the control sees it; true swallows it.
    std::function<bool(int key, int modifiers, const std::string& text)> keyPress;
    // A right click, at the click position in the control's coordinates.
    std::function<void(int x, int y)> contextMenu;
    std::function<void()> selectionChanged;
    std::function<void()> focusGained;
};

// The find request: direction, case, whole words and wrapping.
struct FindRequest
{
    std::string text;
    bool matchCase = false;
    bool wholeWord = false;
    bool down = true;
    bool wrapAround = false;
};

class TextControl
{
public:
    explicit TextControl(QWidget* parent = nullptr);
    ~TextControl();

    TextControl(const TextControl&) = delete;
    TextControl& operator=(const TextControl&) = delete;

    QWidget* Widget() const;
    QPlainTextEdit* Edit() const { return m_edit; }

    // Read-only: the user cannot change the text; the program still can.
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;
    // Wrapped lines (no sideways scrolling) or long lines scrolling sideways.
    void SetWrapping(bool wrap);
    bool IsWrapping() const;
    void SetUndoEnabled(bool enabled);
    void SetFont(const QFont& font);
    void SetColours(std::uint32_t textRgb, std::uint32_t backgroundRgb);
    // Tab stops every `spaces` widths of a blank of the control's font.
    void SetTabStops(int spaces);
    // Room left of the text, in pixels.
    void SetLeftMargin(int pixels);
    void SetHooks(TextControlHooks hooks);

    // Colouring through the colourer, line by line; an empty colourer switches it off. Only lines
    // that change are coloured again, and the lines after them while their start state changes.
    void SetColourer(LineColourer colourer);
    bool IsColouring() const;
    // Colours every line again (after the rules changed).
    void Recolour();

    std::string Text() const;
    void SetText(const std::string& text);
    // Stream-in at the end: the text goes after the last line, with a line feed put first when
    // that line is not empty; the selection is left at the end of the new text. False for an
    // empty text.
    bool StreamAppend(const std::string& text);
    // Inserts the text at the end (atEnd) or in place of the selection, as it is.
    void InsertText(const std::string& text, bool atEnd);
    // Appends at the end and scrolls there.
    void AppendText(const std::string& text);
    void Clear();

    int TextLength() const;
    int LineCount() const;
    std::string LineText(int line) const;
    // The caret's line and its offset in the line.
    void CaretLineColumn(int& line, int& column) const;
    bool CaretOnLastLine() const;
    void Selection(int& start, int& end) const;
    // Selects from start to end (the caret at end); positions are clamped to the text.
    void SetSelection(int start, int end);
    std::string SelectedText() const;
    void MoveCaretToEnd();
    void ScrollToCaret();
    int FirstVisibleLine() const;
    void ScrollToLine(int line);
    // The position of the character at a point of the control.
    int PositionAt(int x, int y) const;

    // Searches from the end of the selection downwards or its start upwards, once more from the
    // other end of the text when wrapping; a hit is selected and scrolled into view. Without one
    // the selection stays as it was and the result is false.
    bool Find(const FindRequest& request);

    // Removes the selection, or the character after the caret, also when the control is read-only.
    void DeleteForward();
    // Copies the selection to the clipboard.
    void Copy();
    // Off: the control stops painting until it is turned on again.
    void SetRedraw(bool on);

private:
    class EditWidget;
    class Highlighter;
    QPlainTextEdit* m_edit;
    Highlighter* m_highlighter;
};

} // namespace toolkit
