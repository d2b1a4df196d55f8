/*
 * Turns the chosen file kind and population into the codes of the import statement, builds that
 * statement in full and only then sends it, so a build that fails leaves the engine untouched.
 */
#include "runs/marker_import.h"

#include "core/exceptions.h"
#include "core/qtl_population.h"
#include "engine/script_dispatch.h"
#include "nodes/marker_import_scripts.h"

std::int32_t PopulationCode(const CQTLPopulation& population)
{
    const std::int32_t type = population.GetType();
    // Relies on the types from eF2 to eAMP having consecutive values; a type outside that range is
    // sent as 0.
    return type >= CQTLPopulation::eF2 && type <= CQTLPopulation::eAMP ? type : 0;
}

bool ImportMarkerData(const std::string& genotypeFile, const std::string& mapFile, int fileKind,
                      const CQTLPopulation& population, char missingValue, char separator,
                      const std::string& alleleSeparator, bool removeErrorMarkers)
{
    if (genotypeFile.empty())
        return false;
    const std::int32_t form = fileKind == kRqtlMarkerFileKind     ? kMarkerFormRqtl
                              : fileKind == kMapQtlMarkerFileKind ? kMarkerFormMapQtl
                                                                  : kMarkerFormFlapjack;
    std::string script;
    try
    {
        script = BuildMarkerImportScript(genotypeFile, mapFile, form, PopulationCode(population),
                                         missingValue, separator, alleleSeparator, removeErrorMarkers);
    }
    catch (const CHLCException&)
    {
        return false;
    }
    // True tells that the statement was handed over, not that the engine managed to import the
    // files.
    DispatchScriptNow(script, false, kNoNodeType);
    return true;
}
