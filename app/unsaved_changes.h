#pragma once

// Whether the current project holds changes that were not saved, and the question asked before a
// command discards such a project. A project counts as saved as it was opened, made by New
// Project or last saved; it has changed when the project file it would write now differs from
// the one of that moment.

// Records the current project (none: nothing) as saved.
void MarkCurrentProjectSaved();

// True when a project is open and the project file it would write differs from the one recorded
// by MarkCurrentProjectSaved (a project that cannot be written counts as one text of its own, so
// a project that could be written then and cannot now has changed, and the other way round).
bool CurrentProjectHasUnsavedChanges();

// Before a command discards the current project. Without unsaved changes, true at once. Otherwise
// asks "Save changes to the project <name>?" (Yes, No, Cancel): Yes saves it (Save As for a
// project that has no file yet) and gives whether it was saved; No gives true and saves nothing;
// Cancel gives false. A false answer means the command must leave the project as it is.
bool MayDiscardCurrentProject();
