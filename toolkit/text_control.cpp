/*
 * Wraps a Qt plain text editor so that the program deals in UTF-8 strings and plain integers. The
 * edit widget passes user events to the owner's hooks, while the highlighter runs the line
 * colourer over the document's blocks. Program edits go through text cursors on the document, not
 * through simulated input, so they work on read-only text as well. A cursor taken from the widget
 * or document is a separate copy: moving it shows nothing until it is handed back with
 * setTextCursor. Methods that skip that last step leave the selection to the user.
 */
#include "toolkit/text_control.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace toolkit
{

// The widget: hands keys, right clicks, focus and selection changes to the owner's hooks, and
// takes pasted or dropped text only as plain text and only while it has the focus.
class TextControl::EditWidget : public QPlainTextEdit
{
public:
    explicit EditWidget(QWidget* parent) : QPlainTextEdit(parent)
    {
        // A plain caret move does not raise selectionChanged, so both signals feed the one hook; a
        // move that also alters the selection can call it twice.
        connect(this, &QPlainTextEdit::selectionChanged, this,
                [this]
                {
                    if (hooks.selectionChanged)
                        hooks.selectionChanged();
                });
        connect(this, &QPlainTextEdit::cursorPositionChanged, this,
                [this]
                {
                    if (hooks.selectionChanged)
                        hooks.selectionChanged();
                });
    }

    TextControlHooks hooks;

    // setViewportMargins is protected in Qt, so the control reaches it through this method.
    void SetLeftMargin(int pixels) { setViewportMargins(pixels, 0, 0, 0); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (hooks.keyPress &&
            hooks.keyPress(event->key(), static_cast<int>(event->modifiers()), event->text().toStdString()))
        {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (hooks.contextMenu)
            hooks.contextMenu(event->pos().x(), event->pos().y());
        // Accepted even without a hook, which keeps Qt's own menu from opening and the event from
        // going on to the parent.
        event->accept();
    }

    void focusInEvent(QFocusEvent* event) override
    {
        // The base class goes first, so the widget has finished its own focus handling when the
        // hook runs.
        QPlainTextEdit::focusInEvent(event);
        if (hooks.focusGained)
            hooks.focusGained();
    }

    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return hasFocus() && source->hasText();
    }

    void insertFromMimeData(const QMimeData* source) override
    {
        // Inserting source->text() drops rich formatting. The focus test is repeated here because
        // this call makes the change, whereas canInsertFromMimeData only answers whether it may
        // happen.
        if (hasFocus() && source->hasText())
            textCursor().insertText(source->text());
    }
};

// Colours each block (line) with the colourer, carrying the colourer's state from block to block;
// Qt colours only the blocks that changed and goes on while a block's end state changes.
class TextControl::Highlighter : public QSyntaxHighlighter
{
public:
    explicit Highlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

    LineColourer colourer;

protected:
    void highlightBlock(const QString& text) override
    {
        // Qt clears a block's formats before this call, so returning without setFormat removes old
        // colours.
        if (!colourer)
            return;
        const QByteArray utf8 = text.toUtf8();
        // A colourer that leaves this untouched ends the line in -1, the same state the first line
        // starts from.
        int next = -1;
        const std::vector<ColourRun> runs =
            colourer(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                     previousBlockState(), !currentBlock().next().isValid(), next);
        // Stored before the early return: a line without runs can still change the state the next
        // line starts from.
        setCurrentBlockState(next);
        if (runs.empty())
            return;
        // Byte offsets of the UTF-8 text to positions in the block.
        std::vector<int> position(static_cast<std::size_t>(utf8.size()) + 1, 0);
        // Example: "aé😀b" takes 1, 2, 4 and 1 bytes, with characters starting at bytes 0, 1, 3 and
        // 7. Their positions become 0, 1, 2 and 4, and the end, byte 8, becomes 5. A run of 4
        // bytes from byte 3 therefore colours 2 units from position 2.
        int units = 0;
        for (qsizetype i = 0; i < utf8.size(); ++i)
        {
            position[static_cast<std::size_t>(i)] = units;
            const auto byte = static_cast<unsigned char>(utf8[i]);
            // Only lead bytes advance the count; one from 0xF0 up starts a four-byte character,
            // which is a surrogate pair in UTF-16.
            if ((byte & 0xC0) != 0x80)
                units += byte >= 0xF0 ? 2 : 1;
        }
        position[static_cast<std::size_t>(utf8.size())] = units;
        // A continuation byte belongs to the character that started before it.
        for (qsizetype i = 1; i < utf8.size(); ++i)
            if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
                position[static_cast<std::size_t>(i)] = position[static_cast<std::size_t>(i - 1)];
        for (const ColourRun& run : runs)
        {
            // Runs reaching past the line are cut at its end, and those left empty are skipped.
            const std::size_t begin = std::min(run.start, static_cast<std::size_t>(utf8.size()));
            const std::size_t end = std::min(run.start + run.length, static_cast<std::size_t>(utf8.size()));
            if (end <= begin)
                continue;
            const int from = position[begin];
            const int to = end == static_cast<std::size_t>(utf8.size()) ? units : position[end];
            setFormat(from, to - from, QColor::fromRgb(run.rgb & 0xFFFFFF));
        }
    }
};

// The highlighter needs the widget's document, so the widget is built first; the document then
// owns the highlighter.
TextControl::TextControl(QWidget* parent)
    : m_edit(new EditWidget(parent)), m_highlighter(new Highlighter(m_edit->document()))
{
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
}

TextControl::~TextControl()
{
    // Without a parent the control owns the widget and deletes it; otherwise Qt's parent does.
    if (m_edit->parent() == nullptr)
    {
        delete m_edit;
        return;
    }
    // The widget outlives the control until its parent goes: it must not call back any more.
    static_cast<EditWidget*>(m_edit)->hooks = TextControlHooks();
    m_highlighter->colourer = LineColourer();
}

QWidget* TextControl::Widget() const
{
    return m_edit;
}

void TextControl::SetReadOnly(bool readOnly)
{
    // setReadOnly replaces the interaction flags with its own choice, so the explicit flags have
    // to follow it.
    m_edit->setReadOnly(readOnly);
    // A read-only control still shows its caret and lets the user select and copy.
    m_edit->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                             : Qt::TextEditorInteraction);
}

bool TextControl::IsReadOnly() const
{
    return m_edit->isReadOnly();
}

void TextControl::SetWrapping(bool wrap)
{
    m_edit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_edit->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

bool TextControl::IsWrapping() const
{
    return m_edit->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TextControl::SetUndoEnabled(bool enabled)
{
    m_edit->setUndoRedoEnabled(enabled);
}

void TextControl::SetFont(const QFont& font)
{
    m_edit->setFont(font);
    m_edit->document()->setDefaultFont(font);
}

void TextControl::SetColours(std::uint32_t textRgb, std::uint32_t backgroundRgb)
{
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, QColor::fromRgb(textRgb & 0xFFFFFF));
    palette.setColor(QPalette::Base, QColor::fromRgb(backgroundRgb & 0xFFFFFF));
    m_edit->setPalette(palette);
}

void TextControl::SetTabStops(int spaces)
{
    // Measured in the present font, so a later SetFont needs another call. With a blank 7 pixels
    // wide, 4 spaces give stops 28 pixels apart.
    const QFontMetricsF metrics(m_edit->font());
    m_edit->setTabStopDistance(metrics.horizontalAdvance(QLatin1Char(' ')) * spaces);
}

void TextControl::SetLeftMargin(int pixels)
{
    static_cast<EditWidget*>(m_edit)->SetLeftMargin(pixels);
}

void TextControl::SetHooks(TextControlHooks hooks)
{
    static_cast<EditWidget*>(m_edit)->hooks = std::move(hooks);
}

void TextControl::SetColourer(LineColourer colourer)
{
    // Removing a colourer also needs a pass, to wipe the colours it left; going from none to none
    // needs nothing.
    const bool had = static_cast<bool>(m_highlighter->colourer);
    m_highlighter->colourer = std::move(colourer);
    if (had || m_highlighter->colourer)
        m_highlighter->rehighlight();
}

bool TextControl::IsColouring() const
{
    return static_cast<bool>(m_highlighter->colourer);
}

void TextControl::Recolour()
{
    if (m_highlighter->colourer)
        m_highlighter->rehighlight();
}

std::string TextControl::Text() const
{
    return m_edit->toPlainText().toStdString();
}

void TextControl::SetText(const std::string& text)
{
    m_edit->setPlainText(QString::fromStdString(text));
}

bool TextControl::StreamAppend(const std::string& text)
{
    if (text.empty())
        return false;
    QTextCursor cursor(m_edit->document());
    cursor.movePosition(QTextCursor::End);
    QString insert = QString::fromStdString(text);
    // After "abc", streaming "def" gives "abc\ndef"; after "abc\n" the cursor is at column 0 and
    // no break is added.
    if (cursor.positionInBlock() > 0)
        insert.prepend(QLatin1Char('\n'));
    cursor.insertText(insert);
    m_edit->setTextCursor(cursor);
    return true;
}

void TextControl::InsertText(const std::string& text, bool atEnd)
{
    QTextCursor cursor = m_edit->textCursor();
    // Moving without KeepAnchor drops the selection in this copy, so the insertion at the end
    // replaces nothing.
    if (atEnd)
        cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromStdString(text));
    m_edit->setTextCursor(cursor);
}

void TextControl::AppendText(const std::string& text)
{
    QTextCursor cursor(m_edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromStdString(text));
    // Scrolls by the bar instead of setting the caret, so the user's selection is not replaced.
    m_edit->verticalScrollBar()->setValue(m_edit->verticalScrollBar()->maximum());
}

void TextControl::Clear()
{
    m_edit->clear();
}

int TextControl::TextLength() const
{
    // Qt counts the closing paragraph separator as a character, so an empty document reports 1 and
    // gives 0 here.
    return std::max(0, m_edit->document()->characterCount() - 1);
}

int TextControl::LineCount() const
{
    return m_edit->document()->blockCount();
}

std::string TextControl::LineText(int line) const
{
    const QTextBlock block = m_edit->document()->findBlockByNumber(line);
    return block.isValid() ? block.text().toStdString() : std::string();
}

void TextControl::CaretLineColumn(int& line, int& column) const
{
    QTextCursor cursor = m_edit->textCursor();
    // With a selection, its start is reported, whichever end the caret is at; the move affects
    // only the copy.
    cursor.setPosition(cursor.selectionStart());
    line = cursor.blockNumber();
    column = cursor.positionInBlock();
}

bool TextControl::CaretOnLastLine() const
{
    return m_edit->textCursor().blockNumber() == m_edit->document()->blockCount() - 1;
}

void TextControl::Selection(int& start, int& end) const
{
    const QTextCursor cursor = m_edit->textCursor();
    start = cursor.selectionStart();
    end = cursor.selectionEnd();
}

void TextControl::SetSelection(int start, int end)
{
    const int length = TextLength();
    QTextCursor cursor(m_edit->document());
    // The first call sets the anchor, the second the caret, so 5 and 2 select backwards with the
    // caret at 2. An end of -1 becomes 0, not the end of the text.
    cursor.setPosition(std::clamp(start, 0, length));
    cursor.setPosition(std::clamp(end, 0, length), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
}

std::string TextControl::SelectedText() const
{
    // The selection names a line break U+2029; the program's texts use '\n'.
    QString text = m_edit->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text.toStdString();
}

void TextControl::MoveCaretToEnd()
{
    QTextCursor cursor = m_edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
}

void TextControl::ScrollToCaret()
{
    m_edit->ensureCursorVisible();
}

int TextControl::FirstVisibleLine() const
{
    return m_edit->cursorForPosition(QPoint(0, 0)).blockNumber();
}

void TextControl::ScrollToLine(int line)
{
    // A plain text control scrolls by lines: the bar's value is the first visible block.
    m_edit->verticalScrollBar()->setValue(std::max(0, line));
}

int TextControl::PositionAt(int x, int y) const
{
    return m_edit->cursorForPosition(QPoint(x, y)).position();
}

bool TextControl::Find(const FindRequest& request)
{
    if (request.text.empty())
        return false;
    QTextDocument::FindFlags flags;
    if (request.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (request.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (!request.down)
        flags |= QTextDocument::FindBackward;
    const QString text = QString::fromStdString(request.text);
    QTextDocument* document = m_edit->document();
    const QTextCursor old = m_edit->textCursor();
    QTextCursor from(document);
    // Starting beyond the current selection keeps a repeated search from finding the same hit
    // first. In "ab ab" with 0 to 2 selected, searching down for "ab" starts at 2 and selects 3 to
    // 5.
    from.setPosition(request.down ? old.selectionEnd() : old.selectionStart());
    QTextCursor hit = document->find(text, from, flags);
    if (hit.isNull() && request.wrapAround)
    {
        // Continuing that example, the next search starts at 5 and finds nothing, then wraps and
        // accepts 0 to 2, since 2 is not past 5. A sole match that is already selected is found
        // again this way.
        QTextCursor again(document);
        again.movePosition(request.down ? QTextCursor::Start : QTextCursor::End);
        hit = document->find(text, again, flags);
        // The second search covers only the part before the old position.
        if (!hit.isNull() &&
            (request.down ? hit.selectionEnd() > from.position() : hit.selectionStart() < from.position()))
            hit = QTextCursor();
    }
    if (hit.isNull())
        return false;
    m_edit->setTextCursor(hit);
    m_edit->ensureCursorVisible();
    return true;
}

void TextControl::DeleteForward()
{
    // Works on the document through a cursor, bypassing the widget's read-only check; at the end
    // of the text deleteChar removes nothing.
    QTextCursor cursor = m_edit->textCursor();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    else
        cursor.deleteChar();
    m_edit->setTextCursor(cursor);
}

void TextControl::Copy()
{
    m_edit->copy();
}

void TextControl::SetRedraw(bool on)
{
    // Calls are not counted: one "on" ends several "off" calls.
    m_edit->setUpdatesEnabled(on);
    if (on)
        m_edit->viewport()->update();
}

} // namespace toolkit
