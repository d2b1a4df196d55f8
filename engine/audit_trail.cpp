/*
 * Holds script texts in a queue bounded by bytes, in one static record that the functions here
 * reach through Trail(). A new script joins at the back, then the oldest leave from the front
 * until the total fits, and the count of those feeds the notice.
 */
#include "engine/audit_trail.h"

#include "core/format_string.h"

namespace
{

struct AuditTrail
{
    std::deque<std::string> scripts;
    std::size_t bytes = 0;
    std::size_t dropped = 0;
};

AuditTrail& Trail()
{
    static AuditTrail trail;
    return trail;
}

} // namespace

void RecordAuditTrailScript(const std::string& text)
{
    if (text.empty())
        return;
    AuditTrail& trail = Trail();
    trail.scripts.push_back(
        text.size() > kAuditTrailLimitBytes ? text.substr(text.size() - kAuditTrailLimitBytes) : text);
    trail.bytes += trail.scripts.back().size();
    // With an 8 MiB limit, 5 MiB followed by 4 MiB makes 9, so the first script goes and 4 MiB
    // remain.
    while (trail.bytes > kAuditTrailLimitBytes && trail.scripts.size() > 1)
    {
        trail.bytes -= trail.scripts.front().size();
        trail.scripts.pop_front();
        ++trail.dropped;
    }
}

const std::deque<std::string>& AuditTrailScripts()
{
    return Trail().scripts;
}

std::size_t DroppedAuditTrailScripts()
{
    return Trail().dropped;
}

std::string DroppedAuditTrailNotice()
{
    const std::size_t dropped = Trail().dropped;
    if (dropped == 0)
        return {};
    return FormatString("(%lu earlier script%s no longer kept.)\n", static_cast<unsigned long>(dropped),
                        dropped == 1 ? " is" : "s are");
}

void ClearAuditTrail()
{
    Trail() = AuditTrail();
}
