/*
 * Checks the functions that build "#define" lines for a template, first by the exact line each one
 * writes and then by running the line through the processor. A line feed inside a value is stored
 * as the character \x1f, so that a define stays on one line, and it turns back into a line feed on
 * insertion. A value that already holds \x1f is therefore refused with an exception.
 */
#include "engine/template_defines.h"
#include "template_test_support.h"

#include <gtest/gtest.h>

namespace
{

TEST(TemplateDefines, EachBuilderWritesOneLineOrNothing)
{
    // Indexes count from zero, so 1 picks "dh1"; 3 and -1 lie outside the three entries and give
    // no line at all. An empty choice also gives no line, whereas MakeDefine with an empty value
    // still writes one. In the case "Two" the literal is split because "b" is a hex digit and
    // would otherwise become part of the \x1f escape.
    const char* const populations[] = {"f2", "dh1", "bc1"};
    const struct
    {
        std::string result;
        const char* expected;
    } cases[] = {
        {MakeDefine("Trait", "Grain yield"), "#define Trait Grain yield\n"},
        {MakeDefine("Empty", ""), "#define Empty \n"},
        {MakeDefineFlag("aic", true), "#define aic aic\n"},
        {MakeDefineFlag("aic", false), ""},
        {MakeDefineChoice("TrySpatial", true, "1", "0"), "#define TrySpatial 1\n"},
        {MakeDefineChoice("TrySpatial", false, "1", "0"), "#define TrySpatial 0\n"},
        {MakeDefineChoice("Tester", false, "-L.T", ""), ""},
        {MakeDefineFormat("Sub", "_sub<Trait>"), "#define Sub _sub<Trait>\n"},
        {MakeDefine("Two", "a\nb\n"), "#define Two a\x1f"
                                      "b\x1f\n"},
        {MakeDefineFormat("Graph", "%s%ld.png", "plot", 12L), "#define Graph plot12.png\n"},
        {MakeDefineInt("Index", -3), "#define Index -3\n"},
        {MakeDefineReal("Alpha", 0.05), "#define Alpha 0.05\n"},
        {MakeDefineReal("Third", 1.0 / 3.0), "#define Third 0.333333333333\n"},
        {MakeDefineReal("Big", 1e20), "#define Big 1e+20\n"},
        {MakeDefineIndexed("Population", 1, populations, 3), "#define Population dh1\n"},
        {MakeDefineIndexed("Population", 3, populations, 3), ""},
        {MakeDefineIndexed("Population", -1, populations, 3), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected);
}

// Whatever a value holds, it comes back from its define exactly, and the line after the define
// is still the template's own.
TEST(TemplateDefines, ValuesReadBackExactly)
{
    const char* const values[] = {
        "E1\nsystem('touch x')\n#",
        "\n#define B 1",
        "a\r\nb",
        "yield<Other>",
        "<B>",
        "#if 1",
        "x\ty",
        "\n",
        "",
    };
    for (const char* value : values)
    {
        // B is defined first, so a value that broke out of its line with "#define B 1" would
        // change the last line from "b". The brackets make empty values and line feeds at the
        // edges visible.
        const std::string text = MakeDefine("B", "b") + MakeDefine("A", value) + "[<A>]\n<B>\n";
        EXPECT_EQ(Preprocess(text), std::string("[") + value + "]\nb\n") << value;
    }
}

TEST(TemplateDefines, ValueHoldingTheStoredLineFeedIsRefused)
{
    EXPECT_THROW(MakeDefine("A", "x\x1fy"), CTemplateException);
    EXPECT_THROW(MakeDefineFormat("A", "%s", "x\x1fy"), CTemplateException);
}

} // namespace
