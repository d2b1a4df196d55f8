/*
 * Opens the engine's text windows, fills them with output and echoed scripts, and closes them. A
 * page is found again through the window list of the application state and carries its TextWindow
 * record as its data, so functions here look a window up by kind and must cope with a null answer.
 * CreateTextWindow attaches the record; the Destroy event in TextWindowEventHandler deletes it.
 * Server output runs from AppendServerOutput through InsertFileIntoOutput into the control.
 * Scripts run through EchoToInputWindow into the audit trail store, from which OpenTextWindowTab
 * refills a tab opened later.
 */
#include "app/text_windows.h"

#include "app/app_state.h"
#include "app/command_error_notice.h"
#include "app/main_frame_hook.h"
#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/shell_parts.h"
#include "app/status_bar.h"
#include "app/text_window_keys.h"
#include "core/format_string.h"
#include "core/rtf_text.h"
#include "core/text_conversion.h"
#include "engine/audit_trail.h"
#include "engine/keyword_lists.h"
#include "engine/syntax_colouring.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "toolkit/cursor.h"
#include "toolkit/dialog.h"
#include "toolkit/document_window.h"
#include "toolkit/fonts.h"
#include "toolkit/modal_host.h"
#include "toolkit/task_window.h"
#include "toolkit/text_control.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace
{

// While this is empty, OpenTextWindowTab falls back to DocumentWindowHost.
TextTabHost g_host;

toolkit::Window* DocumentWindowHost(const std::string& title, QWidget* page, toolkit::EventHandler handler)
{
    toolkit::TaskWindow* frame = GetMainWindow();
    if (frame == nullptr)
        return nullptr;
    return new toolkit::DocumentWindow(*frame, title, page, std::move(handler));
}

const char* TabTitle(std::int32_t kind)
{
    return kind == kOutputWindow ? "Output" : kind == kInputWindow ? "Audit Trail" : "Input Window";
}

// Differs from TabTitle for kInputWindow alone: its tab reads "Audit Trail" while its file name is
// "Input".
const char* FileNameOf(std::int32_t kind)
{
    return kind == kOutputWindow ? "Output" : kind == kInputWindow ? "Input" : "Input Window";
}

// Toolkit colours carry extra bits above the 24 colour bits. The record's defaults show it:
// 0xBFFFFFF becomes 0xFFFFFF and 0x7000000 becomes 0.
std::uint32_t Rgb(std::uint32_t toolkitColour)
{
    return toolkitColour & 0xFFFFFF;
}

// An unset face or a size of zero or less falls back to Courier New at 10. The typewriter hint and
// fixed pitch steer Qt to another monospaced font when the face is not installed, so columns still
// line up.
QFont FontOf(const FontSetting& setting)
{
    QFont font = toolkit::MakeFont(setting.face.empty() ? "Courier New" : setting.face,
                                   setting.size > 0 ? setting.size : 10, setting.style);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// The colour of a span, from the application state's seven colours: keywords of categories
// -3, -2, -1, 0 and 1 at 0, 1, 4, 5 and 6, strings at 2, comments at 3.
std::uint32_t SpanColour(const SyntaxSpan& span, const AppState& state)
{
    switch (span.colour)
    {
    case ESyntaxColour::eString:
        return Rgb(state.colours[2]);
    case ESyntaxColour::eComment:
        return Rgb(state.colours[3]);
    case ESyntaxColour::eKeyword:
        break;
    }
    switch (span.category)
    {
    case -2:
        return Rgb(state.colours[1]);
    case -1:
        return Rgb(state.colours[4]);
    case 0:
        return Rgb(state.colours[5]);
    case 1:
        return Rgb(state.colours[6]);
    // Category -3 lands here, and so does a category outside the known range.
    default:
        return Rgb(state.colours[0]);
    }
}

// Colours one line for the control. What carries over from line to line, such as an open comment,
// travels as a packed integer: previousState is unpacked, ColourLine advances it, and the result
// goes out through nextState.
std::vector<toolkit::ColourRun> ColourEngineLine(const std::string& line, int previousState, bool lastLine,
                                                 int& nextState)
{
    MarkState state = MarkState::Unpack(previousState);
    const std::vector<SyntaxSpan> spans = ColourLine(line, state, lastLine, GetKeywordLists());
    // Set before the early return below, so the caller receives a valid state even when no colours
    // can be looked up.
    nextState = state.Pack();
    std::vector<toolkit::ColourRun> runs;
    const AppState* appState = GetAppState();
    if (appState == nullptr)
        return runs;
    runs.reserve(spans.size());
    for (const SyntaxSpan& span : spans)
        runs.push_back(toolkit::ColourRun{span.start, span.length, SpanColour(span, *appState)});
    return runs;
}

// Brings the control in line with record.colouring; call it after each change of that flag. An
// empty LineColourer takes the colouring away.
void ApplyColouring(TextWindow& record)
{
    record.edit->SetColourer(record.colouring ? toolkit::LineColourer(ColourEngineLine)
                                              : toolkit::LineColourer());
}

void ApplyMode(TextWindow& record, bool rtf)
{
    record.rtfMode = rtf;
    // RTF output arrives formatted for the page: wrapped, read-only. Plain text keeps its lines and
    // can be edited.
    record.edit->SetWrapping(rtf);
    SetTextWindowReadOnly(record, rtf);
    record.edit->SetUndoEnabled(true);
}

// An empty file is a success with empty text, so callers must test ok and not the length of the
// result.
std::string ReadWholeFile(const std::string& path, bool& ok)
{
    std::ifstream file(path, std::ios::binary);
    ok = static_cast<bool>(file);
    if (!ok)
        return std::string();
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ok = !file.bad();
    return text;
}

// The engine's text as the control takes it: UTF-8 (other bytes read as Windows-1252), LF lines.
std::string TextOfFile(const std::string& bytes, bool rtf)
{
    // The content can overrule the caller: bytes that look like RTF are converted even when rtf is
    // false, so plain mode does not show raw RTF markup.
    std::string text = rtf || LooksLikeRtf(bytes) ? RtfToText(bytes) : AnsiToUtf8(bytes);
    std::string lines;
    lines.reserve(text.size());
    // Drops a CR only when an LF follows it directly: "a\r\nb\rc" becomes "a\nb\rc", keeping the
    // lone CR.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    return lines;
}

void ShowOutputTab()
{
    Parts().ShowDocumentTab("Output");
    if (toolkit::Window* page = OpenTextWindowTab(kOutputWindow))
        if (TextWindow* record = GetTextWindow(page))
            record->edit->Widget()->setFocus();
}

// Runs the command error notice. Button 1 closes it; button 3170 closes it and takes the user to
// the fault in the Output window. The notice is destroyed in each of these branches and must not
// be used afterwards.
long NoticeEventHandler(toolkit::Window* window, const toolkit::Event& event)
{
    auto* notice = static_cast<toolkit::Dialog*>(window);
    if (event.type == toolkit::EventType::Close)
    {
        toolkit::DestroyWindow(notice);
        return 0;
    }
    if (event.type != toolkit::EventType::Control ||
        event.notification != toolkit::ControlNotification::Clicked)
        return 0;
    if (event.controlId == 1)
        toolkit::DestroyWindow(notice);
    else if (event.controlId == 3170)
    {
        toolkit::DestroyWindow(notice);
        if (toolkit::TaskWindow* frame = GetMainWindow(); frame != nullptr && frame->IsMinimized())
            frame->RestoreAndRaise();
        // Comes before the search because FindFaultInOutput needs an existing Output window and
        // brings the tab forward only on a hit. This way the tab is shown on a miss too.
        ShowOutputTab();
        FindFaultInOutput();
    }
    return 0;
}

} // namespace

// Constructor and destructor are defined here because the header only declares TextControl, and
// unique_ptr needs the complete type to delete it.
TextWindow::TextWindow() = default;
TextWindow::~TextWindow() = default;

int CheckRichEditVersion()
{
    return 1;
}

void SetTextTabHost(TextTabHost host)
{
    g_host = std::move(host);
}

long TextWindowEventHandler(toolkit::Window* page, const toolkit::Event& event)
{
    // Exceptions end here as a message box, so none of them travels on into the toolkit's event
    // code.
    try
    {
        TextWindow* record = GetTextWindow(page);
        switch (event.type)
        {
        // The record was fetched above, while the page was still listed; after
        // RemoveWindowFromList, GetTextWindow would answer null and the record would leak. The
        // page's data is cleared before the delete so that no pointer to freed memory stays
        // behind.
        case toolkit::EventType::Destroy:
            RemoveWindowFromList(page);
            page->SetData(nullptr);
            delete record;
            break;
        case toolkit::EventType::Focus:
            if (event.active && record != nullptr)
                record->edit->Widget()->setFocus();
            break;
        case toolkit::EventType::Close:
            if (record != nullptr)
            {
                // Must precede the destruction: the focus hook reads this flag and then leaves the
                // active document alone.
                record->closing = true;
                CloseTextWindow(*record);
            }
            break;
        case toolkit::EventType::Command:
            DispatchMenuCommand(page, event);
            break;
        default:
            break;
        }
    }
    catch (...)
    {
        ShowMessage(kUnexpectedErrorText, kMessageError);
    }
    return 0;
}

// The page's data is cast only after the list confirms the page as a kWindowText entry, since
// other windows may hold data of another type. A page not yet listed, or already removed,
// therefore answers null.
TextWindow* GetTextWindow(toolkit::Window* page)
{
    const AppState* state = GetAppState();
    if (state == nullptr || !toolkit::IsValidWindow(page))
        return nullptr;
    for (const WindowListEntry& entry : state->windowList)
        if (entry.window == page && entry.kind == kWindowText)
            return static_cast<TextWindow*>(page->Data());
    return nullptr;
}

// Returns the first match in list order. The null check on the record skips a page whose data has
// already been cleared.
toolkit::Window* FindTextWindow(std::int32_t kind)
{
    const AppState* state = GetAppState();
    if (state == nullptr)
        return nullptr;
    for (const WindowListEntry& entry : state->windowList)
    {
        if (entry.kind != kWindowText || !toolkit::IsValidWindow(entry.window))
            continue;
        const auto* record = static_cast<const TextWindow*>(entry.window->Data());
        if (record != nullptr && record->kind == kind)
            return entry.window;
    }
    return nullptr;
}

TextWindow* FindTextWindowRecord(std::int32_t kind)
{
    return GetTextWindow(FindTextWindow(kind));
}

// Builds the record in dependency order: control, font and colours, mode, colouring, and then the
// registration that makes it findable. The page holds the record as a raw pointer, and its Destroy
// event frees it; the returned pointer is for use, not for deletion.
TextWindow* CreateTextWindow(toolkit::Window* page, std::int32_t kind)
{
    AppState* state = GetAppState();
    if (state == nullptr || page == nullptr)
        return nullptr;
    auto* record = new TextWindow;
    record->window = page;
    record->kind = kind;
    QWidget* pageWidget = page->Widget();
    // A document window keeps its page in a content widget, so the control has to go in there and
    // not into the frame around it.
    if (auto* document = dynamic_cast<toolkit::DocumentWindow*>(page))
        pageWidget = document->Content();
    record->edit = std::make_unique<toolkit::TextControl>(pageWidget);
    QWidget* control = record->edit->Widget();
    control->setObjectName(QString::number(kTextControlId));
    if (pageWidget != nullptr && pageWidget->layout() != nullptr)
        pageWidget->layout()->addWidget(control);
    record->edit->SetLeftMargin(10);

    record->edit->SetFont(FontOf(kind == kOutputWindow  ? state->outputFont
                                 : kind == kInputWindow ? state->auditTrailFont
                                                        : state->newTextWindowFont));
    record->edit->SetColours(Rgb(record->textColour), Rgb(record->backgroundColour));
    record->edit->SetTabStops(8);
    // The Output window starts in the mode stored in the application state, which SetOutputRtfMode
    // may have set before this window existed.
    if (kind == kOutputWindow)
        ApplyMode(*record, state->rtfOutput != 0);
    else
    {
        record->edit->SetWrapping(false);
        SetTextWindowReadOnly(*record, true);
    }
    // If the current folder cannot be read, for instance because its path exceeds the buffer, the
    // record gets an empty folder name.
    char folder[4096];
    record->folder = ::getcwd(folder, sizeof folder) != nullptr ? folder : "";
    record->fileName = FileNameOf(kind);
    // The Output window shows the engine's output as it comes; scripts in the Input window are
    // coloured.
    record->colouring = kind != kOutputWindow;
    ApplyColouring(*record);

    // Data goes on before the list entry, so a lookup that finds the page also finds its record.
    page->SetData(record);
    AddWindowToList(page, kWindowText, TabTitle(kind));
    InstallTextWindowKeys(*record);
    return record;
}

// At most one page for a kind comes from here: an existing one is just activated, and a new one is
// built from an empty widget with a layout that CreateTextWindow fills.
toolkit::Window* OpenTextWindowTab(std::int32_t kind)
{
    toolkit::Window* page = FindTextWindow(kind);
    if (page == nullptr)
    {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        const TextTabHost& host = g_host ? g_host : TextTabHost(DocumentWindowHost);
        // Without an application state the host is not asked at all, because CreateTextWindow
        // could not attach a record to the page.
        page = GetAppState() != nullptr ? host(TabTitle(kind), content, TextWindowEventHandler) : nullptr;
        if (page == nullptr)
        {
            // No page took the content widget over, so it is still ours to free.
            delete content;
            ShowMessage("Cannot open tab.\nPlease close another application.", kMessageError);
            return nullptr;
        }
        page->SetTitle(TabTitle(kind));
        TextWindow* record = CreateTextWindow(page, kind);
        // The Audit Trail shows every script sent since the project opened.
        if (record != nullptr && kind == kInputWindow)
        {
            // The notice about dropped scripts goes in ahead of the kept ones, which puts it at
            // the top of the trail.
            if (const std::string notice = DroppedAuditTrailNotice(); !notice.empty())
                AppendTextAndScroll(*record, notice);
            for (const std::string& script : AuditTrailScripts())
                AppendTextAndScroll(*record, script);
        }
    }
    if (auto* document = dynamic_cast<toolkit::DocumentWindow*>(page))
        document->Activate();
    else
        page->Show();
    return page;
}

// The page's Destroy event deletes the record, so the reference must not be used after this call.
void CloseTextWindow(TextWindow& record)
{
    toolkit::DestroyWindow(record.window);
}

void CloseTextWindows()
{
    // The record is looked up afresh for each kind, so no pointer is held across the destruction
    // of another window.
    for (const std::int32_t kind : {kOutputWindow, kInputWindow, kFurtherInputWindow})
        if (TextWindow* record = FindTextWindowRecord(kind))
            CloseTextWindow(*record);
}

void SetOutputRtfMode(bool rtf)
{
    // The flag is stored even when no Output window is open; CreateTextWindow reads it for the
    // next one.
    if (AppState* state = GetAppState())
        state->rtfOutput = rtf ? 1 : 0;
    if (TextWindow* record = FindTextWindowRecord(kOutputWindow))
    {
        // The text stays: the engine's output is never dropped by a change of mode.
        ApplyMode(*record, rtf);
        record->colouring = false;
        ApplyColouring(*record);
    }
}

// Change the read-only state through here: the key handling consults record.readOnly to decide
// about Delete, so the flag and the control must agree.
void SetTextWindowReadOnly(TextWindow& record, bool on)
{
    record.readOnly = on;
    record.edit->SetReadOnly(on);
}

void SetInputColouring(bool on)
{
    TextWindow* record = FindTextWindowRecord(kInputWindow);
    // An unchanged setting returns early, which spares a long trail from having its colourer
    // installed again.
    if (record == nullptr || record->colouring == on)
        return;
    record->colouring = on;
    ApplyColouring(*record);
}

void RecolourEngineWindows()
{
    for (const std::int32_t kind : {kOutputWindow, kInputWindow, kFurtherInputWindow})
        if (TextWindow* record = FindTextWindowRecord(kind); record != nullptr && record->colouring)
            record->edit->Recolour();
}

int AppendText(TextWindow& record, const std::string& text)
{
    // The highlighter colours the new lines as they arrive.
    return record.edit->StreamAppend(text) ? 1 : 0;
}

// The caret moves to the end even when AppendText added nothing.
void AppendTextAndScroll(TextWindow& record, const std::string& text)
{
    AppendText(record, text);
    record.edit->MoveCaretToEnd();
}

void AppendToOutput(const std::string& text)
{
    if (TextWindow* record = FindTextWindowRecord(kOutputWindow))
        AppendTextAndScroll(*record, text);
}

// Storing and showing are separate steps: a script sent while the tab is closed appears when
// OpenTextWindowTab replays the store.
void EchoToInputWindow(const std::string& text)
{
    // Kept for the Audit Trail whether or not its tab is open.
    RecordAuditTrailScript(text);
    if (TextWindow* record = FindTextWindowRecord(kInputWindow))
        AppendTextAndScroll(*record, text);
}

int InsertFileIntoOutput(const std::string& path, bool atEnd, bool rtf)
{
    TextWindow* record = FindTextWindowRecord(kOutputWindow);
    bool ok = false;
    // The file is read before the window is checked, so an unreadable file is reported even when
    // there is no Output window.
    const std::string bytes = ReadWholeFile(path, ok);
    if (!ok)
    {
        ShowMessage(FormatString("Cannot open file %.100s", path.c_str()), kMessageError);
        return 0;
    }
    if (record == nullptr)
        return 0;
    toolkit::BusyCursor busy;
    // Colouring is taken off during the insertion, so the text is not coloured piece by piece, and
    // put back afterwards only if it was on.
    const bool colouring = record->colouring;
    if (colouring)
    {
        record->colouring = false;
        ApplyColouring(*record);
    }
    record->edit->InsertText(TextOfFile(bytes, rtf), atEnd);
    if (colouring)
    {
        record->colouring = true;
        ApplyColouring(*record);
    }
    return 1;
}

bool AppendServerOutput(const std::string& path)
{
    if (FindTextWindow(kOutputWindow) == nullptr)
        OpenTextWindowTab(kOutputWindow);
    TextWindow* record = FindTextWindowRecord(kOutputWindow);
    if (record == nullptr)
        return false;
    toolkit::TextControl& edit = *record->edit;
    // Caret, selection and first visible line are taken before anything is inserted, because the
    // insertion changes the answers.
    const bool caretOnLastLine = edit.CaretOnLastLine();
    int selectionStart = 0;
    int selectionEnd = 0;
    edit.Selection(selectionStart, selectionEnd);
    const int firstVisible = edit.FirstVisibleLine();

    edit.SetRedraw(false);
    const int lastLine = edit.LineCount() - 1;
    if (!edit.LineText(lastLine).empty())
        edit.InsertText("\n", true);
    const int inserted = InsertFileIntoOutput(path, true, record->rtfMode);
    // Redraw comes back on before the view is restored, and also when the file could not be read,
    // since a failed insertion returns 0 and does not leave this function.
    edit.SetRedraw(true);

    const ActiveWindowRecord active = GetActiveWindowRecord();
    // A caret on the last line means the user is following the output, so the view moves along
    // with it. Otherwise the old selection returns; its offsets still fit because text was added
    // only behind it. The active window also gets its old top line back, while an inactive one
    // just scrolls to its caret.
    if (caretOnLastLine)
    {
        edit.MoveCaretToEnd();
    }
    else if (active.window == record->window)
    {
        edit.SetSelection(selectionStart, selectionEnd);
        edit.ScrollToLine(firstVisible);
    }
    else
    {
        edit.SetSelection(selectionStart, selectionEnd);
        edit.ScrollToCaret();
    }
    return inserted == 1;
}

void ClearTextWindow(std::int32_t kind)
{
    // The stored scripts go even when the tab is closed; otherwise the next OpenTextWindowTab
    // would bring them back.
    if (kind == kInputWindow)
        ClearAuditTrail();
    TextWindow* record = FindTextWindowRecord(kind);
    if (record == nullptr)
        return;
    record->edit->Clear();
    SetTextWindowReadOnly(*record, record->readOnly);
}

void UpdateCaretStatus(toolkit::Window* page)
{
    TextWindow* record = GetTextWindow(page);
    if (record == nullptr)
        return;
    int line = 0;
    int column = 0;
    record->edit->CaretLineColumn(line, column);
    // The control counts lines and columns from 0, the record from 1: a caret at the very start
    // gives 1 and 1.
    record->caretLine = line + 1;
    record->caretColumn = column + 1;
}

void ShowCaretPosition(toolkit::Window* page)
{
    TextWindow* record = GetTextWindow(page);
    if (record == nullptr)
    {
        SetStatusDetailText(false, std::string());
        return;
    }
    UpdateCaretStatus(page);
    SetStatusDetailText(true, FormatString("Ln %u, Col %u", static_cast<unsigned>(record->caretLine),
                                           static_cast<unsigned>(record->caretColumn)));
}

void ShowCopyMenu(TextWindow& record, int x, int y)
{
    int start = 0;
    int end = 0;
    record.edit->Selection(start, end);
    // Equal ends mean nothing is selected, so the caret may move to the click. A real selection is
    // left alone, or Copy would have nothing to copy.
    if (start == end)
    {
        const int position = record.edit->PositionAt(x, y);
        record.edit->SetSelection(position, position);
    }
    toolkit::PopupMenuRequest request;
    request.items.push_back(toolkit::PopupMenuItem{kCopyMenuItem, "Copy", true, {}});
    request.owner = record.window;
    request.x = x;
    request.y = y;
    if (toolkit::TrackPopupMenu(request) == kCopyMenuItem)
        record.edit->Copy();
}

void FindFaultInOutput()
{
    TextWindow* record = FindTextWindowRecord(kOutputWindow);
    const CProject* project = GetCurrentProject();
    if (record == nullptr || project == nullptr)
        return;
    toolkit::FindRequest request;
    request.text = project->GetFaultText();
    request.matchCase = true;
    request.down = true;
    request.wrapAround = true;
    // A miss returns before the scroll and the tab change, leaving the view as it was.
    if (!record->edit->Find(request))
        return;
    record->edit->ScrollToCaret();
    ShowOutputTab();
}

// NoticeEventHandler destroys the notice on close or on a button, so a caller that keeps the
// returned pointer must expect it to go stale.
toolkit::Dialog* ShowCommandErrorNotice(int kind)
{
    return MakeCommandErrorNotice(kind, NoticeEventHandler);
}
