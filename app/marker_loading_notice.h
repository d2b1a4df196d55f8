#pragma once

// The small modeless notice "Loading genotypic data." that stays over the main window while the
// engine imports the marker data. It closes at the earlier of its 3-second timer and the engine's
// "qld" echo (the engine-status handler calls CloseLoadingNotice). One notice at a time.

namespace toolkit
{
class Dialog;
}

// Control ids of the notice (the program's generic message dialog 718, buttons hidden).
inline constexpr int kLoadingNoticeIcon = 4;
inline constexpr int kLoadingNoticeText = 5;
inline constexpr int kLoadingNoticeDetail = 6;
// How long the notice stays at most, in milliseconds.
inline constexpr int kLoadingNoticeMilliseconds = 3000;

// Asks the engine to echo "@qld id=0" (a map was given) or "@qld id=1" once everything queued
// before has run, then opens the notice (a notice already open stays the one).
void ShowLoadingNotice(bool mapGiven);

// Marks the notice closable, stops its timer and closes it; nothing when none is open.
void CloseLoadingNotice();

// The open notice, or null.
toolkit::Dialog* GetLoadingNotice();
