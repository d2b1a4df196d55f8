#pragma once

// Saving a file the user keeps: the data go to a temporary file beside the target, which is
// flushed and renamed over the target only when everything was written, so a failed save leaves
// the target as it was. Every step shows its own error box.
//
//     if (!CheckFileWritable(target)) return;
//     std::string temporary;
//     const bool beside = MakeSaveTempName(temporary, target);
//     const bool written = Write(beside ? temporary : target);
//     FinishSafeSave(beside ? temporary : "", target, written, ReportFileError(errno));

#include <string>

// 1 when saving may go ahead: no name, a file that does not exist, or a file that can be opened
// for writing without another program holding a lock on it. 0 after the error "Document not
// saved.\nFile is read-only." (no write permission bit, or no write access; a third line names
// the file and the reason, platform::SaveTargetWritable's) or "File not saved.\nFile is
// currently open within another application.". errno is 0 afterwards.
int CheckFileWritable(const std::string& path);

// Creates the temporary file for a save of `target`: "Q5" and six random characters, in the
// target's folder, with the target's extension; made exclusively, so it is new. 1 and its name
// in `temporary`; 0 and an empty name when none can be made (the caller then writes the target
// itself). errno is 0 afterwards.
int MakeSaveTempName(std::string& temporary, const std::string& target);

// Shows the text of a failed file operation's errno and returns 0: 2 "No such file or
// directory.", 17 "File already exists.", 18 "Cross-linked file on device.", 24 "Too many
// open files.", 28 "The disk is full."; any other number shows nothing and returns 1.
int ReportFileError(int errnoValue);

// Ends a save. Nothing unless both names are given. After a successful write the temporary file
// is flushed to the disk and renamed over the target (a busy target is retried every 100 ms,
// 100 tries in all);
// when that fails, "Cannot rename temporary file %.100s to %.100s\nDocument is saved in the
// temporary file only." is shown and the target is left untouched. After a failed write the
// temporary file is removed and, with reportNotSaved, "Document not saved." is shown with a line
// naming the target and the reason errno gives.
// errno is 0 afterwards.
void FinishSafeSave(const std::string& temporary, const std::string& target, bool succeeded,
                    bool reportNotSaved);
// FinishSafeSave without the check of the names.
void CommitTempSave(const std::string& temporary, const std::string& target, bool succeeded,
                    bool reportNotSaved);
