// The component configuration file lives in the user's folder and may be edited by hand.

#include "core/component_config.h"
#include "core/exceptions.h"

#include <cstdint>
#include <pugixml.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pugi::xml_document document;
    if (!document.load_buffer(data, size))
        return 0;
    GetSavedComponentConfig() = CComponentList();
    try
    {
        for (pugi::xml_node component : document.document_element().children("Component"))
            AddComponentFromXml(component);
        EnsureDefaultComponents();
        pugi::xml_document written;
        WriteComponentsXml(written.append_child("QXConfig"));
    }
    catch (const CHLCException&)
    {
        // Refusing a bad file with the program's message is the expected outcome.
    }
    return 0;
}
