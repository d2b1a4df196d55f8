#pragma once

// DDE links: a Sheet filled from a cell range of a running spreadsheet program (Excel "EXCEL",
// Lotus 1-2-3 "123W", Quattro Pro "QPW") through a DDE conversation (platform/dde_client.h), and
// kept up to date by the program's advise data while a hot link lives.
//
// A link never decides what program runs: a server that is not answering is started only from
// the table of service names and programs the user configured (Set_DDE_Server_Program; empty at
// start), never from a file the link names. A workbook file or topic holding a quote, a bracket
// or a brace is refused before an execute command is made of it. The link never writes into the
// server's cells.

#include "platform/dde_client.h"

namespace platform
{
class EndpointServer;
}

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Sheet;

constexpr int DDE_LINK_TEXT_SIZE = 301; // 300 characters and the end

struct DDE_Link
{
    Sheet* sheet = nullptr;
    platform::DdeConversation conversation = 0;
    char server[DDE_LINK_TEXT_SIZE] = {};
    char topic[DDE_LINK_TEXT_SIZE] = {};
    char item[DDE_LINK_TEXT_SIZE] = {};
    char file[DDE_LINK_TEXT_SIZE] = {}; // empty: none
    // Column names with type markers from the link file; used once when the Sheet is made.
    std::vector<std::string> names;
    int16_t hot_link = 0;
    int16_t send_back = 0;
    int16_t size_limit = 1;
    int16_t get_names = 0;
    int16_t hold = 0;
    int16_t keep_file = 0;
    int32_t first_row = 0;
    int32_t last_row = 0;
    int32_t first_column = 0;
    int32_t last_column = 0;
    DDE_Link* next = nullptr;
};

// Makes the DDE instance once (client only, DDE_Callback). A failure shows "Failed to Initialise
// DDE DLL. Error %u" and gives 0; 1 when the instance and the "XlTable" format are there.
int16_t Init_DDE();

// Starts a link read from a link file: connects (starting a configured server program when no
// server answers), opens the topic, requests the item as text and makes a new Sheet of it. With
// hot_link or send_back the link is listed with its conversation open, the Sheet marked linked
// (and protected without send_back) and, with hot_link, an advise loop started. 1 made, 2 the
// text conversion only checked the data (no Sheet), 0 failed (reported in the Output window; the
// caller frees the link). A one-time copy (neither option) gives 1, is not listed and stays with
// the caller.
int16_t Start_DDE_Link(DDE_Link* link);

// Makes the link of a page read from a book file again, from the sheet's link texts and its
// hot-link and send-back marks: connects as Start_DDE_Link does, requests the item and enters the
// server's data into the sheet's rows (the sheet's column names stay), then, with a hot or
// send-back link, lists the link and marks the sheet as Start_DDE_Link does. 1 when the data
// came; 0 (reported in the Output window) leaves the sheet as ordinary data.
int16_t Reconnect_DDE_Link(Sheet* sheet);

// Ends the Sheet's link: closes the conversation, unlists and frees the link, clears the Sheet's
// link marks and keeps the link's texts in the Sheet. Without `keep`, a Sheet with a window is
// then "New Data" of the book file kind. 1 when the Sheet had a link.
int16_t Remove_DDE_Link(Sheet* sheet, int16_t keep);

// Brings the advise loop and the item of a hot link to the Sheet's present size. 1 when both
// were brought to it.
int16_t Resize_DDE_Link(Sheet* sheet);

// The Sheet's link in the list of live links, or null.
DDE_Link* Find_DDE_Link(const Sheet* sheet);

// What the servers send: advise data update the linked Sheet (text or XlTable) and send it to the
// engine; the end of a conversation removes its link. Gives DDE_FACK for applied advise data.
uint32_t DDE_Callback(const platform::DdeCallbackEvent& event);

// Serves the instance's endpoint for up to `milliseconds`, and reports links whose server went
// away; the number of callback calls. Without an event loop (tests, batch work) this is how
// advise data arrive.
int Process_DDE_Messages(int milliseconds);

// Told of the instance's endpoint once it exists (at once when it does already), so that the
// program's event loop can serve it; null removes the hook.
using DDE_Endpoint_Hook = void (*)(platform::EndpointServer& endpoint);
void Set_DDE_Endpoint_Hook(DDE_Endpoint_Hook hook);

// Plays the error beep and writes " DDE Error: Server %s, Topic %s" (or without the topic, or
// " DDE Error: No server specified"), " - " and the code's text when there is a code, and the
// message, framed by line ends, to the Output window.
void Report_DDE_Error(const char* server, const char* topic, const char* message, uint32_t code);

// Appends one cell id to `text` (of `size` bytes): ":R%liC%li" / "R%liC%li" with the options'
// letters in R1C1 form, "..%s%li" / "%s%li" with column letters in A1 form. Returns the new
// length; a missing text or a row or column below 1 shows "Internal Spreadsheet Error: Bad
// parameters in DDE Cell ID function." and gives 0.
int Format_DDE_Cell_Id(int r1c1, int range_end, long row, long column, char* text, size_t size);

// Whether the running server lists the topic among its "System" topic's "Topics" (any case).
int16_t Server_Has_Topic(const char* server, const char* topic);

bool Is_Excel_Server(const char* name);
bool Is_Lotus_Server(const char* name);

// The configured table of programs that serve a service (empty at start): a service not
// answering is started by running its command line (split as SplitCommandLine splits one, and
// never given to a shell). An empty command removes the entry.
void Set_DDE_Server_Program(const char* service, const char* program);
void Clear_DDE_Server_Programs();

// The settings key that holds the table: one text value per service the program knows by name
// ("EXCEL", "123W", "QPW"), each the command line of the program that serves it, for example
// EXCEL = "/opt/sheets/bin/sheets" --dde. Mode 1 of core/registry_settings.h, so the key is
// Software\Halcyr\Mirelta\v1.0\DDE Servers of the user's settings store.
constexpr const char* DDE_SERVERS_KEY = "DDE Servers";
constexpr const char* DDE_SERVER_SERVICES[] = {"EXCEL", "123W", "QPW"};
constexpr std::size_t DDE_SERVER_COMMAND_LIMIT = 1023;

// Fills the table from the settings store: a service whose value is set takes its command line,
// one whose value is missing or empty has no program. Does nothing before the settings library
// is initialised.
void Read_DDE_Server_Programs();

// What the links need of the windows: the busy cursor while a link starts or applies an update,
// and a timer on a linked sheet's window whose event lets the window refresh factor cells that
// show another text than the server sent (dde_refresh_pending). Silent until the program
// installs its own (app/); tests install a recording one.
class DDE_Window_Services
{
public:
    virtual ~DDE_Window_Services() = default;
    // Shows the busy cursor until control next returns to the event loop.
    virtual void Show_Busy_Cursor() {}
    // Starts a timer of `milliseconds` on the sheet's window; nothing without a window.
    virtual void Start_Sheet_Timer(Sheet*, int /*milliseconds*/) {}
};
// Installs the services (null goes back to the silent ones) and returns the ones in use.
void Set_DDE_Window_Services(DDE_Window_Services* services);
DDE_Window_Services& Get_DDE_Window_Services();

// Frees a link that is not listed.
void Free_DDE_Link(DDE_Link* link);

// Ends every link and the instance (at exit, and between tests).
void Release_DDE();
