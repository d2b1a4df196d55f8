// Runs in its own program: the analysis option table is looked at before InitAnalysisOptions.

#include "pipeline/gxe_nodes.h"

#include <gtest/gtest.h>

TEST(AnalysisOptionsBeforeInit, NodesMadeBeforeTheTableIsFilledHaveNoSettings)
{
    // Every id is 0 until the table is filled.
    EXPECT_EQ(FindAnalysisOptions(5), nullptr);
    EXPECT_NE(FindAnalysisOptions(0), nullptr);
    const CAMMINode early;
    EXPECT_EQ(early.GetSettings(), nullptr);

    InitAnalysisOptions();
    const CAMMINode late;
    EXPECT_NE(late.GetSettings(), nullptr);
    EXPECT_EQ(early.GetSettings(), nullptr);
}
