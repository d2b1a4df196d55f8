// Project and session files come from the user and from the breeding database TVX.

#include "core/exceptions.h"
#include "pipeline/analysis_options.h"
#include "pipeline/project.h"
#include "project_files/project_xml.h"

#include <cstdint>
#include <cstring>
#include <pugixml.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool initialised = (InitAnalysisOptions(), true);
    (void)initialised;
    pugi::xml_document document;
    if (!document.load_buffer(data, size))
        return 0;
    const pugi::xml_node root = document.document_element();
    CProject project(CProject::eNoSinglePipeline, "");
    try
    {
        if (std::strcmp(root.name(), "Session") == 0)
            ReadSessionXml(project, root);
        else
            ReadProjectXml(project, root);
        pugi::xml_document written;
        WriteProjectXml(project, written);
    }
    catch (const CHLCException&)
    {
        // Refusing a bad file with the program's message is the expected outcome.
    }
    return 0;
}
