#pragma once

// Pictures of windows as they are drawn, for tests and the documentation.

#include <string>

namespace toolkit
{

class Window;

// Saves the window's picture as a PNG file; false when the window is invalid or the file cannot
// be written.
bool SaveScreenshot(const Window& window, const std::string& path);

} // namespace toolkit
