/*
 * Exercises the ordered chain of named traits, each with an active flag: building, copying,
 * removing, lookup, formatting and comparison. MakeTraits and NamesOf translate between a chain
 * and a list of names in which a leading '-' marks an inactive trait, so most expectations show
 * order and flags together. Several lookups count active traits only, while others count positions
 * in the whole chain, and the cases mix inactive traits in to tell the two apart.
 */
#include "core/exceptions.h"
#include "core/traits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Builds a chain from names; a leading '-' makes the trait inactive.
CTraits MakeTraits(const std::vector<std::string>& items)
{
    CTraits traits;
    for (const std::string& item : items)
    {
        const bool inactive = !item.empty() && item[0] == '-';
        traits.Append(inactive ? item.substr(1) : item, !inactive);
    }
    return traits;
}

// Walks the links from GetFirst until GetNext gives null, writing the same '-' notation that
// MakeTraits reads.
std::vector<std::string> NamesOf(const CTraits& traits)
{
    std::vector<std::string> names;
    for (const CTrait* trait = traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        names.push_back((trait->IsActive() ? "" : "-") + trait->GetName());
    return names;
}
} // namespace

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(Traits, AppendKeepsOrderAndDuplicates)
{
    CTraits traits = MakeTraits({"Yield", "-Height", "Yield"});
    EXPECT_THAT(NamesOf(traits), ElementsAre("Yield", "-Height", "Yield"));
    EXPECT_EQ(traits.GetCount(), 3);
    EXPECT_EQ(traits.CountActive(), 2);

    // Height is already there, though inactive, so neither its flag nor the chain changes.
    // Moisture is new and goes to the end as inactive.
    traits.AddIfMissing("Height");
    traits.AddIfMissing("Moisture");
    EXPECT_THAT(NamesOf(traits), ElementsAre("Yield", "-Height", "Yield", "-Moisture"));
}

TEST(Traits, CopiesAreIndependent)
{
    CTraits original = MakeTraits({"A", "-B", "C"});
    CTraits copy(original);
    // Removing a trait and switching a flag in the copy would show up in the original if the two
    // shared their nodes.
    copy.RemoveNames({"B"});
    copy.GetFirst()->SetActive(false);
    EXPECT_THAT(NamesOf(original), ElementsAre("A", "-B", "C"));
    EXPECT_THAT(NamesOf(copy), ElementsAre("-A", "C"));

    CTraits assigned = MakeTraits({"X"});
    assigned = original;
    EXPECT_EQ(assigned, original);
    // Self-assignment must not free the chain before it has been copied.
    assigned = assigned;
    EXPECT_THAT(NamesOf(assigned), ElementsAre("A", "-B", "C"));
}

TEST(Traits, AppendCopiesOfItselfDoublesTheChainOnce)
{
    CTraits traits = MakeTraits({"A", "-B"});
    // The source grows while it is being read, so a walk that simply ran to its end would keep
    // meeting its own new copies.
    traits.AppendCopies(traits);
    EXPECT_THAT(NamesOf(traits), ElementsAre("A", "-B", "A", "-B"));
}

TEST(Traits, RemoveNamesUnlinksTheFirstOfEachName)
{
    CTraits traits = MakeTraits({"A", "B", "A", "C"});
    // One trait goes per listed name: the first A is unlinked and the later A stays. A name that
    // is not found is ignored.
    traits.RemoveNames({"A", "C", "missing"});
    EXPECT_THAT(NamesOf(traits), ElementsAre("B", "A"));
    traits.RemoveNames({});
    EXPECT_EQ(traits.GetCount(), 2);
    traits.Clear();
    EXPECT_TRUE(traits.IsEmpty());
    EXPECT_EQ(traits.GetFirst(), nullptr);
    traits.RemoveNames({"B"});
    EXPECT_TRUE(traits.IsEmpty());
}

TEST(Traits, LookupsByPositionAndName)
{
    // Counting active traits only, from zero, A is 0, B is 1 and D is 2.
    const CTraits traits = MakeTraits({"-Z", "A", "B", "-C", "D"});
    ASSERT_NE(traits.GetFirstActive(), nullptr);
    EXPECT_EQ(traits.GetFirstActive()->GetName(), "A");
    ASSERT_NE(traits.GetActive(2), nullptr);
    EXPECT_EQ(traits.GetActive(2)->GetName(), "D");
    EXPECT_EQ(traits.GetActive(3), nullptr);
    EXPECT_EQ(traits.GetActive(-1), nullptr);
    ASSERT_NE(traits.Find("C"), nullptr);
    EXPECT_FALSE(traits.Find("C")->IsActive());
    EXPECT_EQ(traits.Find("c"), nullptr);

    // For an inactive trait the result is the index of the last active trait before it, so -1 can
    // mean either a missing name or an inactive trait with no active one ahead of it.
    EXPECT_EQ(traits.GetActiveIndex("A"), 0);
    EXPECT_EQ(traits.GetActiveIndex("D"), 2);
    // An inactive trait after two active ones.
    EXPECT_EQ(traits.GetActiveIndex("C"), 1);
    // Before any active trait the count has not started.
    EXPECT_EQ(traits.GetActiveIndex("Z"), -1);
    EXPECT_EQ(traits.GetActiveIndex("missing"), -1);
    EXPECT_EQ(CTraits().GetFirstActive(), nullptr);
}

TEST(Traits, SetSingleActive)
{
    CTraits traits = MakeTraits({"A", "-B", "C"});
    // The position counts all traits, so 1 is B even though B was inactive.
    traits.SetSingleActive(1);
    EXPECT_THAT(NamesOf(traits), ElementsAre("-A", "B", "-C"));
    // A position past the end leaves no trait active.
    traits.SetSingleActive(5);
    EXPECT_THAT(NamesOf(traits), ElementsAre("-A", "-B", "-C"));
}

TEST(Traits, ListTexts)
{
    const CTraits traits = MakeTraits({"T1", "-T2", "T3"});
    // Without names the list holds positions in the whole chain, counted from one: T3 is 3,
    // although it is the second active trait.
    EXPECT_EQ(traits.FormatActiveList(false, false), "1,3");
    EXPECT_EQ(traits.FormatActiveList(true, true), "'T1','T3'");
    EXPECT_EQ(traits.FormatActiveList(true, false), "T1,T3");
    // The name list includes inactive traits, unlike the active list.
    EXPECT_EQ(traits.FormatNameList(true), "'T1','T2','T3'");
    EXPECT_EQ(traits.FormatNameList(false), "T1,T2,T3");
    EXPECT_EQ(CTraits().FormatActiveList(true, true), "");

    const CTraits yieldHeight = MakeTraits({"Yield", "Height"});
    // Names that are not in the chain, such as Other, get no columns. The text begins with a
    // comma, so it can directly follow earlier columns.
    EXPECT_EQ(yieldHeight.FormatMeansColumns({"Yield", "Other", "Height"}),
              ",'Yield_Means','Yield_UnitErrors','Height_Means','Height_UnitErrors'");
    EXPECT_EQ(yieldHeight.FormatMeansColumns({}), "");
    EXPECT_EQ(CTraits().FormatMeansColumns({"Yield"}), "");
}

TEST(Traits, QuotesInsideEngineNamesAreDoubled)
{
    const CTraits traits = MakeTraits({"O'Hara"});
    EXPECT_EQ(traits.FormatActiveList(true, true), "'O''Hara'");
    EXPECT_EQ(traits.FormatNameList(true), "'O''Hara'");
    EXPECT_EQ(traits.FormatMeansColumns({"O'Hara"}), ",'O''Hara_Means','O''Hara_UnitErrors'");
    EXPECT_EQ(traits.FormatActiveList(true, false), "O'Hara");
}

TEST(Traits, Equality)
{
    const CTraits base = MakeTraits({"A", "-B"});
    EXPECT_EQ(base, MakeTraits({"A", "-B"}));
    EXPECT_NE(base, MakeTraits({"A", "B"}));
    EXPECT_NE(base, MakeTraits({"A", "-b"}));
    EXPECT_NE(base, MakeTraits({"A"}));
    EXPECT_NE(base, MakeTraits({"A", "-B", "C"}));
    EXPECT_EQ(CTraits(), CTraits());
}

TEST(Traits, NameLimitIs128CharactersAndIsNeverCut)
{
    CTraits traits;
    traits.Append(std::string(128, 'x'), true);
    EXPECT_EQ(traits.GetFirst()->GetName().size(), 128u);

    // 128 two-byte characters are 128 characters.
    std::string accented;
    // The text is 256 bytes long, so a limit counted in bytes would refuse it.
    for (int i = 0; i < 128; ++i)
        accented += "\xC3\xA9";
    traits.Append(accented, true);
    EXPECT_EQ(traits.GetCount(), 2);

    try
    {
        traits.Append(std::string(129, 'x'), true);
        FAIL() << "a 129-character name was accepted";
    }
    catch (const CQXException& error)
    {
        EXPECT_STREQ(error.what(), "The trait name is longer than 128 characters.");
    }
    // The refused name must leave the chain as it was.
    EXPECT_EQ(traits.GetCount(), 2);
    EXPECT_THROW(traits.AddIfMissing(accented + "y"), CQXException);
    EXPECT_EQ(traits.GetCount(), 2);
}

TEST(Traits, LongChainIsFreedWithoutRecursion)
{
    CTraits traits;
    // Freeing the nodes by one nested call each would go 200000 calls deep and could exhaust the
    // stack.
    for (int i = 0; i < 200000; ++i)
        traits.Append("T", i % 2 == 0);
    CTraits copy = traits;
    EXPECT_EQ(copy.GetCount(), 200000);
    EXPECT_EQ(copy.CountActive(), 100000);
}
