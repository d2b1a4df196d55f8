#pragma once

// The system clipboard: its plain text and the named formats other programs put beside it
// (a spreadsheet program's "Biff5" and "Biff3"), each as MIME data of its own type. The
// clipboard belongs to the application; there is no clipboard before it starts.

#include <string>
#include <utility>
#include <vector>

namespace toolkit
{

// Whether there is a clipboard to use (the application is running).
bool IsClipboardAvailable();

// The plain text (UTF-8); false when the clipboard holds none.
bool ClipboardText(std::string* text);

// The MIME type under which a format registered by `name` travels.
std::string ClipboardFormatMimeType(const char* name);

// Whether the format is there, and its bytes.
bool HasClipboardFormat(const char* name);
bool ClipboardFormatData(const char* name, std::vector<unsigned char>* data);

// Replaces what the clipboard holds by a plain text and named formats beside it, as a
// program's copy command offers them.
void SetClipboardContents(
    const std::string& text,
    const std::vector<std::pair<std::string, std::vector<unsigned char>>>& formats = {});

} // namespace toolkit
