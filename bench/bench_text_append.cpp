// Appending engine output to a coloured text window: 100,000 lines of engine script in 1,000
// pieces, as a long run echoes them, with the engine language's colouring on. The counters give
// the time per append over the first and the last hundred pieces and their ratio: the cost of an
// append must not grow with the text already in the window (a ratio near 1).

#include "engine/keyword_lists.h"
#include "engine/syntax_colouring.h"
#include "toolkit/application.h"
#include "toolkit/text_control.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr int kPieces = 1000;
constexpr int kLinesPerPiece = 100;
constexpr int kMeasured = 100;

std::string Piece(int n)
{
    std::string text;
    for (int line = 0; line < kLinesPerPiece; ++line)
    {
        const std::string index = std::to_string(n * kLinesPerPiece + line);
        switch (line % 4)
        {
        case 0:
            text += "CALCULATE _x[" + index + "]=_y[" + index + "]*2 : PRINT _x[" + index + "]\n";
            break;
        case 1:
            text += "TEXT [VALUES='Residuals for trait " + index + "'] _title \"a comment\"\n";
            break;
        case 2:
            text += "REML [PRINT=*; MAXCYCLE=200] Y=Trait" + index + "; \\\n";
            break;
        default:
            text += "    SAVE=_remlsave[" + index + "]\n";
            break;
        }
    }
    return text;
}

std::vector<toolkit::ColourRun> Colour(const std::string& line, int previous, bool last, int& next)
{
    MarkState state = MarkState::Unpack(previous);
    std::vector<toolkit::ColourRun> runs;
    for (const SyntaxSpan& span : ColourLine(line, state, last, GetKeywordLists()))
        runs.push_back(
            {span.start, span.length, span.colour == ESyntaxColour::eKeyword ? 0x0000FFu : 0x800000u});
    next = state.Pack();
    return runs;
}

void BM_AppendColouredLines(benchmark::State& state)
{
    InitKeywordLists();
    std::vector<std::string> pieces;
    for (int n = 0; n < kPieces; ++n)
        pieces.push_back(Piece(n));
    double first = 0;
    double last = 0;
    for (auto _ : state)
    {
        toolkit::TextControl control;
        control.SetReadOnly(true);
        control.SetColourer(Colour);
        first = 0;
        last = 0;
        for (int n = 0; n < kPieces; ++n)
        {
            const auto start = std::chrono::steady_clock::now();
            control.StreamAppend(pieces[n]);
            control.MoveCaretToEnd();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (n < kMeasured)
                first += seconds;
            else if (n >= kPieces - kMeasured)
                last += seconds;
        }
        benchmark::DoNotOptimize(control.LineCount());
    }
    state.counters["first_ms_per_append"] = first * 1000 / kMeasured;
    state.counters["last_ms_per_append"] = last * 1000 / kMeasured;
    state.counters["last_to_first"] = first > 0 ? last / first : 0;
    FreeKeywordLists();
}

BENCHMARK(BM_AppendColouredLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    toolkit::Application application(argc, argv, "Mirelta");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
