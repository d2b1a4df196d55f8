// Names, labels and paths from the user's files that hold quotes, backslashes, line ends,
// placeholders, directives or command separators reach every script only inside its string
// literals: the script built with such a name has the same statements and R expressions as the
// script built with the plain name "A". Engine scripts are compared through the formatter's own
// statement splitter; R scripts through R's parser, which also has to give back the exact name.

#include "core/exceptions.h"
#include "core/string_helpers.h"
#include "core/text_escaping.h"
#include "pipeline/analysis_options.h"
#include "tests/nodes/hostile_name_builders.h"
#include "tests/nodes/script_test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

class HostileNameScripts : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitAnalysisOptions(); }
};

std::string WrittenName(const NameBuilder& builder, const std::string& name)
{
    return builder.written != nullptr ? builder.written(name) : name;
}

TEST_F(HostileNameScripts, EngineScriptsDifferOnlyInsideStrings)
{
    for (const NameBuilder& builder : HostileNameBuilders())
    {
        if (builder.isR)
            continue;
        SCOPED_TRACE(builder.label);
        const std::string plainShape = EngineScriptShape(builder.build("A"));
        ASSERT_EQ(plainShape.find("unparsed:"), std::string::npos) << plainShape;
        for (const std::string& name : HostileNames())
        {
            SCOPED_TRACE(VisibleText(name.substr(0, 60)));
            if (HoldsControlCharacter(name))
            {
                // The engine language has no escape for a control character: refused, and the
                // message shows the name.
                try
                {
                    builder.build(name);
                    ADD_FAILURE() << "a name holding a control character was written into an engine script";
                }
                catch (const CQXException& refusal)
                {
                    EXPECT_TRUE(ContainsText(refusal.what(), VisibleText(name))) << refusal.what();
                    EXPECT_TRUE(ContainsText(refusal.what(), "holds a control character")) << refusal.what();
                }
                continue;
            }
            const std::string script = builder.build(name);
            EXPECT_EQ(EngineScriptShape(script), plainShape) << script;
            EXPECT_TRUE(ContainsText(FormatScript(script, 1 << 28, "    "),
                                     EngineStringText(WrittenName(builder, name))))
                << script;
        }
    }
}

// One Rscript run parses every script: for each hostile script, its terminal tokens (string
// constants as one token, backquoted and plain "A" names as one token; the parse data gives a
// long backquoted name as "[n chars quoted with '`']") must equal those of the plain script, and
// some string constant must hold the exact name.
TEST_F(HostileNameScripts, RScriptsDifferOnlyInsideStringsAndGiveBackTheName)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/Rscript", "r-base-core"));
    char folderTemplate[] = "/tmp/mirelta-hostile-names-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const fs::path folder(folderTemplate);
    std::ofstream manifest(folder / "manifest.txt", std::ios::binary);
    int number = 0;
    auto write = [&](const std::string& text)
    {
        const fs::path file = folder / ("f" + std::to_string(++number) + ".txt");
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    };
    for (const NameBuilder& builder : HostileNameBuilders())
    {
        if (!builder.isR)
            continue;
        const std::string plain = builder.build("A");
        const std::string plainFile = write(plain);
        for (const std::string& name : HostileNames())
        {
            const std::string script = builder.build(name);
            // The same property without R, as the fuzz target checks it.
            EXPECT_EQ(RScriptShape(script), RScriptShape(plain))
                << builder.label << ": " << VisibleText(name);
            manifest << builder.label << '\t' << plainFile << '\t' << write(script) << '\t'
                     << write(WrittenName(builder, name)) << '\n';
        }
    }
    manifest.close();
    const std::string program = R"(
shape <- function(f) {
  pd <- getParseData(parse(file = f, keep.source = TRUE))
  pd <- pd[pd$terminal, ]
  ifelse(pd$token == "STR_CONST", "STR",
         ifelse(pd$token == "SYMBOL" & (pd$text == "A" | startsWith(pd$text, "`") |
                                        grepl("quoted with '`'", pd$text, fixed = TRUE)), "NAME",
                paste(pd$token, pd$text)))
}
constants <- function(e) {
  if (is.character(e)) return(e)
  if (is.call(e) || is.expression(e) || is.pairlist(e)) return(unlist(lapply(as.list(e), constants)))
  character(0)
}
ok <- TRUE
for (line in readLines(commandArgs(trailingOnly = TRUE)[1])) {
  p <- strsplit(line, "\t", fixed = TRUE)[[1]]
  name <- readChar(p[4], file.size(p[4]), useBytes = TRUE)
  r <- tryCatch({
    same <- identical(shape(p[2]), shape(p[3]))
    found <- any(grepl(name, constants(parse(file = p[3], keep.source = FALSE)), fixed = TRUE, useBytes = TRUE))
    if (!same) cat(p[1], p[3], ": the tokens differ from", p[2], "\n")
    if (!found) cat(p[1], p[3], ": no string holds the name", p[4], "\n")
    same && found
  }, error = function(e) { cat(p[1], p[3], ":", conditionMessage(e), "\n"); FALSE })
  ok <- ok && r
}
quit(status = if (ok) 0 else 1)
)";
    const std::string programFile = write(program);
    const fs::path output = folder / "output.txt";
    const int status = RunProgram(
        {"/usr/bin/Rscript", "--vanilla", programFile, (folder / "manifest.txt").string()}, output);
    const std::string messages = ReadWholeFile(output);
    fs::remove_all(folder);
    EXPECT_EQ(status, 0) << messages;
}

} // namespace
