/*
 * Tests the classes that describe how the data are laid out: column specifications, covariates,
 * environments, genotypes, mega-environments, design and QTL population. The tests build small
 * objects in memory and share no state, so their order does not matter. Small helpers turn lists
 * into texts, which lets one comparison cover content, order and flags. Several tests also fix
 * what happens at the edges: duplicates are refused with false, while a position outside a list
 * throws in some classes and gives an empty object in another.
 */
#include "core/column_spec.h"
#include "core/covariates.h"
#include "core/design.h"
#include "core/environments.h"
#include "core/exceptions.h"
#include "core/genotypes.h"
#include "core/mega_environments.h"
#include "core/qtl_population.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// An inactive environment gets a "-" before its label, so an active "E1 - T1" and an inactive "-E1
// - T1" differ and one comparison checks labels, order and flags.
std::vector<std::string> LabelsOf(const CEnvironments& environments)
{
    std::vector<std::string> labels;
    for (const CEnvironment& environment : environments.GetAll())
        labels.push_back((environment.IsActive() ? "" : "-") + environment.GetLabel());
    return labels;
}

// ToString puts a "!" behind factors, so the texts show the kind of each column as well as its
// name.
std::vector<std::string> TextsOf(const std::vector<CColumnSpec>& columns)
{
    std::vector<std::string> texts;
    for (const CColumnSpec& column : columns)
        texts.push_back(column.ToString());
    return texts;
}

// Returns the message of a CHLCException, or a fixed text if nothing was thrown, so a missing
// exception shows up as a plain difference between texts. Exceptions of unrelated types are not
// caught and fail the test by themselves.
template <class Function> std::string MessageOf(Function function)
{
    try
    {
        function();
    }
    catch (const CHLCException& error)
    {
        return error.what();
    }
    return "no exception";
}
} // namespace

TEST(ColumnSpec, TrailingBangMakesAFactor)
{
    struct Case
    {
        const char* text;
        std::int32_t kind;
        const char* name;
        bool factor;
        const char* textForm;
    };
    // One "!" at the end is taken off the name and makes the column a factor, even if eVariate was
    // asked for. "Only!!" loses one and keeps the name "Only!". A "!" inside the name has no
    // meaning. The text form adds the mark again, so "Plot" given as eFactor becomes "Plot!".
    const Case cases[] = {
        {"Rep!", CColumnSpec::eVariate, "Rep", true, "Rep!"},
        {"Plot", CColumnSpec::eFactor, "Plot", true, "Plot!"},
        {"Yield", CColumnSpec::eVariate, "Yield", false, "Yield"},
        {"a!b", CColumnSpec::eVariate, "a!b", false, "a!b"},
        {"Only!!", CColumnSpec::eVariate, "Only!", true, "Only!!"},
        {"", CColumnSpec::eVariate, "", false, ""},
    };
    for (const Case& c : cases)
    {
        const CColumnSpec column(c.text, c.kind, false);
        EXPECT_EQ(column.GetName(), c.name) << c.text;
        EXPECT_EQ(column.IsFactor(), c.factor) << c.text;
        EXPECT_EQ(column.ToString(), c.textForm) << c.text;
        EXPECT_FALSE(column.IsSelected());
    }
}

TEST(ColumnSpec, AppendSkipsEmptyTexts)
{
    std::vector<CColumnSpec> columns;
    AppendColumnSpec(columns, "", true);
    // With true the column becomes a factor without a mark in its text; with false the text
    // decides, so "Yield" stays a variate and "Block!" is a factor.
    AppendColumnSpec(columns, "Geno", true);
    AppendColumnSpec(columns, "Yield", false);
    AppendColumnSpec(columns, "Block!", false);
    EXPECT_THAT(TextsOf(columns), ElementsAre("Geno!", "Yield", "Block!"));
    EXPECT_TRUE(columns[0].IsSelected());

    std::vector<std::string> names;
    AppendNonEmptyString(names, "");
    AppendNonEmptyString(names, "a");
    EXPECT_THAT(names, ElementsAre("a"));
}

TEST(Covariates, AddRemoveAndFlags)
{
    CCovariates covariates;
    EXPECT_TRUE(covariates.Add(CCovariate("A", true)));
    EXPECT_TRUE(covariates.Add(CCovariate("B", false)));
    // The name alone decides about duplicates. The refused entry does not switch off the earlier
    // "A" either, which is why two are still active below.
    EXPECT_FALSE(covariates.Add(CCovariate("A", false)));
    EXPECT_TRUE(covariates.Add(CCovariate("C", true)));
    EXPECT_THAT(covariates.GetNames(), ElementsAre("A", "B", "C"));
    EXPECT_EQ(covariates.CountActive(), 2);
    // The active names are joined with commas, leaving out the given one. "B" is inactive and so
    // is missing from both results; a name not in the list leaves nothing out.
    EXPECT_EQ(covariates.FormatActiveExcept("C"), "A");
    EXPECT_EQ(covariates.FormatActiveExcept("none"), "A,C");

    covariates.SetActive("B", true);
    EXPECT_TRUE(covariates.GetItem(1).IsActive());
    covariates.SetAllActive(false);
    EXPECT_EQ(covariates.CountActive(), 0);
    EXPECT_EQ(covariates.FormatActiveExcept(""), "");

    // Names that are not in the list are passed over.
    covariates.RemoveNames({"B", "missing"});
    EXPECT_THAT(covariates.GetNames(), ElementsAre("A", "C"));
}

TEST(Covariates, GetItemOutsideTheListThrows)
{
    CCovariates covariates;
    covariates.Add(CCovariate("A", true));
    EXPECT_EQ(covariates.GetItem(0).GetName(), "A");
    // With one covariate, 1 is the first position past the end; -1 checks that negative positions
    // are caught too.
    for (const std::int32_t index : {1, -1, 100})
        EXPECT_EQ(MessageOf([&] { covariates.GetItem(index); }), "Cannot retieve covariate item.") << index;
}

TEST(Covariates, Equality)
{
    CCovariates a;
    a.Add(CCovariate("A", true));
    CCovariates b = a;
    // Written with != so that this operator is the one under test; EXPECT_EQ would call ==.
    EXPECT_FALSE(a != b);
    b.SetActive("A", false);
    EXPECT_TRUE(a != b);
    CCovariates c = a;
    c.Add(CCovariate("B", true));
    EXPECT_TRUE(a != c);
}

TEST(Environments, LabelFollowsNameAndTrial)
{
    CEnvironment environment("E1", "T1", true);
    EXPECT_EQ(environment.GetLabel(), "E1 - T1");
    // The label is built anew from both parts. Without a trial the separator is left out too.
    environment.SetNameAndTrial("E2", "");
    EXPECT_EQ(environment.GetLabel(), "E2");
    EXPECT_EQ(environment.GetName(), "E2");
    EXPECT_EQ(environment.GetTrial(), "");

    CEnvironments environments("Trial", "Env");
    EXPECT_TRUE(environments.Add(CEnvironment("E1", "T1", true)));
    // Two environments are the same when their labels are, whatever their active flags.
    EXPECT_FALSE(environments.Add(CEnvironment("E1", "T1", false)));
    // A name that spells another environment's label is the same label.
    EXPECT_FALSE(environments.Add(CEnvironment("E1 - T1", "", true)));
    EXPECT_THAT(LabelsOf(environments), ElementsAre("E1 - T1"));
}

TEST(Environments, PositionsAndFlags)
{
    CEnvironments environments;
    EXPECT_EQ(environments.GetFirstActiveIndex(), -1);
    for (const char* name : {"A", "B", "C", "D"})
        environments.Add(CEnvironment(name, "", false));
    // With none active the result is the last position, here 4 - 1 = 3; the same rule gives -1 for
    // the empty list above. The result alone therefore does not show that an environment is
    // active.
    EXPECT_EQ(environments.GetFirstActiveIndex(), 3);

    environments.SetActive("B", true);
    environments.SetActive("D", true);
    // A name that is not found changes no flag.
    environments.SetActive("missing", true);
    EXPECT_EQ(environments.GetFirstActiveIndex(), 1);
    EXPECT_EQ(environments.CountActive(), 2);
    EXPECT_TRUE(environments.IsActive("B"));
    EXPECT_FALSE(environments.IsActive("A"));
    EXPECT_FALSE(environments.IsActive("missing"));
    EXPECT_THAT(environments.GetActiveNames(), ElementsAre("B", "D"));

    // With true the position counts active environments only: "B" is 0 and "D" is 1. With false it
    // counts them all, so 1 is "B".
    EXPECT_EQ(environments.GetEnvironment(1, true).GetName(), "D");
    EXPECT_EQ(environments.GetEnvironment(1, false).GetName(), "B");
    // A position past the end gives an empty environment instead of an exception. It reports
    // itself as active, so callers have to recognise it by its empty name.
    const CEnvironment none = environments.GetEnvironment(7, false);
    EXPECT_EQ(none.GetName(), "");
    EXPECT_EQ(none.GetTrial(), "");
    EXPECT_EQ(none.GetLabel(), "");
    EXPECT_TRUE(none.IsActive());
    // Only two environments are active, so 2 is already past the end here although the list holds
    // four.
    EXPECT_EQ(environments.GetEnvironment(2, true).GetName(), "");

    EXPECT_EQ(environments.FindEnvironment("D", false), 3);
    // The second argument limits the search to active environments, but the result is still the
    // position in the whole list: 3 for "D", not 1.
    EXPECT_EQ(environments.FindEnvironment("D", true), 3);
    EXPECT_EQ(environments.FindEnvironment("C", true), -1);
    EXPECT_EQ(environments.FindEnvironment("missing", false), -1);

    // Without names the active environments are numbered among themselves: "B" and "D" give 1 and
    // 2, not their places 2 and 4 in the list.
    EXPECT_EQ(environments.FormatActiveList(false, false), "1,2");
    EXPECT_EQ(environments.FormatActiveList(true, true), "'B','D'");
    EXPECT_EQ(environments.FormatActiveList(true, false), "B,D");

    environments.SetAllActive(true);
    EXPECT_EQ(environments.CountActive(), 4);
    environments.Clear();
    EXPECT_TRUE(environments.IsEmpty());
}

TEST(Environments, ActiveListUsesNamesNotLabels)
{
    CEnvironments environments;
    environments.Add(CEnvironment("Site'1", "T", true));
    // A quote inside a quoted name is doubled, so it does not end the name early. Unquoted output
    // leaves it single. The trial "T" would appear in the label but does not appear here.
    EXPECT_EQ(environments.FormatActiveList(true, true), "'Site''1'");
    EXPECT_EQ(environments.FormatActiveList(true, false), "Site'1");
}

TEST(Environments, NumericNames)
{
    struct Case
    {
        std::vector<std::string> names;
        bool numeric;
    };
    // A name counts as numeric when it has nothing but digits, so a sign or a decimal point
    // already makes it false. The empty name passes, and so does an empty list, where no name
    // speaks against it.
    const Case cases[] = {
        {{}, true}, {{"1", "02", ""}, true}, {{"1", "1a"}, false}, {{"-1"}, false}, {{"1.5"}, false},
    };
    for (const Case& c : cases)
    {
        CEnvironments environments;
        for (const std::string& name : c.names)
            environments.Add(CEnvironment(name, "", true));
        EXPECT_EQ(environments.AreNamesNumeric(), c.numeric) << ::testing::PrintToString(c.names);
    }
}

TEST(Environments, AddLevelsFromLabelsValuesOrNumbers)
{
    const char* const labels[] = {"North", "South", "North"};
    CEnvironments fromLabels;
    // The third argument is the number of levels in the array. "North" comes twice, and the second
    // one is dropped as a duplicate.
    fromLabels.AddLevels(labels, nullptr, 3);
    EXPECT_THAT(LabelsOf(fromLabels), ElementsAre("North", "South"));

    // The empty level of units without an environment is no environment.
    const char* const withEmpty[] = {"", "North", nullptr, "South"};
    CEnvironments fromLevelsWithEmpty;
    // A null label is treated like an empty one, so two of the four levels remain.
    fromLevelsWithEmpty.AddLevels(withEmpty, nullptr, 4);
    EXPECT_THAT(LabelsOf(fromLevelsWithEmpty), ElementsAre("North", "South"));

    // Values become names in short form, 2.5 as "2.5" and 1e20 as "1e+20"; the repeated 2.5 adds
    // nothing.
    const double values[] = {2.5, 1e20, 2.5};
    CEnvironments fromValues;
    fromValues.AddLevels(nullptr, values, 3);
    EXPECT_THAT(LabelsOf(fromValues), ElementsAre("2.5", "1e+20"));

    CEnvironments numbered;
    // With neither labels nor values the levels are numbered from 1.
    numbered.AddLevels(nullptr, nullptr, 3);
    EXPECT_THAT(LabelsOf(numbered), ElementsAre("1", "2", "3"));
    EXPECT_EQ(numbered.GetAll()[0].GetTrial(), "");

    CEnvironments none;
    // A count of zero or below adds nothing, even though labels are given.
    none.AddLevels(labels, nullptr, 0);
    none.AddLevels(labels, nullptr, -2);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(Environments, Equality)
{
    CEnvironments a("Trial", "Env");
    a.Add(CEnvironment("E1", "T1", true));
    CEnvironments b = a;
    EXPECT_EQ(a, b);
    // Each change starts from a fresh copy of a, so each inequality has a single cause: the trial
    // factor, one active flag, or one more environment.
    b.SetTrialFactor("Other");
    EXPECT_NE(a, b);
    b = a;
    // The environment has a trial, so it is addressed by its whole label here.
    b.SetActive("E1 - T1", false);
    EXPECT_NE(a, b);
    b = a;
    b.Add(CEnvironment("E2", "", true));
    EXPECT_NE(a, b);
}

TEST(Genotypes, SettersClearAndEquality)
{
    CGenotypes genotypes("Geno", "Entry", "Line", "Tester");
    EXPECT_EQ(genotypes.GetName(), "Geno");
    EXPECT_EQ(genotypes.GetEntry(), "Entry");
    EXPECT_EQ(genotypes.GetLine(), "Line");
    EXPECT_EQ(genotypes.GetTester(), "Tester");
    CGenotypes other = genotypes;
    EXPECT_FALSE(genotypes != other);
    other.SetTester("T2");
    EXPECT_TRUE(genotypes != other);
    // Clearing must empty all four texts, since the result is compared with a default object.
    genotypes.Clear();
    EXPECT_EQ(genotypes, CGenotypes());
}

TEST(MegaEnvironments, GenerateStaysFirst)
{
    CMegaEnvironments megas;
    EXPECT_TRUE(megas.Add(CMegaEnvironment("M1", false)));
    EXPECT_TRUE(megas.Add(CMegaEnvironment("M2", false)));
    // The "@Generate" entry is put in front of those already there, while "M3" is added at the end
    // as usual.
    EXPECT_TRUE(megas.AddGenerate(true));
    EXPECT_TRUE(megas.Add(CMegaEnvironment("M3", false)));
    EXPECT_FALSE(megas.Add(CMegaEnvironment("M1", true)));
    // A second "@Generate" entry is refused and its flag is not taken over: the first one is still
    // active below.
    EXPECT_FALSE(megas.AddGenerate(false));
    EXPECT_THAT(megas.GetNames(true), ElementsAre("@Generate", "M1", "M2", "M3"));
    EXPECT_THAT(megas.GetNames(false), ElementsAre("M1", "M2", "M3"));
    EXPECT_EQ(megas.GetFirstActiveName(), "@Generate");

    // Switching one on switches the others off, "@Generate" included. Switching it off again
    // leaves none active, and the first active name is then empty.
    megas.SetSingleActive("M2", true);
    EXPECT_EQ(megas.GetFirstActiveName(), "M2");
    EXPECT_FALSE(megas.GetItem(0).IsActive());
    megas.SetSingleActive("M2", false);
    EXPECT_EQ(megas.GetFirstActiveName(), "");

    megas.SetTrait("Yield");
    // Clearing removes the entries but keeps the trait.
    megas.Clear();
    EXPECT_TRUE(megas.IsEmpty());
    EXPECT_EQ(megas.GetTrait(), "Yield");
}

TEST(MegaEnvironments, GetItemOutsideTheListThrows)
{
    CMegaEnvironments megas;
    // "@Generate" takes position 0 like an ordinary entry, so 1 is the first position past the
    // end.
    megas.AddGenerate(false);
    EXPECT_EQ(megas.GetItem(0).GetName(), "@Generate");
    for (const std::int32_t index : {1, -1})
        EXPECT_EQ(MessageOf([&] { megas.GetItem(index); }), "Cannot retieve mega environment item.") << index;
}

TEST(MegaEnvironments, EqualityIncludesTheTrait)
{
    CMegaEnvironments a;
    a.AddGenerate(true);
    CMegaEnvironments b = a;
    EXPECT_FALSE(a != b);
    b.SetTrait("Yield");
    EXPECT_TRUE(a != b);
    b = a;
    // GetItem gives access to the entry itself, so the change is made in b, and a still has its
    // flag set.
    b.GetItem(0).SetActive(false);
    EXPECT_TRUE(a != b);
}

TEST(Design, TypeTexts)
{
    const char* const texts[] = {"Randomized block design",
                                 "Incomplete block design",
                                 "Resolvable incomplete block design",
                                 "Row-column design",
                                 "Resolvable row-column design",
                                 "P-rep design",
                                 "<unknown>"};
    // The texts stand in the order of the enum values, 0 to 5. Values outside that range, such as
    // 6 and -1, give "<unknown>" and no exception.
    for (std::int32_t type = 0; type <= 6; ++type)
    {
        CDesign design;
        design.SetType(static_cast<CDesign::EType>(type));
        EXPECT_EQ(design.GetTypeText(), texts[type]) << type;
    }
    CDesign odd;
    odd.SetType(static_cast<CDesign::EType>(-1));
    EXPECT_EQ(odd.GetTypeText(), "<unknown>");
    EXPECT_EQ(CDesign().GetType(), CDesign::eNotChosen);
}

TEST(Design, FactorNamesAndColumnsInDesignOrder)
{
    CDesign design;
    design.SetRows("R");
    design.SetPlotNo("P");
    // Factors that have not been set are left out, so two names remain.
    EXPECT_THAT(design.GetFactorNames(), ElementsAre("R", "P"));

    const CDesign full(CDesign::eResolvableRowColumn, "Rep", "Blk", "Row", "Col", "RowPos", "ColPos!",
                       "Plot");
    EXPECT_THAT(full.GetFactorNames(), ElementsAre("Rep", "Blk", "Row", "Col", "RowPos", "ColPos!", "Plot"));
    // The columns "RowPos" and "ColPos!" take their kind from their own text: the first is a
    // variate, the second a factor because of its mark. The other five become factors without
    // having one.
    EXPECT_THAT(TextsOf(full.GetColumnSpecs()),
                ElementsAre("Rep!", "Blk!", "Row!", "Col!", "RowPos", "ColPos!", "Plot!"));
    for (const CColumnSpec& column : full.GetColumnSpecs())
        EXPECT_TRUE(column.IsSelected());

    CDesign cleared = full;
    // Only the factor names go; the design type stays.
    cleared.ClearFactors();
    EXPECT_THAT(cleared.GetFactorNames(), IsEmpty());
    EXPECT_EQ(cleared.GetType(), CDesign::eResolvableRowColumn);
    EXPECT_TRUE(cleared != full);
    cleared = full;
    EXPECT_TRUE(cleared == full);
    // All names are equal again at this point, so the type alone makes the difference.
    cleared.SetType(CDesign::eRowColumn);
    EXPECT_TRUE(cleared != full);
}

TEST(QTLPopulation, TypeTexts)
{
    const char* const texts[] = {"F2", "DH1", "BC1", "RIL", "CP", "AMP"};
    // The named types start at 1, so type 1 takes texts[0], "F2", and type 6 takes texts[5],
    // "AMP".
    for (std::int32_t type = 1; type <= 6; ++type)
        EXPECT_EQ(CQTLPopulation(static_cast<CQTLPopulation::EType>(type), 0).GetTypeText(), texts[type - 1]);
    // A default population has type 0, which has no text. Unlike the design, this class throws for
    // an unknown type and puts the number into the message.
    EXPECT_EQ(MessageOf([] { CQTLPopulation().GetTypeText(); }), "Unknown CQTLPopulation::EType '0'");
    EXPECT_EQ(MessageOf([] { CQTLPopulation(static_cast<CQTLPopulation::EType>(7), 0).GetTypeText(); }),
              "Unknown CQTLPopulation::EType '7'");
}

TEST(QTLPopulation, Equality)
{
    CQTLPopulation ril(CQTLPopulation::eRIL, 6);
    // Type and generations both count: each of the two populations below differs from this one in
    // just one of them.
    EXPECT_FALSE(ril != CQTLPopulation(CQTLPopulation::eRIL, 6));
    EXPECT_TRUE(ril != CQTLPopulation(CQTLPopulation::eRIL, 5));
    EXPECT_TRUE(ril != CQTLPopulation(CQTLPopulation::eF2, 6));
    EXPECT_EQ(CQTLPopulation().GetGenerations(), 0);
}
