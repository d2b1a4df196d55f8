/*
 * Tests the component configuration: named components that hold installations, written to and read
 * from XML, completed with default entries, and edited through a working copy. Lists are built in
 * memory or loaded from fixture files, then compared as a whole, so names, paths, active flags,
 * engines and order count together. The saved and working configurations are process-wide, so
 * tests that touch them run in a fixture that clears both. SampleConfiguration and kSampleFile
 * describe the same content and have to be changed together.
 */
#include "core/component_config.h"
#include "tests/case_names.h"
#include "tests/core/scratch_folder.h"
#include "tests/core/unprivileged_child.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// The two literals are joined by the compiler, so MIRELTA_FIXTURES_DIR has to be a quoted string.
// The slash at the end lets file names be appended directly, and makes the constant itself usable
// as the path of a folder.
const std::string kFixtures = MIRELTA_FIXTURES_DIR "/config/";

// Chosen to reach the special cases of the writer: paths and names with "<", "&" and double quotes
// that need escaping, both engine values (0 is written as "Quarnel", 1 as "R"), and a component
// without installations, which becomes a single self-closing element.
CComponentList SampleConfiguration()
{
    CComponentList list;
    list.AddComponent("Statistical engine");
    list.AddInstallationToComponent("Statistical engine",
                                    CInstallation("Quarnel", "< Default installation >", false, 0));
    list.AddInstallationToComponent("Statistical engine", CInstallation("R 4.3", "/opt/R/4.3/bin", true, 1));
    list.AddInstallationToComponent("Statistical engine",
                                    CInstallation("R & co", "/opt/R/\"old\"", false, 1));
    list.AddComponent("Flapjack");
    list.AddInstallationToComponent("Flapjack", CInstallation("Flapjack", "/opt/flapjack", true, 0));
    list.AddComponent("Empty");
    return list;
}

// What the program writes for SampleConfiguration, with CR LF line ends.
const char* const kSampleFile = "<?xml version=\"1.0\"?>\r\n"
                                "<Components>\r\n"
                                "\t<Component name=\"Statistical engine\">\r\n"
                                "\t\t<Installation name=\"Quarnel\" Path=\"&lt; Default installation >\" "
                                "Active=\"false\" Engine=\"Quarnel\" />\r\n"
                                "\t\t<Installation name=\"R 4.3\" Path=\"/opt/R/4.3/bin\" Active=\"true\" "
                                "Engine=\"R\" />\r\n"
                                "\t\t<Installation name=\"R &amp; co\" Path=\"/opt/R/&quot;old&quot;\" "
                                "Active=\"false\" Engine=\"R\" />\r\n"
                                "\t</Component>\r\n"
                                "\t<Component name=\"Flapjack\">\r\n"
                                "\t\t<Installation name=\"Flapjack\" Path=\"/opt/flapjack\" Active=\"true\" "
                                "Engine=\"Quarnel\" />\r\n"
                                "\t</Component>\r\n"
                                "\t<Component name=\"Empty\" />\r\n"
                                "</Components>\r\n";

TEST(ComponentConfigFile, WritesTheFileFormatAndReadsItBack)
{
    ScratchFolder folder;
    const std::string path = folder.PathOf("QXConfig.xml");
    const CComponentList written = SampleConfiguration();
    ASSERT_EQ(written.Save(path), 0);
    // ReadBytes opens the file in binary mode, so this comparison also fixes the tabs, the CR LF
    // line ends and the order of the attributes. Note that ">" is written as it is while "<" is
    // escaped.
    EXPECT_EQ(ScratchFolder::ReadBytes(path), kSampleFile);

    CComponentList read;
    ASSERT_EQ(read.Load(path), 0);
    // The text check alone would not show that escaped characters are turned back on reading;
    // comparing with the original list does.
    EXPECT_EQ(read, written);
}

TEST(ComponentConfigFile, ReadsAnOlderFileAsItStands)
{
    CComponentList list;
    ASSERT_EQ(list.Load(kFixtures + "QXConfig.xml"), 0);

    // Only the first top-level "Components" counts; duplicates are kept as they stand.
    ASSERT_EQ(list.GetComponents().size(), 2u);
    const CComponent& engine = list.GetComponents()[0];
    EXPECT_EQ(engine.GetName(), "Statistical engine");
    // AddInstallation refuses a name that is already there, but reading does not go by that rule:
    // both "R-4.3" entries arrive, each with its own path, flag and engine.
    const std::vector<CInstallation> expected = {
        CInstallation("Quarnel", "< Default installation >", false, 0),
        CInstallation("R-4.3", "/opt/R/4.3/bin", true, 1),
        CInstallation("R-4.3", "/opt/R/other", false, 0),
    };
    EXPECT_EQ(engine.GetInstallations(), expected);
    EXPECT_EQ(list.GetComponents()[1].GetInstallations(),
              std::vector<CInstallation>{CInstallation("Flapjack 1.2", "/opt/flapjack", true, 0)});

    // The inactive "Quarnel" stands first in the list and is passed over; the first active entry
    // gives the name.
    EXPECT_EQ(list.GetActiveEngineInstallationName(), "R-4.3");
    EXPECT_EQ(list.GetActiveInstallationPath("Statistical engine"), "/opt/R/4.3/bin");
    EXPECT_EQ(list.GetActiveInstallationPath("Flapjack"), "/opt/flapjack");

    // Loading appends to what is there.
    ASSERT_EQ(list.Load(kFixtures + "QXConfig.xml"), 0);
    // The same two component names come in a second time and are not merged with the first two: 2
    // + 2 = 4.
    EXPECT_EQ(list.GetComponents().size(), 4u);
}

// One failing load: the label printed on failure, the path to load and the status expected from
// Load.
struct LoadCase
{
    const char* name;
    std::string path;
    int status;
};

TEST(ComponentConfigFile, FailedLoadsAddNothing)
{
    // Status 1 stands for a file that cannot be read or parsed. Status 2 means the XML was well
    // formed but had no "Components" element to read from.
    const LoadCase cases[] = {
        {"empty path", "", 1},
        {"missing file", kFixtures + "none.xml", 1},
        {"a folder", kFixtures, 1},
        {"malformed XML", kFixtures + "truncated.xml", 1},
        {"no Components element", kFixtures + "no_components.xml", 2},
    };
    for (const LoadCase& item : cases)
    {
        CComponentList list;
        // The component put in beforehand tells two mistakes apart: a count of 0 would mean that
        // the failed load cleared the list, and 2 or more that it added something.
        list.AddComponent("Kept");
        EXPECT_EQ(list.Load(item.path), item.status) << item.name;
        EXPECT_EQ(list.GetComponents().size(), 1u) << item.name;
    }
}

TEST(ComponentConfigFile, APipeIsNotReadFrom)
{
    ScratchFolder folder;
    const std::string path = folder.PathOf("QXConfig.xml");
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a Load that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    CComponentList list;
    EXPECT_EQ(list.Load(path), 1);
}

TEST(ComponentConfigFile, BackslashesInThePathAreSeparators)
{
    CComponentList list;
    std::string path = kFixtures + "QXConfig.xml";
    // Only the last separator is replaced, the one just before the file name, so the load succeeds
    // only if the backslash is understood as a separator.
    path[path.rfind('/')] = '\\';
    EXPECT_EQ(list.Load(path), 0);
}

TEST(ComponentConfigFile, FailedSaveLeavesTheOldFile)
{
    ScratchFolder folder;
    const std::string path = folder.PathOf("QXConfig.xml");
    // This first save has to come before the folder loses its write permission, because saving
    // creates a temporary file there.
    ASSERT_EQ(SampleConfiguration().Save(path), 0);
    // mkdtemp creates a folder that only its owner can enter. Others need the search permission as
    // well, or the save would fail on reaching the folder and not on writing into it.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);

    // The file itself is writable: only the folder forbids the temporary file beside it.
    const int status = RunUnprivileged(
        [&path]
        {
            // The content differs from the sample, so an old file that had been overwritten or cut
            // short would show in the byte comparison below.
            CComponentList other;
            other.AddComponent("Other");
            return other.Save(path);
        });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ScratchFolder::ReadBytes(path), kSampleFile);
}

TEST(ComponentConfigFile, SaveIntoAMissingFolderFails)
{
    ScratchFolder folder;
    // Save does not create missing folders on the way to the file; an empty path gives the same
    // status.
    EXPECT_EQ(SampleConfiguration().Save(folder.PathOf("missing/QXConfig.xml")), 1);
    EXPECT_EQ(SampleConfiguration().Save(""), 1);
}

using case_names::operator<<;

// One element as XML text and the installation that reading it must give. The text is also printed
// on failure, to identify the case.
struct InstallationCase
{
    const char* element;
    CInstallation expected;
};

class InstallationReading : public testing::TestWithParam<InstallationCase>
{
};

TEST_P(InstallationReading, FollowsTheReadingRules)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(GetParam().element));
    // The object starts with values that differ from the defaults in each field, so an attribute
    // that is absent must reset its field. With "<Installation/>" nothing of "before", true or 1
    // may be left.
    CInstallation installation("before", "before", true, 1);
    // The parsed document is the parent of the element, so the element itself is its first child.
    installation.ReadXml(document.first_child());
    EXPECT_EQ(installation, GetParam().expected) << GetParam().element;
}

// Values are compared exactly. Only the spelling "QuarNel" is changed to "Quarnel", other
// spellings stay. Only "true" makes an installation active, so "TRUE" and "1" do not. Only "R"
// gives engine 1, and anything else gives 0. Attribute names are case-sensitive too: in the last
// case "path" and "Name" are ignored and "Path" alone is taken.
INSTANTIATE_TEST_SUITE_P(
    Attributes, InstallationReading,
    testing::Values(
        InstallationCase{"<Installation/>", CInstallation()},
        InstallationCase{"<Installation name='QuarNel'/>", CInstallation("Quarnel", "", false, 0)},
        InstallationCase{"<Installation name='quarnel'/>", CInstallation("quarnel", "", false, 0)},
        InstallationCase{"<Installation name='QUARNEL'/>", CInstallation("QUARNEL", "", false, 0)},
        InstallationCase{"<Installation Active='true'/>", CInstallation("", "", true, 0)},
        InstallationCase{"<Installation Active='TRUE'/>", CInstallation()},
        InstallationCase{"<Installation Active='1'/>", CInstallation()},
        InstallationCase{"<Installation Engine='R'/>", CInstallation("", "", false, 1)},
        InstallationCase{"<Installation Engine='r'/>", CInstallation()},
        InstallationCase{"<Installation Engine='Quarnel'/>", CInstallation()},
        InstallationCase{"<Installation Engine=''/>", CInstallation()},
        InstallationCase{"<Installation path='/x' Name='y' Path='/p'/>", CInstallation("", "/p", false, 0)}));

// Gives a copy, which is empty both for a component without installations and for a name that is
// not found. A test that expects an empty result must check separately that the component exists.
std::vector<CInstallation> InstallationsOf(const CComponentList& list, const char* component)
{
    const CComponent* found = list.FindComponent(component);
    return found != nullptr ? found->GetInstallations() : std::vector<CInstallation>();
}

// The built-in engine as EnsureDefaultComponents adds it. It is active, so it does not equal the
// inactive entry of the same name and path in SampleConfiguration.
const CInstallation kDefaultEngine("Quarnel", "< Default installation >", true, 0);

TEST(EnsureDefaultComponents, CompletesAnEmptyConfigurationOnce)
{
    CComponentList list;
    list.EnsureDefaultComponents();
    ASSERT_EQ(list.GetComponents().size(), 2u);
    EXPECT_EQ(list.GetComponents()[0].GetName(), "Statistical engine");
    EXPECT_EQ(InstallationsOf(list, "Statistical engine"), std::vector<CInstallation>{kDefaultEngine});
    EXPECT_EQ(list.GetComponents()[1].GetName(), "Flapjack");
    EXPECT_TRUE(InstallationsOf(list, "Flapjack").empty());
    EXPECT_EQ(list.GetActiveEngineInstallationName(), "Quarnel");

    // A second call must find everything in place and change nothing, so the whole list is
    // compared with this copy.
    const CComponentList once = list;
    list.EnsureDefaultComponents();
    EXPECT_EQ(list, once);
}

TEST(EnsureDefaultComponents, AddsTheBuiltInEngineBehindAnActiveR)
{
    CComponentList list;
    list.AddComponent("Statistical engine");
    list.AddInstallationToComponent("Statistical engine", CInstallation("R", "/usr/lib/R/bin", true, 1));
    list.EnsureDefaultComponents();

    // The built-in engine is added at the end and active, although an active installation is
    // already there; nothing is switched off for it.
    EXPECT_EQ(InstallationsOf(list, "Statistical engine"),
              (std::vector<CInstallation>{CInstallation("R", "/usr/lib/R/bin", true, 1), kDefaultEngine}));
    // Both are active now; the first in list order decides.
    EXPECT_EQ(list.GetActiveEngineInstallationName(), "R");
    EXPECT_EQ(list.GetActiveInstallationPath("Statistical engine"), "/usr/lib/R/bin");
    ASSERT_NE(list.FindComponent("Flapjack"), nullptr);
}

TEST(EnsureDefaultComponents, KeepsAnInactiveBuiltInEngineRead)
{
    CComponentList list;
    ASSERT_EQ(list.Load(kFixtures + "QXConfig.xml"), 0);
    // The built-in engine in this file is inactive. Its presence alone is enough: it is neither
    // added again nor made active.
    const CComponentList read = list;
    // "QuarNel" was read as "Quarnel", so no second built-in installation is added.
    list.EnsureDefaultComponents();
    EXPECT_EQ(list, read);
}

TEST(EnsureDefaultComponents, FindsTheBuiltInEngineInAnyEngineComponent)
{
    CComponentList list;
    list.AddComponent("Statistical engine");
    list.AddComponent("Statistical engine");
    list.AddInstallationToComponent("Statistical engine", CInstallation("R", "/r", true, 1));
    // AddInstallationToComponent goes by name and so cannot be pointed at a later component of the
    // same name. This one is filled on its own and appended whole.
    CComponent second("Statistical engine");
    second.AddInstallation(CInstallation("Quarnel", "< Default installation >", true, 0));
    list.AppendComponent(second);
    list.EnsureDefaultComponents();

    // FindComponent returns the first component of the name, which still holds R alone: the
    // built-in engine in the appended component counted as present.
    EXPECT_EQ(InstallationsOf(list, "Statistical engine"),
              std::vector<CInstallation>{CInstallation("R", "/r", true, 1)});
    // The engine's name is the first active installation in list order; its path comes from
    // the last component of the name that has an active installation.
    EXPECT_EQ(list.GetActiveEngineInstallationName(), "R");
    EXPECT_EQ(list.GetActiveInstallationPath("Statistical engine"), "< Default installation >");
}

TEST(Component, AddRemoveAndActivate)
{
    CComponent component("Statistical engine");
    EXPECT_TRUE(component.AddInstallation(CInstallation("Quarnel", "q", true, 0)));
    EXPECT_TRUE(component.AddInstallation(CInstallation("R", "r1", false, 1)));
    // A name already in the component is refused and the earlier entry stays untouched, which the
    // path "r1" shows below. "r" is a different name from "R".
    EXPECT_FALSE(component.AddInstallation(CInstallation("R", "r2", true, 1)));
    EXPECT_TRUE(component.AddInstallation(CInstallation("r", "r3", false, 1)));
    const std::vector<CInstallation> three = component.GetInstallations();
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[1].GetPath(), "r1");

    // An unknown name must not clear the current active flag, so the entries are compared with the
    // copy taken before.
    component.SetActiveInstallation("Missing");
    EXPECT_EQ(component.GetInstallations(), three);

    component.SetActiveInstallation("R");
    ASSERT_NE(component.FindActiveInstallation(), nullptr);
    EXPECT_EQ(component.FindActiveInstallation()->GetName(), "R");
    int active = 0;
    // FindActiveInstallation would give "R" only if the flag of "Quarnel", which stands before it,
    // was cleared. Counting the flags also rules out a second active entry behind it.
    for (const CInstallation& installation : component.Installations())
        active += installation.IsActive() ? 1 : 0;
    EXPECT_EQ(active, 1);

    component.RemoveInstallation("Missing");
    EXPECT_EQ(component.Installations().size(), 3u);
    // Removing the active installation chooses no successor: the component is left with none
    // active. The entries behind it move up, so "r" goes from position 2 to 1.
    component.RemoveInstallation("R");
    ASSERT_EQ(component.Installations().size(), 2u);
    EXPECT_EQ(component.Installations()[1].GetName(), "r");
    EXPECT_EQ(component.FindActiveInstallation(), nullptr);
}

TEST(ComponentList, NamesMustMatchExactly)
{
    CComponentList list = SampleConfiguration();
    // An empty name adds no component, so the three of the sample remain.
    list.AddComponent("");
    EXPECT_EQ(list.GetComponents().size(), 3u);
    // The name differs from an existing one only in its first letter. Neither this call nor the
    // one with an empty name may add an installation or create a component.
    list.AddInstallationToComponent("statistical engine", CInstallation("X", "x", true, 0));
    list.AddInstallationToComponent("", CInstallation("X", "x", true, 0));
    EXPECT_EQ(list, SampleConfiguration());
    // An empty path is the answer for an unknown component as well as for one without an active
    // installation, so callers cannot tell the two apart.
    EXPECT_EQ(list.GetActiveInstallationPath("flapjack"), "");
    EXPECT_EQ(list.GetActiveInstallationPath("Empty"), "");
}

// Clears the two process-wide configurations around each test. Without it, entries left by an
// earlier test would be found by name and change the results, as loading and adding both build on
// what is there.
class SavedConfiguration : public testing::Test
{
protected:
    void SetUp() override
    {
        GetSavedComponentConfig().Clear();
        GetWorkingComponentConfig().Clear();
    }
    // Clearing afterwards too keeps the entries from reaching tests outside this fixture.
    void TearDown() override { SetUp(); }
};

TEST_F(SavedConfiguration, TheWorkingCopyChangesTheSavedOneOnlyWhenCommitted)
{
    EnsureDefaultComponents();
    const CComponentList saved = GetSavedComponentConfig();

    // Copies the saved configuration over the working one. The edits below go to that copy, and
    // the saved list must equal its earlier state until the commit.
    BeginComponentEditing();
    EXPECT_EQ(GetWorkingComponentConfig(), saved);
    AddWorkingInstallation("Statistical engine", CInstallation("R", "/usr/lib/R/bin", false, 0));
    AddWorkingInstallation("Flapjack", CInstallation("Flapjack", "/opt/flapjack", true, 0));
    AddWorkingInstallation("Nothing", CInstallation("Flapjack", "/opt/flapjack", true, 0));
    RemoveWorkingInstallation("Statistical engine", "");
    // "R" takes over the active flag before the built-in engine is removed. In the other order the
    // component would be without an active installation in between, because removal chooses no
    // successor.
    GetWorkingComponentConfig().FindComponent("Statistical engine")->SetActiveInstallation("R");
    RemoveWorkingInstallation("Statistical engine", "Quarnel");
    EXPECT_EQ(GetSavedComponentConfig(), saved);
    EXPECT_EQ(GetActiveEngineInstallationName(), "Quarnel");

    CommitComponentEditing();
    EXPECT_EQ(GetActiveEngineInstallationName(), "R");
    EXPECT_EQ(GetActiveInstallationPath("Statistical engine"), "/usr/lib/R/bin");
    EXPECT_EQ(GetActiveInstallationPath("Flapjack"), "/opt/flapjack");

    // A new editing session starts from the saved configuration again.
    AddWorkingInstallation("Flapjack", CInstallation("Flapjack 2", "/opt/fj2", false, 0));
    // The uncommitted "Flapjack 2" is lost here, since beginning again overwrites the working
    // copy.
    BeginComponentEditing();
    EXPECT_EQ(GetWorkingComponentConfig(), GetSavedComponentConfig());
}

TEST_F(SavedConfiguration, FreeFunctionsWorkOnTheSavedConfiguration)
{
    ScratchFolder folder;
    AddComponent("Statistical engine");
    AddInstallationToComponent("Statistical engine", CInstallation("R", "/r", true, 1));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<Component name='Flapjack'><Installation name='F' Active='true' "
                                     "Path='/f'/></Component>"));
    // Adds a complete component, installation included, from an element that the caller has
    // parsed.
    AddComponentFromXml(document.first_child());
    ASSERT_EQ(SaveComponentConfig(folder.PathOf("QXConfig.xml")), 0);

    pugi::xml_document written;
    // Writes the components as children of the given node. This has to happen before the clearing
    // below, or there would be nothing to write and the count of 2 at the end would fail.
    WriteComponentsXml(written.append_child("Components"));
    // Loading appends, so without clearing, the values checked below could come from the old
    // entries and prove nothing about the file.
    GetSavedComponentConfig().Clear();
    ASSERT_EQ(LoadComponentConfig(folder.PathOf("QXConfig.xml")), 0);
    EXPECT_EQ(GetActiveInstallationPath("Flapjack"), "/f");
    EXPECT_EQ(GetActiveEngineInstallationName(), "R");
    EXPECT_EQ(std::distance(written.first_child().children("Component").begin(),
                            written.first_child().children("Component").end()),
              2);
}

} // namespace
