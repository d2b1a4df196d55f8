#pragma once

// The busy cursor shown over every window while a long step runs.

namespace toolkit
{

// Shows the busy cursor for its lifetime; nested instances keep it until the outermost ends.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

bool IsBusyCursorShown();

} // namespace toolkit

namespace toolkit
{

// Shows the busy cursor until control next returns to the event loop.
void ShowBusyCursorUntilIdle();

} // namespace toolkit
