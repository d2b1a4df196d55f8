// A second start hands its command line to the running program as one text, which is split
// into words by the other platform's rules. Whatever the text, splitting must neither crash nor
// make a word out of nothing; and any words, written by QuoteArgument (whole, or as an option's
// value after its name), split back to the same words. The input is the forwarded text, and
// also (cut at its zero bytes) a list of words to quote. A failure prints the input and the
// words before it aborts, so a run's log shows what went wrong.

#include "platform/command_line.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// The text with every byte outside printable ASCII (and the backslash) written as \xNN.
std::string Escaped(std::string_view text)
{
    std::string out;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\')
        {
            out += c;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        out += hex;
    }
    return out;
}

void PrintWords(const char* label, const std::vector<std::string>& words)
{
    std::fprintf(stderr, "%s (%zu):\n", label, words.size());
    for (const std::string& word : words)
        std::fprintf(stderr, "  [%s]\n", Escaped(word).c_str());
}

[[noreturn]] void Fail(const char* what, std::string_view input, std::string_view line,
                       const std::vector<std::string>& wanted, const std::vector<std::string>& got)
{
    std::fprintf(stderr, "fuzz_command_line: %s\ninput: [%s]\nline: [%s]\n", what, Escaped(input).c_str(),
                 Escaped(line).c_str());
    PrintWords("wanted", wanted);
    PrintWords("got", got);
    std::abort();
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
        Fail("the words hold more letters than the line", text, text, {}, words);

    // The words of the input's zero-separated pieces, after a program name without quotes,
    // blanks or tabs (the first word follows rules of its own): once each written whole, and once
    // each as the value of an option.
    std::vector<std::string> wanted{"mirelta"};
    std::vector<std::string> wantedOptions{"mirelta"};
    std::string line = "mirelta";
    std::string optionLine = "mirelta";
    for (std::size_t start = 0; start <= text.size();)
    {
        std::size_t end = text.find('\0', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(start, end - start);
        wanted.emplace_back(word);
        line += ' ';
        line += platform::QuoteArgument(word);
        wantedOptions.push_back("-project=" + std::string(word));
        optionLine += " -project=";
        optionLine += platform::QuoteArgument(word);
        start = end + 1;
    }
    bool groupOpen = true;
    const std::vector<std::string> got = platform::SplitCommandLine(line, &groupOpen);
    if (got != wanted || groupOpen)
        Fail("quoted words did not split back to themselves", text, line, wanted, got);
    const std::vector<std::string> gotOptions = platform::SplitCommandLine(optionLine, &groupOpen);
    if (gotOptions != wantedOptions || groupOpen)
        Fail("quoted option values did not split back to themselves", text, optionLine, wantedOptions,
             gotOptions);
    return 0;
}
