#pragma once

// The engine's text windows: the Output window (tab "Output"), which receives the engine's
// output, and the Input window (tab "Audit Trail"), into which the scripts sent to the engine are
// echoed. Each is a page with a text control (id 1001) and a TextWindow record attached as the
// page's data; the application window list holds it with kind 2 under its tab's name.
//
// The Input window is always read-only. The Output window follows the "RTF output" flag of the
// application state: on, it is read-only and wraps its lines (engine output arrives as RTF and
// shows as its text); off, it is editable and scrolls sideways. The Input window is coloured by
// the engine language's rules while its colouring is on; the Output window is not coloured.

#include "toolkit/event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace toolkit
{
class Dialog;
class TextControl;
class Window;
} // namespace toolkit

class QWidget;

enum TextWindowKind : std::int32_t
{
    kOutputWindow = 0,
    kInputWindow = 1, // shown as "Audit Trail"
    kFurtherInputWindow = 2,
};

inline constexpr int kTextControlId = 1001;
inline constexpr long kCopyMenuItem = 2027;

struct TextWindow
{
    toolkit::Window* window = nullptr; // the page
    std::int32_t kind = kOutputWindow;
    std::unique_ptr<toolkit::TextControl> edit;
    std::string folder;           // the current folder when the window was made
    std::string fileName;         // "Output", "Input" or "Input Window"
    std::int32_t caretLine = 0;   // 1-based, for the status bar
    std::int32_t caretColumn = 0; // 1-based
    bool closing = false;
    bool colouring = false;
    bool readOnly = false;
    std::uint32_t backgroundColour = 0xBFFFFFF; // toolkit colours: white
    std::uint32_t textColour = 0x7000000;       // black
    bool rtfMode = false;

    TextWindow();
    ~TextWindow();
};

// Our control is always there; the two texts for a control that cannot be made stay with the
// start-up. Answers 1.
int CheckRichEditVersion();

// Where text pages live: the tab container puts each page on a tab of its title. Until one is
// installed, a page is a document window of the main frame with that title. The host returns
// the page's window (null when it could not make one); the page's create event is the caller's.
using TextTabHost =
    std::function<toolkit::Window*(const std::string& title, QWidget* page, toolkit::EventHandler handler)>;
// Installs the host (an empty one puts the document-window host back).
void SetTextTabHost(TextTabHost host);
// The toolkit handler of a text page.
long TextWindowEventHandler(toolkit::Window* page, const toolkit::Event& event);

// The page of the text window of that kind (Output or Audit Trail), made when it does not exist
// yet, shown and brought to the front. Null when it could not be made (after "Cannot open tab.\n
// Please close another application.").
toolkit::Window* OpenTextWindowTab(std::int32_t kind);
// The page of the text window of that kind, or null.
toolkit::Window* FindTextWindow(std::int32_t kind);
// The record of a page, or null for a window that is no text window.
TextWindow* GetTextWindow(toolkit::Window* page);
TextWindow* FindTextWindowRecord(std::int32_t kind);

// Makes the record and the control of a new page of that kind.
TextWindow* CreateTextWindow(toolkit::Window* page, std::int32_t kind);
// Removes the page (and its record).
void CloseTextWindow(TextWindow& record);
// Closes every text window (at the end of the program).
void CloseTextWindows();

// The Output window's mode: RTF (read-only, wrapped) or plain (editable, scrolling sideways).
// The flag of the application state follows.
void SetOutputRtfMode(bool rtf);
void SetTextWindowReadOnly(TextWindow& record, bool on);
// The Input window's colouring, switched off while pipelines run.
void SetInputColouring(bool on);
// Colours every coloured text window again (after the engine's keywords changed).
void RecolourEngineWindows();

// Appends at the end: a line feed first when the last line is not empty. 0 for an empty text.
int AppendText(TextWindow& record, const std::string& text);
// AppendText, then the caret to the end of the text.
void AppendTextAndScroll(TextWindow& record, const std::string& text);
// AppendTextAndScroll into the Output or the Input window when it exists.
void AppendToOutput(const std::string& text);
void EchoToInputWindow(const std::string& text);
// Streams a file into the Output window, as text, or as RTF shown as its text; at the end or in
// place of the selection. 0 with the error "Cannot open file %.100s" when the file cannot be
// read, or when there is no Output window.
int InsertFileIntoOutput(const std::string& path, bool atEnd, bool rtf);
// A server output file into the Output window at its end, keeping the user's view and selection
// unless the caret stood on the last line; the Output window is opened when it is not there.
// True once the file's text is in the window.
bool AppendServerOutput(const std::string& path);
// Empties the text window of that kind; a read-only window stays read-only.
void ClearTextWindow(std::int32_t kind);

// The caret's line and column (1-based) into the record / "Ln %u, Col %u" as the status detail
// (without a text window, the detail goes).
void UpdateCaretStatus(toolkit::Window* page);
void ShowCaretPosition(toolkit::Window* page);

// The copy menu at a point of the control: the caret goes there when nothing is selected; "Copy"
// copies the selection.
void ShowCopyMenu(TextWindow& record, int x, int y);

// Searches the Output window for the current project's fault text, downwards, matching case,
// wrapping; a hit is selected and scrolled to, and the Output window gets the focus. Otherwise
// the Output window is shown with its selection unchanged.
void FindFaultInOutput();

// The modeless notice 972 "Mirelta - Command Error" over the main window, a new one at every
// call: kind 1 for errors, any other for warnings. Returns the notice.
toolkit::Dialog* ShowCommandErrorNotice(int kind);
