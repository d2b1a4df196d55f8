#pragma once

// The program's pictures by number (the header of the pipeline diagram, the About box's
// picture), decoded by Qt from the program's resources ":/pictures/picture_<number>.<format>".

#include <QPixmap>
#include <string>

// The picture, or a null pixmap after the error box "Graphics error on file Resource <number>\n"
// with "Resource not found" (no such picture) or "Bad JPG file" (it cannot be decoded).
QPixmap LoadJpgResource(int id);

// The error box of a picture that could not be had: "Graphics error on file %.100s\n%s" with the
// text of the code (13 "Resource not found", 9 "Bad JPG file", ...; "Unknown Code" for others).
void ReportImageError(const std::string& name, int code);
