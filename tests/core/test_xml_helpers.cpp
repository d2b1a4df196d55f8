/*
 * Checks the helpers that write and read XML attributes and child nodes through pugixml. The
 * writing test serializes a small node and then reads back what was left out; the reading tests
 * share one parsed document from the XmlInput fixture. Errors are compared by their full message
 * through XmlErrorOf. A recurring rule is that the "required" flag decides only what happens when
 * something is absent: a null node or a malformed number is an error either way.
 */
#include "core/exceptions.h"
#include "core/xml_helpers.h"
#include "tests/case_names.h"

#include <gtest/gtest.h>
#include <sstream>

namespace
{

// The raw format adds no indentation or line breaks, so the result can be compared as one exact
// string.
std::string Serialized(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// Returns the message of a CXMLException, or a marker text that matches none of the expected
// messages. Exceptions of other types pass through and fail the test.
template <typename Call> std::string XmlErrorOf(Call call)
{
    try
    {
        call();
    }
    catch (const CXMLException& error)
    {
        return error.what();
    }
    return "<no exception>";
}

TEST(XmlOutput, EmptyValuesWriteNothing)
{
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("Trait");
    AddXmlAttribute(node, "name", "Yield");
    AddXmlAttribute(node, "unit", "");
    // A null pointer is treated like empty text, and no attribute is written.
    AddXmlAttribute(node, "note", static_cast<const char*>(nullptr));
    AddXmlAttribute(node, "label", std::string("t/ha"));
    AddXmlAttribute(node, "group", std::string());
    AddXmlIntAttribute(node, "count", -3);
    // Zero is a real value and is written, unlike empty text.
    AddXmlIntAttribute(node, "zero", 0);
    AddXmlChildWithAttribute(node, "Column", "name", "Plot");
    // An empty value leaves out the whole child, not just its attribute, so a single Column
    // remains.
    AddXmlChildWithAttribute(node, "Column", "name", "");
    AddXmlChildWithAttribute(node, "Factor", "name", std::string());
    EXPECT_EQ(Serialized(node),
              "<Trait name=\"Yield\" label=\"t/ha\" count=\"-3\" zero=\"0\"><Column name=\"Plot\"/></Trait>");

    // What the writer left out reads back as absent.
    EXPECT_EQ(GetXmlAttribute(node, "unit", false), "");
    EXPECT_EQ(GetXmlIntAttribute(node, "unit", 17, false), 17);
    EXPECT_EQ(GetXmlChildAttribute(node, "Factor", "name", false), "");
}

class XmlInput : public testing::Test
{
protected:
    void SetUp() override
    {
        // The two Node elements are separated by text and a comment and surrounded by other
        // elements, so searches by name have something to skip.
        const char* text = "<Project version='3' empty='' negative='-12' padded='007' plus='+5' real='1.0' "
                           "blank=' 3' big='2147483648' min='-2147483648'>"
                           "text<Other/><Node name='a'/><!--c-->more<Node name='b'/><Tail/></Project>";
        // A failed assertion here keeps the test body from running. The parser copies the text, so
        // the document does not depend on the local pointer.
        ASSERT_TRUE(m_document.load_string(text));
        m_root = m_document.document_element();
    }

    pugi::xml_document m_document;
    // A handle into m_document, usable only while that document lives.
    pugi::xml_node m_root;
};

TEST_F(XmlInput, CheckNodeName)
{
    EXPECT_NO_THROW(CheckXmlNodeName(m_root, "Project"));
    EXPECT_EQ(XmlErrorOf([&] { CheckXmlNodeName(m_root, "project"); }),
              "Xml node is 'Project', expected 'project'");
    EXPECT_EQ(XmlErrorOf([&] { CheckXmlNodeName(pugi::xml_node(), "Project"); }), "xml node is null");
}

TEST_F(XmlInput, Attributes)
{
    EXPECT_EQ(GetXmlAttribute(m_root, "version", true), "3");
    EXPECT_EQ(GetXmlAttribute(m_root, "missing", false), "");
    EXPECT_FALSE(FindXmlAttribute(m_root, "missing", false));
    EXPECT_EQ(XmlErrorOf([&] { GetXmlAttribute(m_root, "missing", true); }),
              "Could not find 'missing' attribute on 'Project' node");
    // A null node is an error even though the attribute is optional.
    EXPECT_EQ(XmlErrorOf([&] { FindXmlAttribute(pugi::xml_node(), "x", false); }), "xml node is null");
}

using case_names::operator<<;

struct IntCase
{
    const char* attribute;
    int expected;
    const char* error; // nullptr when the value is accepted
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class XmlIntAttribute : public XmlInput, public testing::WithParamInterface<IntCase>
{
};

TEST_P(XmlIntAttribute, AcceptsOnlyDecimalIntegers)
{
    // The default of 99 is no case's expected value, so falling back to it would be noticed.
    // Refused values are read as optional, which shows that bad text throws instead of giving the
    // default.
    const IntCase& c = GetParam();
    if (c.error == nullptr)
        EXPECT_EQ(GetXmlIntAttribute(m_root, c.attribute, 99, true), c.expected);
    else
        EXPECT_EQ(XmlErrorOf([&] { GetXmlIntAttribute(m_root, c.attribute, 99, false); }), c.error);
}

// The smallest int is written as a subtraction because 2147483648 does not fit an int literal. The
// value "big" is one above the largest int, and "007" is read as decimal 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlIntAttribute,
    testing::Values(IntCase{"negative", -12, nullptr}, IntCase{"padded", 7, nullptr},
                    IntCase{"plus", 5, nullptr}, IntCase{"min", -2147483647 - 1, nullptr},
                    IntCase{"real", 0, "'real' attribute value '1.0' is not an integer"},
                    IntCase{"blank", 0, "'blank' attribute value ' 3' is not an integer"},
                    IntCase{"empty", 0, "'empty' attribute value '' is not an integer"},
                    IntCase{"big", 0, "'big' attribute value '2147483648' is not an integer"}));

TEST_F(XmlInput, IntAttributeDefaultAndRequired)
{
    EXPECT_EQ(GetXmlIntAttribute(m_root, "missing", 42, false), 42);
    EXPECT_EQ(XmlErrorOf([&] { GetXmlIntAttribute(m_root, "missing", 42, true); }),
              "Could not find 'missing' attribute on 'Project' node");
}

TEST_F(XmlInput, ChildrenOfOneName)
{
    const pugi::xml_node first = FindXmlChild(m_root, "Node", true);
    EXPECT_STREQ(first.attribute("name").value(), "a");
    // The search passes over the text between the two nodes. After b only Tail follows, so the
    // next call gives a null node.
    const pugi::xml_node second = NextXmlSibling(first, "Node");
    EXPECT_STREQ(second.attribute("name").value(), "b");
    EXPECT_FALSE(NextXmlSibling(second, "Node"));
    EXPECT_FALSE(NextXmlSibling(pugi::xml_node(), "Node"));

    EXPECT_EQ(GetXmlChildAttribute(m_root, "Node", "name", true), "a");
    EXPECT_FALSE(FindXmlChild(m_root, "Missing", false));
    EXPECT_EQ(GetXmlChildAttribute(m_root, "Missing", "name", false), "");
}

TEST_F(XmlInput, ChildErrors)
{
    EXPECT_EQ(XmlErrorOf([&] { FindXmlChild(m_root, "Missing", true); }),
              "Could not find 'Missing' child node on 'Project' node");
    // A null parent throws even when the child is optional.
    EXPECT_EQ(XmlErrorOf([&] { FindXmlChild(pugi::xml_node(), "Node", false); }), "Parent xml node is null");
    // The child exists but lacks the attribute, so the message names Node and not its parent.
    EXPECT_EQ(XmlErrorOf([&] { GetXmlChildAttribute(m_root, "Node", "value", true); }),
              "Could not find 'value' attribute on 'Node' node");
    EXPECT_EQ(XmlErrorOf([&] { GetXmlChildAttribute(m_root, "Missing", "name", true); }),
              "Could not find 'Missing' child node on 'Project' node");
}

} // namespace
