#pragma once

// The engine server's messages to the program. The server sends data messages (a code and bytes,
// in place of WM_COPYDATA) to the program's main endpoint and waits for the result; it posts 1125
// and 1126. Every message is first checked to come from the engine server the program found or
// started (engine/engine_windows.h); every payload is read within its byte count: a text without
// a zero byte ends at the count.

#include "platform/endpoint_socket.h"

#include <cstdint>
#include <string_view>

enum EEngineMessage : std::uint64_t
{
    ENGMSG_WORKING_DIRECTORY = 5901, // the engine's working folder as text
    ENGMSG_ADD_KEYWORDS = 9007,      // int32 category, int32 count, then count zero-ended names
    ENGMSG_REMOVE_KEYWORDS = 9008,   // int32 category, then for category 0 one name
    ENGMSG_RESET_KEYWORDS = 9009,    // int32 category
    ENGMSG_MESSAGE_BOX = 9010,       // byte icon, zero-ended caption, zero-ended message
    ENGMSG_OUTPUT_TEXT = 9011,       // text for the Input window
    ENGMSG_STATUS_CODE = 9013,       // a status line
    ENGMSG_COMMAND_ERROR = 9015,     // byte kind (0 fault, 1 warning), int32 code in bytes 1 to 4
};

// Decodes and acts on one data message. Returns 1 when it was handled, 0 when the sender is not
// the engine server, the code is unknown (9016 included), the payload is empty (except for 9010,
// which then does nothing) or too short for its fixed part (9007 below 8 bytes, 9008 and 9009
// below 4, 9015 below 5).
int DispatchEngineMessage(const platform::EndpointPeer& sender, std::uint64_t code, std::string_view payload);

// Message 9010: a box with only an OK button; an empty caption becomes "Quarnel", an empty
// message "Fault: no message set in %message". Nothing for an empty payload.
void ShowEngineMessageBox(std::string_view payload);

// Message 9015: a fault (kind 0) counts against the run and is told to the shell
// (CEngineShell::NoteEngineFault). With an open project waiting for a notification and a kind of
// 0 or 1, the project keeps the code as a fault (0) or warning (1) and the command error notice is
// shown. Payloads of fewer than 5 bytes and other kinds change nothing.
void OnEngineFault(std::string_view payload);

// Streams the server output file of that number (prefix MakeTempPrefix('Q', "S")) into the Output
// window; 1 when its text is there, 0 when the file does not exist, -1 when it exists but could
// not be shown.
int AppendServerOutputFile(std::uint32_t number);

// Message 1126 as the program handles it: appends the file, then tells the server with 1026 that
// the file was taken, so that the server deletes it. A file that exists but could not be shown is
// not confirmed and stays; a file that is gone is confirmed, so that the server's list of
// announced files stays in step. Returns whether 1026 was sent.
bool TakeServerOutputFile(std::uint32_t number);

// The server's posted messages, for the program's endpoint: 1125 (ready) and 1126 (an output file
// waits) from the engine server are acted on at once and give 1; anything else gives 0.
int HandleEngineServerPost(const platform::EndpointPeer& sender, std::uint32_t message, std::int64_t wParam,
                           std::int64_t lParam);
