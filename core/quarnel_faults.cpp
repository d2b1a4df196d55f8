/*
 * Turns a fault record into text, such as "Warning 12, code".
 */
#include "core/quarnel_faults.h"

#include "core/format_string.h"

std::string CQuarnelFaults::GetText() const
{
    return FormatString("%s %ld, code", m_isFault ? "Fault" : "Warning", static_cast<long>(m_code));
}
