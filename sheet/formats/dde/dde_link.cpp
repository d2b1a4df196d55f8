/*
 * Links sheets to data that another program serves over DDE: it requests the item as text, fills a
 * sheet, and for hot or send-back links keeps the conversation open. Starting and reconnecting
 * share one path, which checks that the server answers, starts its configured program if it does
 * not, opens the topic and requests the item; a link that stays open is then listed. The server's
 * later events reach the callback, which finds the sheet through that list. Init_DDE must succeed
 * before anything connects, and Release_DDE ends all conversations before it drops the client they
 * run on.
 */
#include "sheet/formats/dde/dde_link.h"

#include "core/registry_settings.h"
#include "platform/command_line.h"
#include "platform/dde_errors.h"
#include "platform/dde_messages.h"
#include "platform/endpoint_client.h"
#include "platform/process.h"
#include "sheet/files/data_source_note.h"
#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/formats/csv/text_import.h"
#include "sheet/formats/dde/dde_link_names.h"
#include "sheet/formats/dde/xltable.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/formats/excel/open_excel_range.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <thread>

namespace
{

using namespace std::chrono_literals;

// Used for requests, for execute commands, and for stopping and restarting an advise loop on a
// resize.
constexpr std::chrono::milliseconds TRANSACTION_TIMEOUT{10000};
// Only the first advise start in Make_Link_Live uses this shorter wait; the restart in
// Resize_DDE_Link takes TRANSACTION_TIMEOUT.
constexpr std::chrono::milliseconds ADVISE_START_TIMEOUT{1000};
constexpr int DDE_REFRESH_TIMER_MS = 500;
// How long a started server program gets to begin answering.
constexpr std::chrono::milliseconds SERVER_START_WAIT{5000};

// Made by Init_DDE and dropped by Release_DDE. Most helpers here use it without a check, so they
// may run only between the two.
std::unique_ptr<platform::DdeClient> g_client;
// The registered number of the "XlTable" format, 0 until Init_DDE has registered it. It is part of
// the ready test in Init_DDE.
uint32_t g_xltable_format = 0;
// Head of the list of links whose conversation stays open. The list owns its links:
// Remove_DDE_Link, Free_DDE_Link and Release_DDE delete them. A link still being started, or
// copied once, is not in it.
DDE_Link* g_links = nullptr;
// Service names (upper case) and the programs the user configured for them.
std::map<std::string, std::string> g_server_programs;
DDE_Endpoint_Hook g_endpoint_hook = nullptr;
DDE_Window_Services g_silent_window_services;
// Points at the silent services when none are set, so Get_DDE_Window_Services can dereference it
// without a test.
DDE_Window_Services* g_window_services = &g_silent_window_services;

// Cuts the text to fit and ends it with a NUL; size must not be 0. The source is a std::string, so
// a caller may pass a part of the very buffer that is written.
void Copy_Text(char* out, size_t size, const std::string& text)
{
    std::snprintf(out, size, "%s", text.c_str());
}

// These characters would end the quoted argument or the command itself in the text Open_Topic
// builds, so a name that holds one is not sent.
bool Holds_Command_Characters(const char* text)
{
    return std::strpbrk(text, "\"'[]{}") != nullptr;
}

// The user's row letter for R1C1 cell names, or 'R' when there are no options or none is set.
char Row_Letter()
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    return options && options->r1c1_row_letter ? options->r1c1_row_letter : 'R';
}

char Column_Letter()
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    return options && options->r1c1_column_letter ? options->r1c1_column_letter : 'C';
}

// The format of a link's updates. Stopping an advise loop must name the same format as starting
// it, so both take it from here. The first request is made as plain text for every server.
uint32_t Advise_Format(const DDE_Link* link)
{
    return Is_Excel_Server(link->server) ? g_xltable_format : platform::CF_TEXT;
}

// A conversation of 0 is skipped, so callers need not test whether one was opened. The caller's
// own copy of the handle is left as it was and has to be zeroed there.
void Disconnect(platform::DdeConversation conversation)
{
    if (conversation && g_client)
        g_client->Disconnect(conversation);
}

// Connects to the service's "System" topic and closes it again: whether a server answers.
bool Server_Answers(const char* server)
{
    const platform::DdeConversation system = g_client->Connect(server, "System");
    // A failed connection is not reported here, as the caller may still start the server's
    // program.
    if (!system)
        return false;
    Disconnect(system);
    return true;
}

// Starts the configured program of a service that does not answer, and waits for it.
bool Start_Configured_Server(DDE_Link* link)
{
    // Looked up by the service title, the same key Set_DDE_Server_Program stores under, so the
    // spelling of the link's server need not match the configured one.
    const auto found = g_server_programs.find(platform::DdeServiceTitle(link->server));
    if (found == g_server_programs.end())
    {
        // Excel and the Lotus-style servers get the general message; any other service is named as
        // not running.
        if (Is_Excel_Server(link->server) || Is_Lotus_Server(link->server))
            Report_DDE_Error(link->server, link->topic, "Unable to connect to this DDE service", 0);
        else
        {
            char text[128];
            std::snprintf(text, sizeof text, "DDE Server %.80s is not running", link->server);
            Report_DDE_Error(link->server, link->topic, text, 0);
        }
        return false;
    }
    // The user's command line, split as such a line is; never a shell.
    const std::vector<std::string> words = platform::SplitCommandLine(found->second);
    platform::ProcessOptions options;
    // The first word is the program and the rest are its arguments: "server -x file" runs "server"
    // with "-x" and "file". A line that yields no words is tried whole as the program's name.
    options.program = words.empty() ? found->second : words.front();
    if (words.size() > 1)
        options.arguments.assign(words.begin() + 1, words.end());
    options.detached = true;
    platform::Process process;
    if (!process.Start(options))
    {
        // Only lack of memory and a missing file get a detail line; with any other error the
        // second line of the report stays empty.
        const int error = process.StartErrorNumber();
        char detail[128] = "";
        if (error == ENOMEM)
            std::snprintf(detail, sizeof detail, "System is out of memory or resources!");
        else if (error == ENOENT)
            std::snprintf(detail, sizeof detail, "Unable to locate file %.80s!", found->second.c_str());
        char text[256];
        std::snprintf(text, sizeof text, "Unable to initiate DDE Server: %.80s.\n%.90s", link->server,
                      detail);
        Report_DDE_Error(link->server, link->topic, text, 0);
        return false;
    }
    // The steady clock keeps the wait right if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + SERVER_START_WAIT;
    while (std::chrono::steady_clock::now() < deadline)
    {
        // Looks for the server's endpoint every 50 ms rather than connecting, so the wait ends
        // soon after the program is ready.
        if (platform::FindEndpoint(platform::kDdeServerClass, platform::DdeServiceTitle(link->server)))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return true; // the topic step reports a server that still does not answer
}

// The Excel topic: a workbook path inside the brackets becomes the link's file, and the
// brackets keep the workbook's file name only.
void Split_Excel_Topic(DDE_Link* link)
{
    // For example "[/data/a.xls]Sheet1" gives the file "/data/a.xls" and the topic
    // "[a.xls]Sheet1". Backslashes and a drive's colon count as folder ends too.
    std::string topic = link->topic;
    const size_t open = topic.find('[');
    const size_t close = open == std::string::npos ? std::string::npos : topic.find(']', open);
    // Without a closing bracket, or with nothing between the brackets, topic and file stay as they
    // are.
    if (close == std::string::npos || close == open + 1)
        return;
    const std::string inside = topic.substr(open + 1, close - open - 1);
    const size_t folder_end = inside.find_last_of("/\\:");
    if (topic.find_first_of("/\\:") == std::string::npos)
    {
        // No folder: the workbook's name is all the file there is.
        if (!link->file[0])
            Copy_Text(link->file, sizeof link->file, inside);
        return;
    }
    Copy_Text(link->file, sizeof link->file, inside);
    if (folder_end != std::string::npos)
        topic = topic.substr(0, open + 1) + inside.substr(folder_end + 1) + topic.substr(close);
    Copy_Text(link->topic, sizeof link->topic, topic);
}

// Opens the topic through the server's "System" topic; the topic's conversation, or 0.
platform::DdeConversation Open_Topic(DDE_Link* link)
{
    // A topic the server already lists is connected to directly; only one that is missing there
    // has to be opened by a command.
    if (Server_Has_Topic(link->server, link->topic))
        return g_client->Connect(link->server, link->topic);
    std::string command;
    if (Is_Excel_Server(link->server) && link->file[0] && !Holds_Command_Characters(link->file))
        command = "[Open(\"" + std::string(link->file) + "\")]";
    else if (Is_Lotus_Server(link->server) && !Holds_Command_Characters(link->topic))
        command = "{FileOpen \"" + std::string(link->topic) + "\"}";
    // No command could be built: the server is of another kind, an Excel link has no file, or the
    // name holds command characters.
    if (command.empty())
    {
        Report_DDE_Error(link->server, link->topic, "DDE Server Topic is not available", 0);
        return 0;
    }
    const platform::DdeConversation system = g_client->Connect(link->server, "System");
    if (!system)
    {
        Report_DDE_Error(link->server, link->topic, "DDE Server Topic is not available",
                         g_client->LastError());
        return 0;
    }
    // The NUL is made part of the string, so the command reaches the server with its terminator
    // counted in the data.
    command += '\0';
    const bool opened =
        g_client
            ->Transaction(system, platform::XTYP_EXECUTE, platform::CF_TEXT, "", command, TRANSACTION_TIMEOUT)
            .has_value();
    // Read before Disconnect, which is another call on the same client and could replace the
    // error.
    const uint32_t error = g_client->LastError();
    Disconnect(system);
    if (!opened)
    {
        char text[200];
        std::snprintf(text, sizeof text, "DDE service %.60s would not start topic: %.80s", link->server,
                      link->topic);
        Report_DDE_Error(link->server, link->topic, text, error);
        Report_DDE_Error(link->server, link->topic, "DDE Server Topic is not available", 0);
        return 0;
    }
    // The System conversation only carried the command; the data need a conversation of their own
    // on the topic, now that it is open.
    return g_client->Connect(link->server, link->topic);
}

// The Excel item as the first cell and the range end in R1C1 form; 0 for a reversed range.
int Normalise_Excel_Item(DDE_Link* link)
{
    char first[DDE_LINK_TEXT_SIZE];
    Copy_Text(first, sizeof first, link->item);
    char* colon = std::strchr(first, ':');
    if (colon)
        *colon = '\0';
    int32_t row = 0;
    int32_t column = 0;
    // An item that is no cell reference, such as a range's name, is left as written and counts as
    // valid.
    if (!Parse_DDE_Cell_Id(1, &row, &column, first))
        return 1;
    int32_t last_row = 0;
    int32_t last_column = 0;
    bool range = false;
    if (colon)
    {
        char second[DDE_LINK_TEXT_SIZE];
        Copy_Text(second, sizeof second, colon + 1);
        // An end that does not parse, or has no positive row and column, is dropped, and the item
        // becomes its first cell alone.
        range = Parse_DDE_Cell_Id(1, &last_row, &last_column, second) && last_row > 0 && last_column > 0;
        // Either direction reversed is enough: R5C1:R2C3 fails on its rows although its columns
        // are in order.
        if (range && (last_row < row || last_column < column))
        {
            char text[256];
            std::snprintf(text, sizeof text, "DDE Range [%.200s] is not valid", link->item);
            Report_DDE_Error(link->server, link->topic, text, 0);
            return 0;
        }
    }
    // Must start empty, as Format_DDE_Cell_Id appends: first "R1C1", then ":R5C3" behind it.
    char item[DDE_LINK_TEXT_SIZE] = "";
    Format_DDE_Cell_Id(1, 0, row, column, item, sizeof item);
    if (range)
        Format_DDE_Cell_Id(1, 1, last_row, last_column, item, sizeof item);
    Copy_Text(link->item, sizeof link->item, item);
    return 1;
}

// The item's range into the link's range fields.
void Read_Item_Range(DDE_Link* link)
{
    char text[DDE_LINK_TEXT_SIZE];
    if (Is_Excel_Server(link->server))
    {
        // Cut at the colon in a copy, because link->item is still needed whole for the range's end
        // and for the transactions.
        Copy_Text(text, sizeof text, link->item);
        char* colon = std::strchr(text, ':');
        if (colon)
            *colon = '\0';
        // A named item gives no cell, so there is no range to read; Make_Link_Live and
        // Resize_DDE_Link leave alone a link whose first row or column is below 1.
        if (!Parse_DDE_Cell_Id(1, &link->first_row, &link->first_column, text))
            return;
        // A single cell is a range that ends where it begins; the end is read over this only when
        // the item has a colon.
        link->last_row = link->first_row;
        link->last_column = link->first_column;
        if (colon)
        {
            Copy_Text(text, sizeof text, std::strchr(link->item, ':') + 1);
            Parse_DDE_Cell_Id(1, &link->last_row, &link->last_column, text);
        }
        return;
    }
    // The other servers' items carry a page before the cell, as in "A:B2..D9". Without that colon
    // no range is read.
    const char* colon = std::strchr(link->item, ':');
    if (!colon)
        return;
    // From "A:B2..D9" this takes "B2..D9" and cuts it to the first cell, "B2".
    Copy_Text(text, sizeof text, colon + 1);
    if (char* dots = std::strstr(text, ".."))
        *dots = '\0';
    if (!Parse_DDE_Cell_Id(0, &link->first_row, &link->first_column, text))
        return;
    // The end follows the last point and may repeat the page: both "A:B2..D9" and "A:B2..A:D9"
    // give "D9".
    const char* last = std::strrchr(link->item, '.');
    Copy_Text(text, sizeof text, last ? last + 1 : "");
    const char* cell = std::strrchr(text, ':');
    char own[DDE_LINK_TEXT_SIZE];
    Copy_Text(own, sizeof own, cell ? cell + 1 : text);
    // An item without points leaves an empty text here, which gives no cell, so the range is the
    // first cell alone.
    if (!Parse_DDE_Cell_Id(0, &link->last_row, &link->last_column, own))
    {
        link->last_row = link->first_row;
        link->last_column = link->first_column;
    }
}

// A page of a Book takes "DDE<n>" with the first number no other page has.
void Name_Linked_Page(Sheet* sheet)
{
    Book* book = sheet->book;
    // A sheet that is not in a Book, or is its only page, keeps its name.
    if (!book || book->page_count < 2)
        return;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const long limit = options ? options->maximum_pages : 100;
    // The limit itself is not tried: with 100 the last name is DDE99. If every name is taken, the
    // page keeps the one it has.
    for (long number = 1; number < limit; ++number)
    {
        char name[PAGE_NAME_SIZE];
        std::snprintf(name, sizeof name, "DDE%li", number);
        bool used = false;
        // The sheet itself is left out, so a name it already has does not count as taken. Case is
        // ignored.
        for (int32_t i = 0; i < book->page_count && !used; ++i)
            used =
                book->pages[i] && book->pages[i] != sheet && strcasecmp(book->pages[i]->page_name, name) == 0;
        if (used)
            continue;
        Copy_Text(sheet->page_name, sizeof sheet->page_name, name);
        Get_Spreadsheet_Shell().Layout_Book_Tabs(book);
        return;
    }
}

// What Reconnect_DDE_Link later builds a new link from. A link without a file leaves the path
// already kept on the sheet.
void Keep_Link_Texts(Sheet* sheet, const DDE_Link* link)
{
    Copy_Text(sheet->link_application, sizeof sheet->link_application, link->server);
    Copy_Text(sheet->link_topic, sizeof sheet->link_topic, link->topic);
    Copy_Text(sheet->link_item, sizeof sheet->link_item, link->item);
    if (link->file[0])
        Copy_Text(sheet->link_path, sizeof sheet->link_path, link->file);
}

// Makes the sheet ordinary data again. The link texts are not touched, so the sheet still records
// where its data came from.
void Clear_Link_Marks(Sheet* sheet)
{
    sheet->dde_send_back = 0;
    sheet->dde_hot_link = 0;
    sheet->dde_size_limit = 0;
    sheet->dde_linked = 0;
    sheet->dde_active = 0;
}

// Adds the link at the end and hands it to the list. It must not be listed already: its next
// pointer is cleared, which would cut off the links behind it.
void List_Link(DDE_Link* link)
{
    DDE_Link** end = &g_links;
    while (*end)
        end = &(*end)->next;
    *end = link;
    link->next = nullptr;
}

// Walks the pointers that lead to each link, so the head needs no case of its own. False means the
// link was not listed; Free_DDE_Link relies on that answer.
bool Unlist_Link(DDE_Link* link)
{
    for (DDE_Link** at = &g_links; *at; at = &(*at)->next)
        if (*at == link)
        {
            *at = link->next;
            link->next = nullptr;
            return true;
        }
    return false;
}

// An open sheet that is not closing, with a window or without one (sheets read without windows
// are linked all the same). Found by its address first: a closed sheet's record is freed.
bool Is_Linked_Sheet_Live(const Sheet* sheet)
{
    return sheet && Is_Listed_Sheet(sheet) && Is_Live_Sheet(sheet) && !sheet->closing;
}

// Null for a conversation that belongs to no listed link, such as one whose link is still being
// started.
DDE_Link* Find_By_Conversation(platform::DdeConversation conversation)
{
    for (DDE_Link* link = g_links; link; link = link->next)
        if (link->conversation == conversation)
            return link;
    return nullptr;
}

// The end of a one-time copy or of a failed start.
int16_t Close_Start(DDE_Link* link, int16_t result)
{
    Disconnect(link->conversation);
    link->conversation = 0;
    Sheet* sheet = link->sheet;
    // With no sheet set yet, as when the request failed, only the conversation is closed.
    if (sheet && Is_Live_Sheet(sheet))
    {
        Clear_Link_Marks(sheet);
        // A sheet with .QDE in its file name keeps that name; any other loses the name it had as a
        // link.
        if (!strcasestr(sheet->file_name, ".QDE"))
            Copy_Text(sheet->file_name, sizeof sheet->file_name, "New Data");
        Update_Sheet_Title(sheet);
    }
    return result;
}

// Connects to the link's server (starting the configured program of a service that does not
// answer), opens its topic and requests the item as text. The text, or nothing after the
// failure was reported and the conversation closed.
std::optional<std::string> Connect_And_Request(DDE_Link* link)
{
    // Nothing here touches a sheet, and the link stays the caller's to delete, whatever the
    // result.
    Get_DDE_Window_Services().Show_Busy_Cursor();
    if (!Server_Answers(link->server) && !Start_Configured_Server(link))
        return std::nullopt;
    link->conversation = Open_Topic(link);
    // No conversation is open at this point, so there is nothing for Close_Start to end.
    if (!link->conversation)
    {
        Report_DDE_Error(link->server, link->topic, "Unable to connect to this DDE service", 0);
        return std::nullopt;
    }
    // Done before the request, since the rewritten item in link->item is also what the advise loop
    // and the sheet's link texts use.
    if (Is_Excel_Server(link->server) && !Normalise_Excel_Item(link))
    {
        Close_Start(link, 0);
        return std::nullopt;
    }
    std::optional<std::string> data = g_client->Transaction(
        link->conversation, platform::XTYP_REQUEST, platform::CF_TEXT, link->item, "", TRANSACTION_TIMEOUT);
    // An empty answer counts as a failure too, but is reported without an error code because the
    // transaction itself succeeded.
    if (!data || data->empty())
    {
        Report_DDE_Error(link->server, link->topic, "Unable to get any data from DDE service",
                         data ? 0 : g_client->LastError());
        Close_Start(link, 0);
        return std::nullopt;
    }
    return data;
}

// A hot or send-back link whose sheet holds the server's data: the sheet is marked linked (and
// read-only without send-back), the link listed with its conversation open and, when hot, an
// advise loop started; a range the sheet does not fill is resized to it. The item's range must
// be read (Read_Item_Range) first.
int16_t Make_Link_Live(DDE_Link* link, Sheet* sheet)
{
    // Without send-back, edits could not reach the server, so the sheet is made read-only.
    if (link->send_back)
    {
        sheet->dde_send_back = 1;
        sheet->dde_size_limit = link->size_limit;
    }
    else
        sheet->is_protected = 1;
    sheet->dde_linked = 1;
    sheet->dde_active = 1;
    // Listed before the advise loop starts: DDE_Callback finds the sheet through the list and
    // would drop an update that came earlier. Resize_DDE_Link below needs it listed as well.
    List_Link(link);
    if (link->hot_link)
    {
        // A failed start is reported but does not end the link: it stays listed with its
        // conversation, and only dde_hot_link remains unset.
        if (g_client->Transaction(link->conversation, platform::XTYP_ADVSTART | platform::XTYPF_ACKREQ,
                                  Advise_Format(link), link->item, "", ADVISE_START_TIMEOUT))
            sheet->dde_hot_link = 1;
        else
            Report_DDE_Error(link->server, link->topic, "Could not establish hot link with DDE service",
                             g_client->LastError());
        sheet->dde_size_limit = 1;
    }
    // The name rows belong to the range but not to the sheet's rows: rows 2 to 7 with one name row
    // match a sheet of 5 rows, as 7 - 1 - 2 + 1 = 5.
    if (link->first_row > 0 && link->first_column > 0 &&
        (link->last_column - link->first_column + 1 != sheet->column_count ||
         link->last_row - link->get_names - link->first_row + 1 != sheet->row_count))
    {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Data Item %.80s contains empty cells, resizing DDE link item to match", link->item);
        Report_DDE_Error(link->server, link->topic, text, 0);
        Resize_DDE_Link(sheet);
    }
    return 1;
}

} // namespace

// May be called before every use: once client and format are there it returns at once.
int16_t Init_DDE()
{
    if (g_client && g_xltable_format)
        return 1;
    if (!g_client)
    {
        auto client = std::make_unique<platform::DdeClient>();
        // The client is kept in a local until it has initialised, so after a failure g_client is
        // still null and a later call tries again.
        const uint32_t error = client->Initialize(DDE_Callback);
        if (error != platform::DDE_NO_ERROR)
        {
            char text[64];
            std::snprintf(text, sizeof text, "Failed to Initialise DDE DLL. Error %u", error);
            Show_Sheet_Message(text, MESSAGE_ERROR);
            return 0;
        }
        g_client = std::move(client);
        // A hook set before the client existed is told of the endpoint now; Set_DDE_Endpoint_Hook
        // covers the other order.
        if (g_endpoint_hook && g_client->Endpoint())
            g_endpoint_hook(*g_client->Endpoint());
    }
    g_xltable_format = platform::RegisterDdeFormat("XlTable");
    // Registered formats have numbers from 0xC000 to 0xFFFF; anything else means the registration
    // failed.
    return g_xltable_format >= 0xC000 && g_xltable_format <= 0xFFFF ? 1 : 0;
}

bool Is_Excel_Server(const char* name)
{
    return name && strcasecmp(name, "EXCEL") == 0;
}

// These servers write cells as letters and numbers with ".." between the ends, and open files with
// a {FileOpen} command. A null name is no match.
bool Is_Lotus_Server(const char* name)
{
    return name && (strcasecmp(name, "QPW") == 0 || strcasecmp(name, "123W") == 0);
}

// An empty or null program removes the service's entry; an empty service is ignored.
void Set_DDE_Server_Program(const char* service, const char* program)
{
    if (!service || !*service)
        return;
    const std::string key = platform::DdeServiceTitle(service);
    if (!program || !*program)
        g_server_programs.erase(key);
    else
        g_server_programs[key] = program;
}

void Clear_DDE_Server_Programs()
{
    g_server_programs.clear();
}

void Read_DDE_Server_Programs()
{
    // A service whose value cannot be read keeps the program it already had, as nothing is cleared
    // first.
    for (const char* service : DDE_SERVER_SERVICES)
    {
        std::string command;
        if (ReadRegistryString(DDE_SERVERS_KEY, service, "", command, DDE_SERVER_COMMAND_LIMIT) ==
            kRegistryOk)
            Set_DDE_Server_Program(service, command.c_str());
    }
}

// Writes to the output and shows no message box. A code of 0 means there is no system error to
// add, and an empty server or topic shortens the header.
void Report_DDE_Error(const char* server, const char* topic, const char* message, uint32_t code)
{
    Get_Spreadsheet_Shell().Play_Message_Beep(5);
    char header[300];
    if (!server || !*server)
        std::snprintf(header, sizeof header, " DDE Error: No server specified");
    else if (!topic || !*topic)
        std::snprintf(header, sizeof header, " DDE Error: Server %s", server);
    else
        std::snprintf(header, sizeof header, " DDE Error: Server %s, Topic %s", server, topic);
    std::string body = header;
    if (code)
        body += " - " + std::string(platform::DdeErrorText(code));
    if (message && *message)
        body += std::string("\n ") + message;
    // Holds the 300 characters the format allows, the two line feeds and the NUL, 303 bytes in
    // all.
    char report[304];
    std::snprintf(report, sizeof report, "\n%.300s\n", body.c_str());
    Append_Command_Text(report, 0, 1, COMMAND_TARGET_OUTPUT);
}

// Appends to the text, which must already be terminated, and returns the whole length. Row 5,
// column 3 and then the range end 9, 4 give "R5C3:R9C4", or "C5..D9" in the other form. Rows and
// columns count from 1; a smaller one shows a message and returns 0.
int Format_DDE_Cell_Id(int r1c1, int range_end, long row, long column, char* text, size_t size)
{
    if (!text || row < 1 || column < 1 || size == 0)
    {
        Show_Sheet_Message("Internal Spreadsheet Error: Bad parameters in DDE Cell ID function.",
                           MESSAGE_ERROR);
        return 0;
    }
    const size_t length = std::strlen(text);
    // A full buffer is left as it is; going on would make size - length wrap around.
    if (length >= size)
        return static_cast<int>(length);
    if (r1c1)
        std::snprintf(text + length, size - length, range_end ? ":%c%li%c%li" : "%c%li%c%li", Row_Letter(),
                      row, Column_Letter(), column);
    else
    {
        char letters[8];
        // Column_Letters counts columns from 0.
        Column_Letters(letters, column - 1);
        std::snprintf(text + length, size - length, range_end ? "..%s%li" : "%s%li", letters, row);
    }
    return static_cast<int>(std::strlen(text));
}

// Asks the System topic for its tab-separated list and compares names without regard to case. A
// server that cannot be reached or gives no list counts as not having the topic.
int16_t Server_Has_Topic(const char* server, const char* topic)
{
    if (!g_client || !server || !topic)
        return 0;
    const platform::DdeConversation system = g_client->Connect(server, "System");
    if (!system)
        return 0;
    const std::optional<std::string> topics = g_client->Transaction(
        system, platform::XTYP_REQUEST, platform::CF_TEXT, "Topics", "", TRANSACTION_TIMEOUT);
    Disconnect(system);
    if (!topics)
        return 0;
    size_t start = 0;
    // The last name has no tab after it: its end is the text's size, and start then moves one past
    // that, which ends the loop.
    while (start <= topics->size())
    {
        size_t end = topics->find('\t', start);
        if (end == std::string::npos)
            end = topics->size();
        std::string name = topics->substr(start, std::min<size_t>(end - start, 300));
        // The list may end in a line end and a NUL. The NUL has to go as well, or it would hide
        // the line end before it from this test.
        while (!name.empty() && (name.back() == '\r' || name.back() == '\n' || name.back() == '\0'))
            name.pop_back();
        if (strcasecmp(name.c_str(), topic) == 0)
            return 1;
        start = end + 1;
    }
    return 0;
}

// Compares addresses only and does not read the sheet, so it may be asked about a sheet whose
// record is already freed.
DDE_Link* Find_DDE_Link(const Sheet* sheet)
{
    for (DDE_Link* link = g_links; link; link = link->next)
        if (link->sheet == sheet)
            return link;
    return nullptr;
}

// Returns 0 on failure, 1 when the sheet is made, and 2 when the import gives the accepted outcome
// instead of a sheet. The link stays the caller's unless Make_Link_Live has listed it; nothing is
// deleted here.
int16_t Start_DDE_Link(DDE_Link* link)
{
    if (!link || !Init_DDE())
        return 0;
    // Cleared so that an item without a readable range does not keep the range of an earlier
    // start.
    link->first_row = link->last_row = link->first_column = link->last_column = 0;
    link->hold = 0;
    const bool excel = Is_Excel_Server(link->server);
    const bool lotus = Is_Lotus_Server(link->server);
    // Folders written with backslashes read the same as with slashes here.
    if (excel)
        Split_Excel_Topic(link);

    // Two sheets sending back to the same cells would overwrite each other, so this is refused
    // before any connection is made. A link that only reads is not checked.
    if (link->send_back && (excel || lotus) &&
        Find_Open_Excel_Range(nullptr, excel ? 1 : 0, link->file[0] ? link->file : nullptr, link->topic,
                              link->item))
    {
        char text[300];
        std::snprintf(
            text, sizeof text,
            "Error: Cells from %.100s!%.100s\nare open in another spreadsheet and cannot be used twice for "
            "updates",
            link->topic, link->item);
        Show_Sheet_Message(text, MESSAGE_ERROR);
        return 0;
    }

    const std::optional<std::string> data = Connect_And_Request(link);
    if (!data)
        return 0;

    const Text_Import_Result made =
        Text_To_Sheet(data->c_str(), link->keep_file, excel ? 1 : 0, 0, 0, excel ? "\t" : nullptr, 0, 1, 1);
    if (made.outcome == TEXT_IMPORT_ACCEPTED)
    {
        Close_Start(link, 2);
        return 2;
    }
    Sheet* sheet = made.outcome == TEXT_IMPORT_SHEET ? made.sheet : nullptr;
    // link->sheet is not set yet, so Close_Start ends the conversation and renames nothing.
    if (!sheet || !Is_Live_Sheet(sheet))
        return Close_Start(link, 0);
    link->sheet = sheet;
    // The name rows are part of the server's range, so the size check and Resize_DDE_Link have to
    // count them.
    link->get_names = sheet->dde_names_rows;

    char note[200];
    std::snprintf(note, sizeof note, "%.40s|%.80s!%.40s", link->server, link->topic, link->item);
    Set_Data_Source_Note(sheet, note, 0, FILE_DDE_LINK);
    Copy_Text(sheet->file_name, sizeof sheet->file_name, "DDE Link");
    sheet->file_type = FILE_DDE_LINK;
    sheet->read_file_type = FILE_DDE_LINK;
    // Named after the source note, which names a page by its source otherwise.
    Name_Linked_Page(sheet);
    Apply_DDE_Link_Names(sheet, link->names);
    // The names are now on the sheet, and a listed link may live long, so their memory is given
    // back.
    link->names.clear();
    link->names.shrink_to_fit();
    if (excel)
    {
        // "[a.xls]Sheet1" gives the worksheet "Sheet1"; a topic without a bracket gives an empty
        // one.
        const char* bracket = std::strchr(link->topic, ']');
        Copy_Text(sheet->source_worksheet, sizeof sheet->source_worksheet, bracket ? bracket + 1 : "");
        Copy_Text(sheet->source_range, sizeof sheet->source_range, link->item);
        if (!link->file[0])
        {
            // The workbook is what the topic names between its brackets.
            const char* open = std::strchr(link->topic, '[');
            if (open && bracket && bracket > open + 1)
                Copy_Text(link->file, sizeof link->file, std::string(open + 1, bracket));
        }
    }
    else if (lotus)
        Copy_Text(link->file, sizeof link->file, link->topic);
    Set_Sheet_Saved(sheet, 1, 1);
    Keep_Link_Texts(sheet, link);

    // A copy once: Close_Start ends the conversation and replaces the "DDE Link" name set above.
    if (!link->hot_link && !link->send_back)
        return Close_Start(link, 1);

    Read_Item_Range(link);
    return Make_Link_Live(link, sheet);
}

// Returns 0 and does nothing for a sheet that is already linked or lacks an application, topic or
// item. The link made here is deleted on failure and after a copy once; otherwise the list owns
// it.
int16_t Reconnect_DDE_Link(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !sheet->link_application[0] || !sheet->link_topic[0] ||
        !sheet->link_item[0] || Find_DDE_Link(sheet) || !Init_DDE())
        return 0;
    auto* link = new DDE_Link;
    Copy_Text(link->server, sizeof link->server, sheet->link_application);
    Copy_Text(link->topic, sizeof link->topic, sheet->link_topic);
    Copy_Text(link->item, sizeof link->item, sheet->link_item);
    Copy_Text(link->file, sizeof link->file, sheet->link_path);
    // Taken before the sheet's marks are cleared just below, as the link is then the only place
    // that holds them. After a failed request the marks stay cleared.
    link->hot_link = sheet->dde_hot_link ? 1 : 0;
    link->send_back = sheet->dde_send_back ? 1 : 0;
    link->keep_file = 1;
    // Until the link lives again the sheet is ordinary data.
    sheet->dde_hot_link = 0;
    sheet->dde_send_back = 0;
    if (Is_Excel_Server(link->server))
        Split_Excel_Topic(link);
    // link->sheet is set only after this succeeds, so a failed request does not rename the sheet
    // through Close_Start.
    const std::optional<std::string> data = Connect_And_Request(link);
    if (!data)
    {
        delete link;
        return 0;
    }
    link->sheet = sheet;
    Read_Item_Range(link);
    // The file keeps no count of the range's name rows: a range one row longer than the sheet
    // begins with its names.
    const int32_t range_rows = link->first_row > 0 ? link->last_row - link->first_row + 1 : 0;
    // The item R1C1:R6C3 on a sheet of 5 rows spans 6 rows, so its first row is taken as names.
    link->get_names = static_cast<int16_t>(range_rows == sheet->row_count + 1 ? 1 : 0);
    sheet->dde_names_rows = link->get_names;
    // The server's data as they are now, into the rows the sheet has; its column names stay.
    const char* text = data->c_str();
    // Passes over one line for each name row. A text that has no further line feed is used up, and
    // no cells are entered.
    for (int16_t names = link->get_names; names > 0 && *text; --names)
    {
        const char* line_end = std::strchr(text, '\n');
        text = line_end ? line_end + 1 : text + std::strlen(text);
    }
    sheet->dde_receiving = 1;
    // The name lines are gone already, hence the 0; DDE_Callback passes the whole text together
    // with the count of name rows.
    const int16_t entered = Parse_Text_Cells(sheet, 0, nullptr, text);
    sheet->dde_receiving = 0;
    if (entered)
        Set_Sheet_Changed(sheet, 1, 0);
    Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    Keep_Link_Texts(sheet, link);
    if (!link->hot_link && !link->send_back)
    {
        // A copy once: the sheet keeps its file and name.
        Disconnect(link->conversation);
        delete link;
        return 1;
    }
    return Make_Link_Live(link, sheet);
}

// Ends the link and frees it; 0 when the sheet has none. With keep set, the sheet's file name and
// type stay as they are.
int16_t Remove_DDE_Link(Sheet* sheet, int16_t keep)
{
    DDE_Link* link = Find_DDE_Link(sheet);
    if (!link)
        return 0;
    // Taken off the list before the sheet is changed, so an event for this conversation no longer
    // finds the link.
    Disconnect(link->conversation);
    link->conversation = 0;
    Unlist_Link(link);
    // The sheet is closing or its record is gone: only the link is freed and the sheet is not
    // touched.
    if (!Is_Linked_Sheet_Live(sheet))
    {
        delete link;
        return 1;
    }
    // The old value is put back at the end rather than 0, since a caller may have set the mark
    // itself.
    const int16_t was_busy = sheet->busy;
    sheet->busy = 1;
    Clear_Link_Marks(sheet);
    // Has to come before the delete, as the texts are copied out of the link.
    Keep_Link_Texts(sheet, link);
    delete link;
    if (!keep)
    {
        Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
        if (sheet->window && shell.Is_Valid_Window(sheet->window))
        {
            Copy_Text(sheet->file_name, sizeof sheet->file_name, "New Data");
            sheet->file_type = FILE_BOOK;
            sheet->read_file_type = FILE_BOOK;
            Update_Sheet_Title(sheet);
        }
    }
    sheet->busy = was_busy;
    return 1;
}

// Stops the advise loop, fits the item to the sheet's present size and starts the loop again. It
// needs a hot link with an open conversation and a readable range, and returns 0 otherwise.
int16_t Resize_DDE_Link(Sheet* sheet)
{
    DDE_Link* link = Find_DDE_Link(sheet);
    if (!link || !Is_Live_Sheet(sheet) || !sheet->dde_hot_link || !link->conversation ||
        link->first_row < 1 || link->first_column < 1 || !g_client)
        return 0;
    const uint32_t format = Advise_Format(link);
    bool stopped = false;
    if (!sheet->dde_advise_hold)
    {
        // Sent with the old item, since the server knows the running loop by it; link->item
        // changes only afterwards.
        stopped = g_client
                      ->Transaction(link->conversation, platform::XTYP_ADVSTOP, format, link->item, "",
                                    TRANSACTION_TIMEOUT)
                      .has_value();
        if (!stopped)
            Report_DDE_Error(link->server, link->topic,
                             "DDE service could not stop advisory link on resizing sheet",
                             g_client->LastError());
    }
    // From row 2 with 5 sheet rows the range ends at row 7 when a name row comes first, and at row
    // 6 when not.
    link->last_row = link->first_row + sheet->row_count - (link->get_names ? 0 : 1);
    link->last_column = link->first_column + sheet->column_count - 1;
    char item[DDE_LINK_TEXT_SIZE] = "";
    if (Is_Excel_Server(link->server))
    {
        if (stopped)
        {
            Format_DDE_Cell_Id(1, 0, link->first_row, link->first_column, item, sizeof item);
            Format_DDE_Cell_Id(1, 1, link->last_row, link->last_column, item, sizeof item);
        }
    }
    else
    {
        const char* colon = std::strchr(link->item, ':');
        if (!colon)
            return 0;
        // Copies the page and its colon: in "A:B2..D9" the colon is at 1, so the size of 3 holds
        // "A:" and the NUL. The new cells are appended to that.
        Copy_Text(item, static_cast<size_t>(colon - link->item) + 2, link->item);
        if (stopped)
        {
            Format_DDE_Cell_Id(0, 0, link->first_row, link->first_column, item, sizeof item);
            Format_DDE_Cell_Id(0, 1, link->last_row, link->last_column, item, sizeof item);
        }
    }
    Copy_Text(link->item, sizeof link->item, item);
    if (sheet->dde_advise_hold)
        return 1;
    if (!g_client->Transaction(link->conversation, platform::XTYP_ADVSTART | platform::XTYPF_ACKREQ, format,
                               link->item, "", TRANSACTION_TIMEOUT))
    {
        Report_DDE_Error(link->server, link->topic,
                         "DDE service could not restart advisory link on resizing sheet",
                         g_client->LastError());
        return 0;
    }
    // The sheet's copy follows only once the server has accepted the new item.
    Copy_Text(sheet->link_item, sizeof sheet->link_item, link->item);
    return stopped ? 1 : 0;
}

// Handles the end of a conversation and new data; other events return 0.
uint32_t DDE_Callback(const platform::DdeCallbackEvent& event)
{
    if (event.type == platform::XTYP_DISCONNECT)
    {
        DDE_Link* link = Find_By_Conversation(event.conversation);
        if (link && Is_Linked_Sheet_Live(link->sheet))
        {
            // The conversation is over already; zeroing it keeps Remove_DDE_Link from
            // disconnecting it again.
            link->conversation = 0;
            // Set apart from the marks Remove_DDE_Link clears, so it still shows afterwards that
            // the server ended the link.
            link->sheet->dde_broken = 1;
            Remove_DDE_Link(link->sheet, 0);
        }
        return 0;
    }
    if (event.type != platform::XTYP_ADVDATA)
        return 0;
    DDE_Link* link = Find_By_Conversation(event.conversation);
    // Data that have no live sheet, or come while the sheet is sending, are acknowledged and
    // dropped.
    if (!link || !Is_Linked_Sheet_Live(link->sheet) || link->sheet->dde_sending)
        return platform::DDE_FACK;
    Sheet* sheet = link->sheet;
    Get_DDE_Window_Services().Show_Busy_Cursor();
    sheet->dde_receiving = 1;
    if (event.format == platform::CF_TEXT)
    {
        // The text is ended where the server's data end, whatever they hold.
        const std::string text(event.data.c_str());
        if (Parse_Text_Cells(sheet, sheet->dde_names_rows, nullptr, text.c_str()))
            Set_Sheet_Changed(sheet, 1, 0);
    }
    else if (event.format == g_xltable_format)
        Apply_XlTable(sheet, link, sheet->dde_names_rows, event.data);
    else
        Report_DDE_Error(link->server, link->topic, "Unknown DDE format received on update!", 0);
    sheet->dde_receiving = 0;
    Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    Sheet_View_Options* view = sheet->view_options;
    // The summary is switched off while the update runs, and its old setting is kept for
    // afterwards.
    const int16_t summary = view ? view->print_data_summary : 0;
    if (view)
        view->print_data_summary = 0;
    Update_Sheet_To_Server(sheet, TO_SERVER, 0);
    // The update may have closed the sheet or replaced its options, so the setting goes back only
    // into the same record.
    if (view && Is_Live_Sheet(sheet) && sheet->view_options == view)
        view->print_data_summary = summary;
    // Factor cells that show another text than the server sent are refreshed by the window's
    // handler at the timer's event.
    if (Is_Live_Sheet(sheet) && sheet->dde_refresh_pending)
        Get_DDE_Window_Services().Start_Sheet_Timer(sheet, DDE_REFRESH_TIMER_MS);
    return platform::DDE_FACK;
}

// Works in either order with Init_DDE: a client that already has an endpoint is reported at once,
// otherwise Init_DDE reports it later. Null removes the hook.
void Set_DDE_Endpoint_Hook(DDE_Endpoint_Hook hook)
{
    g_endpoint_hook = hook;
    if (hook && g_client && g_client->Endpoint())
        hook(*g_client->Endpoint());
}

// Returns 0 at once while there is no client, before Init_DDE or after Release_DDE.
int Process_DDE_Messages(int milliseconds)
{
    return g_client ? g_client->ProcessPending(std::chrono::milliseconds(milliseconds)) : 0;
}

// Only the pointer is kept, so the services must outlive their use here. Null goes back to the
// silent ones.
void Set_DDE_Window_Services(DDE_Window_Services* services)
{
    g_window_services = services ? services : &g_silent_window_services;
}

DDE_Window_Services& Get_DDE_Window_Services()
{
    return *g_window_services;
}

// For a link whose start failed or that was copied once, as well as for a listed one. The first
// kind has no open conversation left, so only a listed link is disconnected. A link that
// Remove_DDE_Link has freed must not be passed.
void Free_DDE_Link(DDE_Link* link)
{
    if (!link)
        return;
    if (Unlist_Link(link))
        Disconnect(link->conversation);
    delete link;
}

void Release_DDE()
{
    while (g_links)
    {
        DDE_Link* link = g_links;
        // The head moves on before the link is deleted, as its next pointer is gone afterwards.
        g_links = link->next;
        Disconnect(link->conversation);
        delete link;
    }
    // Only after the loop, because Disconnect does nothing without a client. The cleared format
    // makes a later Init_DDE start from the beginning.
    g_client.reset();
    g_xltable_format = 0;
}
