/*
 * Names a population type as text and refuses values that have no name.
 */
#include "core/qtl_population.h"

#include "core/exceptions.h"
#include "core/format_string.h"

std::string CQTLPopulation::GetTypeText() const
{
    switch (m_type)
    {
    case eF2:
        return "F2";
    case eDH1:
        return "DH1";
    case eBC1:
        return "BC1";
    case eRIL:
        return "RIL";
    case eCP:
        return "CP";
    case eAMP:
        return "AMP";
    default:
        // The cast matches the %d of the format; eNotSet ends here as '0'.
        throw CQXException(FormatString("Unknown CQTLPopulation::EType '%d'", static_cast<int>(m_type)));
    }
}
