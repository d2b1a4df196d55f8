#include "core/exceptions.h"
#include "core/text_conversion.h"
#include "core/xml_file.h"
#include "engine/engine_shell.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "platform/safe_save.h"
#include "project_files/project_data_services.h"
#include "project_files/project_files.h"
#include "project_files/project_xml.h"

#include <pugixml.hpp>
#include <string>

namespace
{

// Project files have carriage-return line-feed line ends.
std::string WithCrLf(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (const char c : text)
    {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

} // namespace

bool WriteProjectFile(const std::string& path)
{
    const CProject* project = GetCurrentProject();
    if (project == nullptr)
        return false;

    pugi::xml_document document;
    try
    {
        WriteProjectXml(*project, document);
    }
    catch (const CHLCException& exception)
    {
        GetEngineShell().ShowMessage(exception.what(), 2);
        return false;
    }

    const std::string native = ToForwardSlashes(path);
    // A file the user made read-only stays as it is, as the spreadsheet's own files do.
    if (!platform::CheckFileWritable(native,
                                     [](const std::string& text) { GetEngineShell().ShowMessage(text, 2); }))
        return false;
    const platform::FileResult saved =
        platform::SaveFileReplacing(native, WithCrLf(XmlDocumentText(document)));
    if (!saved.Succeeded())
    {
        GetEngineShell().ShowMessage("Project not saved.\n" + saved.errorText, 2);
        return false;
    }
    return true;
}

bool SaveProject(const std::string& path)
{
    CProject* project = GetCurrentProject();
    if (project == nullptr)
        return false;
    // The data store beside an old project file belongs to that file: it is replaced only
    // together with it.
    if (!WriteProjectFile(path))
        return false;
    if (IsREngine())
        GetProjectDataServices().CopyRDataStoreToProject(*project, path, 0);
    else
        GetProjectDataServices().CopyDataStoreToProject(path, *project);
    return true;
}
