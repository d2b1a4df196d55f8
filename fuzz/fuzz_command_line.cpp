// A second start hands its command line to the running program as one text, which is split
// into words by the other platform's rules. Whatever the text, splitting must neither crash nor
// make a word out of nothing; and any words, written with those rules' quoting, split back to
// the same words. The input is the forwarded text, and also (cut at its zero bytes) a list of
// words to quote.

#include "platform/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// One argument in double quotes: a quote is written \", and backslashes before a quote (or the
// closing quote) are doubled.
std::string Quoted(std::string_view word)
{
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : word)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        if (c == '"')
            out.append(2 * backslashes + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    out += '"';
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> words = platform::SplitCommandLine(text);
    std::size_t letters = 0;
    for (const std::string& word : words)
        letters += word.size();
    if (letters > text.size())
        std::abort();

    // The words of the input's zero-separated pieces, after a program name without quotes,
    // blanks or tabs (the first word follows rules of its own).
    std::vector<std::string> wanted{"mirelta"};
    std::string line = "mirelta";
    for (std::size_t start = 0; start <= text.size();)
    {
        std::size_t end = text.find('\0', start);
        if (end == std::string_view::npos)
            end = text.size();
        wanted.emplace_back(text.substr(start, end - start));
        line += ' ';
        line += Quoted(wanted.back());
        start = end + 1;
    }
    if (platform::SplitCommandLine(line) != wanted)
        std::abort();
    return 0;
}
