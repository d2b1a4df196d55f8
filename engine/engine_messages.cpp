/*
 * Takes what the engine server sends by two routes: DispatchEngineMessage for codes with a byte
 * payload, HandleEngineServerPost for posts that carry a number. Both turn away a sender that is
 * not the engine server before acting on the content. Payload fields are read through TextAt and
 * Int32At and passed on to the keyword lists, the shell, the status lines or the project. At both
 * entry points 1 means the message was taken and 0 that it was not.
 */
#include "engine/engine_messages.h"

#include "engine/engine_run.h"
#include "engine/engine_server.h"
#include "engine/engine_shell.h"
#include "engine/engine_windows.h"
#include "engine/keyword_lists.h"
#include "engine/server_watch.h"
#include "engine/status_lines.h"
#include "pipeline/current_project.h"
#include "platform/server_temp_names.h"

#include <limits>
#include <new>
#include <string>
#include <vector>

namespace
{

constexpr std::size_t kCategoryBytes = 4;
// Two 32-bit integers: the category, then the number of names.
constexpr std::size_t kKeywordHeaderBytes = 8;
// One byte for the kind, then a 32-bit status number.
constexpr std::size_t kFaultPayloadBytes = 5;

// The text at `offset` up to its zero byte or the end of the bytes; `next` becomes the offset
// after the zero byte (or the end).
std::string_view TextAt(std::string_view bytes, std::size_t offset, std::size_t* next = nullptr)
{
    // substr throws when the offset lies past the end, so such an offset is answered here with an
    // empty text.
    if (offset >= bytes.size())
    {
        if (next != nullptr)
            *next = bytes.size();
        return std::string_view();
    }
    const std::string_view rest = bytes.substr(offset);
    const std::size_t zero = rest.find('\0');
    // For "ab", a zero byte and "cd", offset 0 gives "ab" with next 3, and offset 3 gives "cd"
    // with next 5, the end.
    const std::string_view text = zero == std::string_view::npos ? rest : rest.substr(0, zero);
    if (next != nullptr)
        *next = zero == std::string_view::npos ? bytes.size() : offset + zero + 1;
    return text;
}

// The little-endian 32-bit integer at `offset`; the caller has checked that its bytes are there.
std::int32_t Int32At(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    // The bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300. The cast to unsigned char keeps a byte
    // of 0x80 or more from being sign-extended over the higher bits.
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return static_cast<std::int32_t>(value);
}

int AddKeywords(std::string_view payload)
{
    if (payload.size() < kKeywordHeaderBytes)
        return 0;
    const std::int32_t category = Int32At(payload, 0);
    const std::int32_t count = Int32At(payload, 4);
    // The name list itself takes memory too; running out of it ends this message, never the
    // endpoint's handler.
    try
    {
        std::vector<std::string_view> names;
        std::size_t offset = kKeywordHeaderBytes;
        // The count comes from the message, so the payload's end limits the loop as well; a
        // negative count gives no names. The names are views into the payload and last only as
        // long as it does.
        for (std::int32_t i = 0; i < count && offset < payload.size(); ++i)
            names.push_back(TextAt(payload, offset, &offset));
        if (GetKeywordLists().AddEngineKeywords(category, names))
            GetEngineShell().RecolourEngineWindows();
    }
    catch (const std::bad_alloc&)
    {
        GetEngineShell().ShowMessage("Error creating keyword list.", 2);
    }
    // Also reached after the memory error, so the message counts as taken once its header is
    // complete.
    return 1;
}

int RemoveKeywords(std::string_view payload)
{
    if (payload.size() < kCategoryBytes)
        return 0;
    const std::int32_t category = Int32At(payload, 0);
    // Takes a single name, unlike AddKeywords, which reads a list.
    if (GetKeywordLists().RemoveEngineKeywords(category, TextAt(payload, kCategoryBytes)))
        GetEngineShell().RecolourEngineWindows();
    return 1;
}

int ResetKeywords(std::string_view payload)
{
    if (payload.size() < kCategoryBytes)
        return 0;
    if (GetKeywordLists().RemoveKeywordCategory(Int32At(payload, 0)))
        GetEngineShell().RecolourEngineWindows();
    return 1;
}

EEngineBoxIcon BoxIcon(unsigned char code)
{
    switch (code)
    {
    case 1:
        return EEngineBoxIcon::eInformation;
    case 2:
        return EEngineBoxIcon::eWarning;
    case 3:
        return EEngineBoxIcon::eError;
    case 4:
        return EEngineBoxIcon::eQuestion;
    // Code 0 and those above 4 show the box without an icon.
    default:
        return EEngineBoxIcon::eNone;
    }
}

// These codes are acknowledged with 1 and nothing else is done; an unknown code gets 0.
bool IsIgnoredCode(std::uint64_t code)
{
    switch (code)
    {
    case 9004:
    case 9005:
    case 9006:
    case 9012:
    case 9014:
    case 9017:
    case 9018:
        return true;
    default:
        return false;
    }
}

} // namespace

int DispatchEngineMessage(const platform::EndpointPeer& sender, std::uint64_t code, std::string_view payload)
{
    if (!IsEngineServerPeer(sender))
        return 0;
    // Lives until the function returns, so each handler called below runs inside the scope.
    const CEngineServerMessageScope inHand;
    // Handled before the test for an empty payload, so an empty message box is answered with 1
    // although nothing is shown.
    if (code == ENGMSG_MESSAGE_BOX)
    {
        ShowEngineMessageBox(payload);
        return 1;
    }
    if (payload.empty())
        return 0;
    if (IsIgnoredCode(code))
        return 1;
    switch (code)
    {
    case ENGMSG_WORKING_DIRECTORY:
        GetEngineShell().SetEngineWorkingFolder(std::string(TextAt(payload, 0)));
        return 1;
    case ENGMSG_ADD_KEYWORDS:
        return AddKeywords(payload);
    case ENGMSG_REMOVE_KEYWORDS:
        return RemoveKeywords(payload);
    case ENGMSG_RESET_KEYWORDS:
        return ResetKeywords(payload);
    case ENGMSG_OUTPUT_TEXT:
        GetEngineShell().AppendToInputWindow(std::string(TextAt(payload, 0)));
        return 1;
    case ENGMSG_STATUS_CODE:
        OnEngineStatusLine(TextAt(payload, 0));
        return 1;
    case ENGMSG_COMMAND_ERROR:
        // OnEngineFault makes this test too but returns nothing; it is repeated so that the sender
        // gets 0 for a short payload.
        if (payload.size() < kFaultPayloadBytes)
            return 0;
        OnEngineFault(payload);
        return 1;
    default:
        return 0;
    }
}

void ShowEngineMessageBox(std::string_view payload)
{
    if (payload.empty())
        return;
    std::size_t messageOffset = 0;
    // Byte 0 is the icon code and the caption starts at 1. With "Run" as caption, its zero byte is
    // at 4 and messageOffset becomes 5, so this must run before the message is read.
    std::string caption(TextAt(payload, 1, &messageOffset));
    std::string message(TextAt(payload, messageOffset));
    if (caption.empty())
        caption = "Quarnel";
    if (message.empty())
        message = "Fault: no message set in %message";
    GetEngineShell().ShowEngineMessageBox(BoxIcon(static_cast<unsigned char>(payload[0])), caption, message);
}

void OnEngineFault(std::string_view payload)
{
    if (payload.size() < kFaultPayloadBytes)
        return;
    CProject* project = GetCurrentProject();
    const auto kind = static_cast<unsigned char>(payload[0]);
    // Every fault counts against the run, whether or not the project waits for a notification.
    if (kind == 0)
    {
        CountEngineRunFault();
        GetEngineShell().NoteEngineFault();
    }
    // Kinds 0 and 1 both settle a pending wait, 0 as a fault and 1 as none; other kinds are
    // ignored.
    if (project == nullptr || kind > 1 || !project->IsFaultPending())
        return;
    const bool isFault = kind == 0;
    project->SetFaultStatus(Int32At(payload, 1), isFault);
    GetEngineShell().ShowCommandErrorNotice(isFault);
}

// Gives 1 when the shell appended the file, -1 when it could not, and 0 when no file name could be
// made from the number.
int AppendServerOutputFile(std::uint32_t number)
{
    std::string path;
    if (!platform::MakeTempFileName(number, path, platform::MakeTempPrefix('Q', "S")))
        return 0;
    return GetEngineShell().AppendServerOutput(path) ? 1 : -1;
}

bool TakeServerOutputFile(std::uint32_t number)
{
    // Only -1 holds back the reply to the server; a number that gave no file name is acknowledged
    // as well.
    if (AppendServerOutputFile(number) < 0)
        return false;
    PostToEngineServer(eOutputFileTaken, 0, 0);
    return true;
}

int HandleEngineServerPost(const platform::EndpointPeer& sender, std::uint32_t message, std::int64_t wParam,
                           std::int64_t)
{
    if (message != eServerReady && message != eServerOutputFile)
        return 0;
    if (!IsEngineServerPeer(sender))
        return 0;
    // Noted once the sender is known, so a post with an unusable number still counts as activity.
    NoteEngineServerActivity();
    if (message == eServerReady)
    {
        OnEngineServerReady();
        return 1;
    }
    // Checked before narrowing to 32 bits: 4294967296 would otherwise become 0 and name a
    // different file.
    if (wParam < 0 || wParam > std::numeric_limits<std::uint32_t>::max())
        return 0;
    // The result is not passed on: the post counts as taken even when the file could not be
    // appended.
    TakeServerOutputFile(static_cast<std::uint32_t>(wParam));
    return 1;
}
