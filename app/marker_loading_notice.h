#pragma once

// The small modeless notice "Loading genotypic data." that stays over the main window while the
// engine imports the marker data, until the engine's "qld" echo says the import has run (the
// engine-status handler calls CloseLoadingNotice). A large import can take the engine far longer
// than the notice's 3-second timer, which only makes the notice closable by the user: its Cancel
// button appears then. Closing it ends only the wait in front of the user; the echo, when it
// comes, still loads the data. A server that never connects, or is lost, ends the wait
// (engine/server_watch.h). The data are not loaded before the echo, and a run started meanwhile
// would be refused for the want of them. A fault the engine reports before the echo fails the
// import: the notice closes, the user is told, and the echo, when it comes, loads nothing. One
// notice at a time.

namespace toolkit
{
class Dialog;
}

// Control ids of the notice (the program's generic message dialog 718, buttons hidden).
inline constexpr int kLoadingNoticeIcon = 4;
inline constexpr int kLoadingNoticeText = 5;
inline constexpr int kLoadingNoticeDetail = 6;
inline constexpr int kLoadingNoticeCancel = 2;
// After this long, in milliseconds, the user may close the notice.
inline constexpr int kLoadingNoticeMilliseconds = 3000;

inline constexpr const char* kGenotypicDataNotLoadedText =
    "The genotypic data were not loaded: the engine reported a fault.\nThe engine's messages are in the "
    "Output window.";

// Asks the engine to echo "@qld id=0" (a map was given) or "@qld id=1" once everything queued
// before has run, then opens the notice (a notice already open stays the one). The import waits
// for the echo from now on.
void ShowLoadingNotice(bool mapGiven);

// The echo has come (or cannot come): the import no longer waits; the notice, when one is open, is
// marked closable, its timer stopped and the notice closed.
void CloseLoadingNotice();

// The engine reported a fault: an import that waits for its echo has failed. The notice closes and
// an error box says kGenotypicDataNotLoadedText. Nothing when no import waits or it failed already.
void FailWaitingMarkerImport();

// Whether the import that waits for its echo has failed.
bool WaitingMarkerImportFailed();

// The open notice, or null.
toolkit::Dialog* GetLoadingNotice();
