/*
 * Carries the requests of the table operations to the engine: a sheet goes through
 * Update_Sheet_To_Server, a command is appended as text.
 */
#include "sheet/files/engine_update/table_engine_requests.h"

#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/model/tables/table_engine_link.h"

namespace
{

class Engine_Table_Requests : public Table_Engine_Link
{
public:
    bool Send_Sheet(Sheet* sheet) override { return Update_Sheet_To_Server(sheet, TO_SERVER, 0) != 0; }

    void Send_Command(const char* text, bool final) override
    {
        Append_Command_Text(text, 1, final ? 1 : 0, COMMAND_TARGET_ENGINE);
    }
};

// It lives as long as the program, so the installed pointer does not dangle.
Engine_Table_Requests g_requests;

} // namespace

void Install_Table_Engine_Requests()
{
    Set_Table_Engine_Link(&g_requests);
}

void Remove_Table_Engine_Requests()
{
    Set_Table_Engine_Link(nullptr);
}
