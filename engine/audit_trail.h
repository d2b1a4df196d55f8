#pragma once

// What the Audit Trail holds: every script sent to an engine since the project opened, kept
// whether or not its tab is open, so that the tab shows them all whenever it is opened. Memory is
// bounded: at most kAuditTrailLimitBytes of scripts are kept; beyond that the oldest scripts are
// dropped whole, and the tab's first line says how many.

#include <cstddef>
#include <deque>
#include <string>

inline constexpr std::size_t kAuditTrailLimitBytes = std::size_t(8) << 20;

// Keeps a script (one that is longer than the limit keeps its end).
void RecordAuditTrailScript(const std::string& text);
// The scripts kept, oldest first.
const std::deque<std::string>& AuditTrailScripts();
// How many scripts were dropped to keep within the limit since the record was last cleared.
std::size_t DroppedAuditTrailScripts();
// "(<n> earlier scripts are no longer kept.)" for the first line of the tab; empty when none was
// dropped.
std::string DroppedAuditTrailNotice();
// A project closes or opens: the record starts afresh.
void ClearAuditTrail();
