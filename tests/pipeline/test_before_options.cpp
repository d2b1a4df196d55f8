// Runs in its own program: the analysis option table is looked at before InitAnalysisOptions.

#include "core/exceptions.h"
#include "pipeline/gxe_nodes.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

TEST(AnalysisOptionsBeforeInit, NodesMadeBeforeTheTableIsFilledHaveNoSettings)
{
    // Every id is 0 until the table is filled.
    EXPECT_EQ(FindAnalysisOptions(5), nullptr);
    EXPECT_NE(FindAnalysisOptions(0), nullptr);
    CAMMINode early;
    EXPECT_EQ(early.GetSettings(), nullptr);

    // Such a node neither writes nor reads settings it does not have.
    pugi::xml_document document;
    try
    {
        early.WriteXml(document);
        ADD_FAILURE() << "a node without settings wrote its element";
    }
    catch (const CQXException& exception)
    {
        EXPECT_STREQ(exception.what(), "Invalid member data");
    }
    EXPECT_FALSE(document.first_child());
    ASSERT_TRUE(document.load_string("<PipelineNode type=\"AMMI\"><Property name=\"Dimension\" value=\"4\"/>"
                                     "</PipelineNode>"));
    EXPECT_THROW(early.ReadXml(document.first_child()), CQXException);

    InitAnalysisOptions();
    const CAMMINode late;
    EXPECT_NE(late.GetSettings(), nullptr);
    EXPECT_EQ(early.GetSettings(), nullptr);
}
