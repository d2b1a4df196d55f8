#pragma once

// Small engine scripts by which the program asks the engine to report back once it has run
// everything sent before: status requests and echo requests, each answered by a status line
// (message 9013, engine/status_lines.h). Every text put into an engine string has its single
// quotes doubled, so that it cannot end the string; plain texts come out unchanged.

#include <cstdint>
#include <string>
#include <string_view>

// The five lines of a status request for the code and the value, each ended by a newline:
//   SET [IN=*]
//   DELETE [redefine=y] _result_
//   PRINT [ch=_result_;ip=*;sq=y] '@<code> id=<value>';FIELD=1;DEC=0;SKIP=0
//   %SEND _result_
//   DELETE [redefine=y] _result_
// The empty text when either argument is empty.
std::string BuildStatusRequest(std::string_view code, std::string_view value);
// Dispatches the status request quietly (node-type code 12), then flushes the pending buffer.
void SendStatusRequest(std::string_view code, std::string_view value);

// The lines "SET [IN=*]", "TXCONSTRUCT [TEXT=_result_] '@<code> =''<text>'''" and
// "%SEND _result_", each ended by a newline, by which the engine sends back "@<code> ='<text>'"
// with the text's quotes doubled, so that it comes back as one quoted field. The empty text when
// either is empty.
std::string BuildEngineEcho(std::string_view code, std::string_view text);
// Dispatches BuildEngineEcho quietly. Nothing when either is empty.
void RequestEngineEcho(std::string_view code, std::string_view text);
// The same with ", Work='<folder>'" after the text (the folder in forward slashes). Nothing when
// any of them is empty.
void RequestEngineEchoWithFolder(std::string_view code, std::string_view text, std::string_view folder);

// Under the Quarnel engine, dispatches the status request "qxe" with the number; under R nothing.
void RequestPipelineCompleteNotice(std::uint32_t number);

// Keeps the path of the report page that the engine is asked to announce and, under the Quarnel
// engine, dispatches the status request "qxr" whose status line shows it. Nothing when there is no
// open project, or when `skipWhenSeveral` is set and a single-environment or QTL project has more
// than one active environment.
void RequestReportDisplay(std::string_view reportPath, bool skipWhenSeveral);
// The path that RequestReportDisplay kept, whole.
const std::string& GetReportPath();
