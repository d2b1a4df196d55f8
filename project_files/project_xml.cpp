/*
 * Turns the current project into the XML tree of a project file and back, and reads session files
 * on top of that. Writing and reading both branch on the project's kind: one pipeline of a known
 * type is held as that kind's own, anything else goes through the pipeline list. The session
 * reader runs the project reader first, because that one resets the project, and then adds the
 * web-service record and the data file names. Failures leave as exceptions, so a caller may be
 * left with a partly filled project or tree and has to discard it.
 */
#include "project_files/project_xml.h"

#include "core/exceptions.h"
#include "core/tvx_information.h"
#include "core/xml_helpers.h"
#include "pipeline/project.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace
{

// Writer and readers share these names, so a changed spelling changes both sides together, and
// files saved earlier would no longer be recognised.
constexpr const char kProjectElement[] = "MireltaProject";
constexpr const char kSessionElement[] = "Session";
constexpr const char kPipelinesElement[] = "Pipelines";
constexpr const char kPipelineElement[] = "Pipeline";

void WriteKindPipeline(const CPipeline* pipeline, const char* missingText, pugi::xml_node pipelines)
{
    // By now the caller has already appended the project element and an empty "Pipelines" to the
    // tree, so after this throw the tree must not be saved.
    if (pipeline == nullptr)
        throw CQXException(missingText);
    pipeline->WriteXml(pipelines);
}

int CountPipelineElements(pugi::xml_node pipelines)
{
    // Only elements named "Pipeline" count; other children of "Pipelines" do not keep a lone
    // pipeline from being taken as the project's own.
    int count = 0;
    for (pugi::xml_node child = FindXmlChild(pipelines, kPipelineElement, false); child;
         child = NextXmlSibling(child, kPipelineElement))
        ++count;
    return count;
}

// A pipeline of one of the three kinds, made the project's own; false for any other type.
bool ReadKindPipeline(CProject& project, pugi::xml_node element, const std::string& type)
{
    // The match is exact and case-sensitive. The pipeline is built completely before SetPipeline
    // is called, so an element that throws while being read never reaches the project.
    if (type == "SEA")
        project.SetPipeline(std::make_unique<CSEAPipeline>(element));
    else if (type == "GXE")
        project.SetPipeline(std::make_unique<CGxEPipeline>(element));
    else if (type == "SEQTL")
        project.SetPipeline(std::make_unique<CSEQTLPipeline>(element));
    else
        return false;
    return true;
}

} // namespace

void WriteProjectXml(const CProject& project, pugi::xml_node parent)
{
    pugi::xml_node element = parent.append_child(kProjectElement);
    AddXmlAttribute(element, "version", "1.2");
    AddXmlAttribute(element, "name", project.GetName());
    pugi::xml_node pipelines = element.append_child(kPipelinesElement);

    switch (project.GetKind())
    {
    case CProject::eSEA:
        WriteKindPipeline(project.GetSEAPipeline(), "pSEAPipeline not set", pipelines);
        break;
    case CProject::eGxE:
        WriteKindPipeline(project.GetGxEPipeline(), "pGxEPipeline not set", pipelines);
        break;
    case CProject::eSEQTL:
        WriteKindPipeline(project.GetSEQTLPipeline(), "pSEQTLPipeline not set", pipelines);
        break;
    // Projects without a kind of their own land here, and an empty list still leaves a "Pipelines"
    // element without children, which ReadProjectXml refuses for lack of a "Pipeline".
    default:
        for (const std::unique_ptr<CPipeline>& pipeline : project.GetPipelineList())
            pipeline->WriteXml(pipelines);
        break;
    }
}

void ReadProjectXml(CProject& project, pugi::xml_node element)
{
    // Checked before the reset, so an element of the wrong name leaves the project as it was.
    CheckXmlNodeName(element, kProjectElement);
    project.Reset();
    project.SetName(GetXmlNameAttribute(element, "name", true, kMaxXmlLabelLength));

    const pugi::xml_node pipelines = FindXmlChild(element, kPipelinesElement, true);
    const pugi::xml_node first = FindXmlChild(pipelines, kPipelineElement, true);
    const std::string type = GetXmlAttribute(first, "type", true);
    // The count must be tested first, since ReadKindPipeline already changes the project. With
    // "SEA" followed by "GXE" the count is 2, nothing is set here and both go to the list below; a
    // single pipeline of another type also falls through to the list.
    if (CountPipelineElements(pipelines) == 1 && ReadKindPipeline(project, first, type))
        return;

    for (pugi::xml_node child = first; child; child = NextXmlSibling(child, kPipelineElement))
        project.AddToPipelineList(CreatePipelineFromXml(child));
}

void ReadSessionXml(CProject& project, pugi::xml_node element)
{
    CheckXmlNodeName(element, kSessionElement);
    // Has to come before the other reads: its reset would otherwise act on a project that already
    // holds session values.
    ReadProjectXml(project, FindXmlChild(element, kProjectElement, true));
    ReadSessionKORB(project, FindXmlChild(element, "KORB", true));

    const pugi::xml_node dataFile = FindXmlChild(element, "Datafile", true);
    project.SetDataFile(GetXmlNameAttribute(dataFile, "name", true, kMaxXmlPathLength));
    project.SetSummaryStatsFile(GetXmlNameAttribute(dataFile, "summarystats", false, kMaxXmlPathLength));

    if (const pugi::xml_node genotypeFile = FindXmlChild(element, "Genofile", false))
        project.SetGenotypeFile(GetXmlNameAttribute(genotypeFile, "name", true, kMaxXmlPathLength));
    if (const pugi::xml_node mapFile = FindXmlChild(element, "Mapfile", false))
        project.SetMapFile(GetXmlNameAttribute(mapFile, "name", true, kMaxXmlPathLength));
}

void ReadSessionKORB(CProject& project, pugi::xml_node element)
{
    // ReadSessionXml already insists on the element; this guards direct callers, for whom a null
    // node would otherwise pass as a record without attributes.
    if (!element)
        throw CXMLException("xml node is null");
    CTVXInformation record("", "", "", -1, 1, true);
    for (const pugi::xml_attribute attribute : element.attributes())
    {
        const std::string name = attribute.name();
        const std::string value = GetXmlAttribute(element, attribute.name(), true);
        if (name == "WebApiUrl")
            record.SetWebApiUrl(value);
        else if (name == "OutputDirectory")
            record.SetOutputDirectory(
                GetXmlNameAttribute(element, "OutputDirectory", true, kMaxXmlPathLength));
        else if (name == "WorkbenchProjectId")
        {
            // The number is kept for the project id while the query pair keeps the text as
            // written: "42abc" gives id 42 and the query value "42abc".
            record.SetProjectId(LeadingInteger(value));
            record.AddQueryParameter(name, value);
        }
        else
            record.AddQueryParameter(name, value);
    }
    // The record is filled apart and handed over last, so an attribute that throws leaves the
    // project's former record in place.
    project.SetTVXInformation(record);
}

std::int32_t LeadingInteger(std::string_view text)
{
    std::size_t position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        negative = text[position++] == '-';

    // One more than the largest positive value, 2147483648, because the negative range reaches
    // that far.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    // Clamping at every digit keeps the product small enough for 64 bits however long the text is:
    // "99999999999" stops at 2147483648 and stays there.
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position)
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[position] - '0'), kLimit);

    if (negative)
        return static_cast<std::int32_t>(-magnitude);
    // The positive side ends one lower, so that input gives 2147483647, and with a minus sign
    // -2147483648.
    return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, kLimit - 1));
}
