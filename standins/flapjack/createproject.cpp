// A stand-in for the Flapjack viewer's project maker: writes the project file it is asked for,
// listing the input files it was given with their line counts. See README.md.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

// Serves both as the list of accepted input options and as the order of lines in the project file.
// The output option "project" is kept out, so it is not listed as an input.
const std::vector<std::string> kRoles = {"genotypes", "map", "traits", "qtls"};

int Fail(int code, const std::string& text)
{
    std::fprintf(stderr, "createproject: %s\n", text.c_str());
    return code;
}

bool CountLines(const std::string& path, long& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // A last line without a newline still counts: "a\nb" and "a\nb\n" both give 2, and an empty
    // file gives 0.
    lines = 0;
    std::string line;
    while (std::getline(in, line))
        ++lines;
    // Reaching the end also sets the fail state, so only bad() tells a read error from a normal
    // end.
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const std::string role = option.rfind("--", 0) == 0 ? option.substr(2) : std::string();
        const bool known = role == "project" || std::find(kRoles.begin(), kRoles.end(), role) != kRoles.end();
        if (!known)
            return Fail(1, "unknown argument " + option);
        if (i + 1 >= argc)
            return Fail(1, option + " needs a file");
        // Steps over the file name so that the loop does not take it for an option. emplace
        // refuses a role already present, which exposes duplicates.
        if (!files.emplace(role, argv[++i]).second)
            return Fail(1, option + " given twice");
    }
    for (const char* required : {"project", "genotypes", "map"})
        if (files.find(required) == files.end())
            return Fail(1, std::string("--") + required + " is missing");

    // The text is completed before the output is opened, so an unreadable input leaves an existing
    // project file untouched.
    std::string text = "Flapjack stand-in project\n";
    for (const std::string& role : kRoles)
    {
        const auto file = files.find(role);
        if (file == files.end())
            continue;
        long lines = 0;
        if (!CountLines(file->second, lines))
            return Fail(1, "cannot read " + file->second);
        text += role + "=" + file->second + " " + std::to_string(lines) + "\n";
    }
    std::ofstream out(files["project"], std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a late write error shows in the test below. It exits with 2,
    // where bad arguments and unreadable inputs exit with 1.
    out.close();
    if (!out)
        return Fail(2, "cannot write " + files["project"]);
    return 0;
}
