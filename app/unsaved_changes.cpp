#include "app/unsaved_changes.h"

#include "app/message_boxes.h"
#include "app/project_commands.h"
#include "core/exceptions.h"
#include "core/xml_file.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "project_files/project_xml.h"

#include <optional>
#include <pugixml.hpp>
#include <string>

namespace
{

// The project file of the saved state; nothing for a project that could not be written then.
std::optional<std::string> g_savedProjectText;

// The text the project would be saved as; nothing when it cannot be written.
std::optional<std::string> ProjectFileText(const CProject& project)
{
    pugi::xml_document document;
    try
    {
        WriteProjectXml(project, document);
    }
    catch (const CHLCException&)
    {
        return std::nullopt;
    }
    return XmlDocumentText(document);
}

} // namespace

void MarkCurrentProjectSaved()
{
    const CProject* project = GetCurrentProject();
    g_savedProjectText = project != nullptr ? ProjectFileText(*project) : std::nullopt;
}

bool CurrentProjectHasUnsavedChanges()
{
    const CProject* project = GetCurrentProject();
    if (project == nullptr)
        return false;
    return ProjectFileText(*project) != g_savedProjectText;
}

bool MayDiscardCurrentProject()
{
    if (!CurrentProjectHasUnsavedChanges())
        return true;
    const std::string question = "Save changes to the project " + GetCurrentProject()->GetName() + "?";
    switch (AskQuestion(question, kQuestionYesNoCancel | kQuestionIconExclamation, 1))
    {
    case kAnswerYes:
        return SaveProjectCommand(1009);
    case kAnswerNo:
        return true;
    default:
        return false;
    }
}
