#pragma once

// How the table operations reach the engine: some shape changes are not made here but asked of
// the engine, by sending it the sheet followed by a command naming the new shape. The engine
// transfer (sheet/files) implements this and the program installs it; tests install a
// recording one. Without one, nothing is sent and the request fails.

struct Sheet;

class Table_Engine_Link
{
public:
    virtual ~Table_Engine_Link() = default;

    // Sends the sheet to the engine as an update. false when it was not sent.
    virtual bool Send_Sheet(Sheet*) { return false; }

    // Appends engine statement text; `final` flushes it to the engine.
    virtual void Send_Command(const char* /*text*/, bool /*final*/) {}
};

// Installs the link (null goes back to the one that sends nothing) and returns the one in use.
void Set_Table_Engine_Link(Table_Engine_Link* link);
Table_Engine_Link& Get_Table_Engine_Link();
