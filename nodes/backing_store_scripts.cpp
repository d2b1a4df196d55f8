/*
 * Turns caller-supplied names and paths into engine statements by filling the templates of
 * backing_store_templates.h. The builders that take a path check it first, then gather their
 * placeholder values in one string of defines and hand it with the template to
 * ProcessNodeTemplate. They keep no state between calls, so they can be called in whatever order
 * the caller needs.
 */
#include "nodes/backing_store_scripts.h"

#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "engine/template_defines.h"
#include "nodes/backing_store_templates.h"
#include "nodes/script_values.h"

std::string MakeJobPreamble()
{
    return std::string(kJobPreamble);
}

std::string BuildSetWorkingDirectoryScript(const std::string& folder)
{
    RequireInputs({Value("working folder", folder)});
    return ProcessNodeTemplate(
        "BuildSetWorkingDirectoryScript",
        MakeDefine("WorkingFolder", EngineStringText(ToForwardSlashes(folder), "working folder")),
        kSetWorkingDirectoryTemplate);
}

std::string BuildStoreScript(const std::string& dataStoreFile, const std::vector<std::string>& names,
                             const std::string& testName)
{
    RequireInputs({Value("data store file", dataStoreFile)});
    std::string defines;
    defines += MakeDefine("Filename", EngineStringText(dataStoreFile, "data store file"));
    defines += MakeDefine("StructureNames", JoinStrings(names, ","));
    defines += MakeDefine("TestName", testName);
    // The template's #if tests this number, not the name itself: an empty test name gives 0 and
    // drops the whole NVALUES block.
    defines += MakeDefineInt("HasTestName", !testName.empty() ? 1 : 0);
    return ProcessNodeTemplate("BuildStoreScript", defines, kStoreTemplate);
}

std::string BuildRetrieveScript(const std::string& dataStoreFile, const std::vector<std::string>& names,
                                const std::string& testName)
{
    RequireInputs({Value("data store file", dataStoreFile)});
    std::string defines;
    defines += MakeDefine("Filename", EngineStringText(dataStoreFile, "data store file"));
    defines += MakeDefine("Names", JoinStrings(names, ","));
    defines += MakeDefine("TestName", testName);
    defines += MakeDefineInt("HasTestName", !testName.empty() ? 1 : 0);
    // An empty list gives "1", which adds LIST=all and also switches off the catalogue search,
    // even when HasTestName is 1.
    defines += MakeDefine("EmptyNames", names.empty() ? "1" : "0");
    return ProcessNodeTemplate("BuildRetrieveScript", defines, kRetrieveTemplate);
}
