#pragma once

// Conversions between the program's narrow texts (UTF-8), texts from 8-bit sources and wide
// texts. Wide texts are UTF-16 (std::u16string), the form the HTTP and file-dialog boundaries
// and Qt's strings use; std::wstring is not used because its width differs between platforms.

#include <string>
#include <string_view>

// A text in UTF-8 for HTML pages and other UTF-8 output. A text that is valid UTF-8 (ASCII
// included) is returned unchanged; any other text is read byte by byte as Windows-1252, the
// Western European code page of files made on the other platform, with its 0x80-0x9F
// characters (0x80 is the euro sign; its five unassigned bytes map to the C1 controls of the
// same value). Embedded NUL characters are kept.
std::string AnsiToUtf8(std::string_view text);

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF), the test by which AnsiToUtf8 returns a text unchanged: a caller holding a large
// text can skip the copy.
bool IsValidUtf8(std::string_view text);

// UTF-8 to UTF-16. Ill-formed sequences become U+FFFD. The result ends at the first NUL.
std::u16string Utf8ToWide(std::string_view text);

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD. The result ends at the first NUL.
std::string WideToUtf8(std::u16string_view text);

// A copy of the path with every backslash replaced by '/'; nothing else changes (doubled
// slashes stay, "//server/share" stays a network path).
std::string ToForwardSlashes(std::string_view path);

// The path of a file in a folder as scripts want it: CombinePath(folder, fileName) with
// forward slashes, in single quotes when `quote` is not empty (only its emptiness matters).
// Both parts empty give the empty text, unquoted.
std::string MakeScriptPath(std::string_view folder, std::string_view fileName, std::string_view quote);
