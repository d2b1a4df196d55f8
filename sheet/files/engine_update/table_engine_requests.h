#pragma once

// The table operations' way to the engine (sheet/model/tables/table_engine_link.h): a sheet goes
// as an engine update, a shape command as statement text for the engine target.

// Installs the link; the program does at start, tests that follow a request to its text too.
void Install_Table_Engine_Requests();
void Remove_Table_Engine_Requests();
