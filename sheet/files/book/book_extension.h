#pragma once

// The extension check of a book save: a path that does not end in ".QWB" or ".QSH" (compared
// without regard to case) brings the question whether to change it to ".QWB".

#include <string>

// 1 when the path ends in ".QWB" or ".QSH" in any case.
int Has_Book_Extension(const std::string& path);

// The path with the extension ".QWB": a dot four, three or two characters from the end of the
// file name, or a final dot, starts the part that ".QWB" replaces; otherwise ".QWB" is appended.
// A dot in a folder name is never taken for the extension's.
std::string With_Book_Extension(const std::string& path);

// Asks "The filename extension is not that of a QuarNel Book (.QWB)\nDo you want to Change the
// extension to .QWB?" (Yes, No, Cancel) unless the path has a book extension. Yes rewrites the
// path; No keeps it. 0 for Cancel, else 1.
int Ask_Book_Extension(std::string& path);
