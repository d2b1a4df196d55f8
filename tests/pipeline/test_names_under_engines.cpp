// The structure-name check of the readers against the real engine classes: the rule that holds
// until an engine is installed is the engine language's, and with the current engine installed
// a trait name is refused or accepted as that engine says.

#include "core/structure_name.h"
#include "engine/stats_engine.h"
#include "pipeline/pipeline.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

// What the engine layer installs: the current engine's verdict, asked each time.
class CCurrentEngineNameRule final : public IStructureNameRule
{
public:
    bool IsValidIdentifier(std::string_view name) const override
    {
        return GetStatsEngine()->IsValidIdentifier(name);
    }
    bool IsQuarnel() const override { return GetStatsEngine()->IsQuarnel(); }
};

const std::string kTrait33 = "Yield_of_the_first_harvest_in_May";

std::string ReadPipelineWithTrait()
{
    const std::string xml =
        "<Pipeline type=\"GXE\"><DataConfiguration><Traits><Trait name=\"" + kTrait33 +
        "\" active=\"true\"/></Traits><Genotypes name=\"G\"/><Environments name=\"Env\">"
        "<Environment name=\"E1\" active=\"true\"/></Environments></DataConfiguration></Pipeline>";
    pugi::xml_document document;
    const pugi::xml_node element = Parse(document, xml);
    return MessageOf([&] { CreatePipelineFromXml(element); });
}

} // namespace

TEST(NamesUnderEngines, TheStartRuleIsTheEngineLanguagesRule)
{
    const CQuarnelStatsEngine quarnel;
    const std::string names[] = {"abc_1%",
                                 "%x",
                                 "_x",
                                 "1abc",
                                 "",
                                 "a.b",
                                 "a b",
                                 "x-y",
                                 "ab\xC3\xA9",
                                 kTrait33,
                                 kTrait33.substr(0, 32)};
    for (const std::string& name : names)
        EXPECT_EQ(IsEngineLanguageIdentifier(name), quarnel.IsValidIdentifier(name)) << "'" << name << "'";
}

TEST(NamesUnderEngines, ATraitOf33CharactersIsRefusedUnderQuarnelAndReadUnderR)
{
    ASSERT_EQ(kTrait33.size(), 33u);
    const CCurrentEngineNameRule rule;
    SetStructureNameRule(&rule);

    SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
    EXPECT_EQ(ReadPipelineWithTrait(),
              "Illegal characters in trait data structure name: " + kTrait33 +
                  "\n\nA name must start with a non-numeric character and can have at most 32 characters.\n"
                  "It can include alpha-numeric characters plus the '_' and '%' characters.");

    SetStatsEngine(std::make_unique<CRStatsEngine>());
    EXPECT_EQ(ReadPipelineWithTrait(), "(no exception)");

    SetStructureNameRule(nullptr);
    SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
}
