#pragma once

// A long exchange with another program off the GUI thread: the work runs on a worker thread while
// a notice with a Cancel button waits for it, and the window's events go on meanwhile (it
// repaints, its timers run). Used by the TVX upload, whose server may take minutes to answer.

#include <atomic>
#include <functional>
#include <optional>
#include <string>

// The notice's object name, by which tests find it.
inline constexpr const char* kUploadNoticeName = "UploadNotice";
inline constexpr const char* kUploadNoticeText = "Uploading the results to TVX...";

// Runs the work on a worker thread and waits for it behind the notice. Cancel sets the flag that
// the work is given; the work is to end soon after, and the notice waits for that. Returns the
// work's result, or nothing when the user cancelled. The work must not touch the GUI.
std::optional<long> RunBehindUploadNotice(const std::function<long(const std::atomic<bool>& cancel)>& work);
