// Cost of laying out engine scripts and of expanding templates, for inputs of 10 KB, 100 KB and
// 1 MB. Each benchmark reports its complexity fit: the cost must grow linearly with the input.
//
// Shapes: a script of many ordinary statements, one statement of a very long name list (a
// single value that is split over thousands of lines), a template with defines, conditions and
// placeholders on every line, and one template line whose define holds a very long list.

#include "engine/script_formatter.h"
#include "engine/template_defines.h"
#include "engine/template_processor.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{

// Adds pieces made by makePiece(1), makePiece(2), ... until the text has at least `size` bytes.
std::string Repeat(size_t size, std::string (*makePiece)(int))
{
    std::string text;
    for (int n = 1; text.size() < size; ++n)
        text += makePiece(n);
    return text;
}

std::string StatementBlock(int n)
{
    const std::string index = std::to_string(n);
    std::string block = "IF _exit[" + index + "].eq.0\n";
    block += "  VKEEP [VCOVARIANCE=_testvcov; SAVE=_remlsaverandom]\n";
    block += "  CALCULATE _gam[1...#_nt]=_vc[1...#_nt]/_s2 : CALCULATE _nt1=_nt - 1\n";
    block += "  REML [PRINT=*; MVINCLUDE=explanatory,yvariate; MAXCYCLE=200] Y=Trait" + index;
    block += "; SAVE=_remlsavefixed[" + index + "]\n";
    block += "  TEXT [VALUES='Residuals in field layout for trait " + index;
    block += " with the genotypes as a fixed term and the trial as a random term'] _title\n";
    block += "ENDIF\n";
    return block;
}

std::string QuotedName(int n)
{
    return (n > 1 ? ",'Genotype " : "'Genotype ") + std::to_string(n) + "'";
}

std::string TemplateBlock(int n)
{
    const std::string step = std::to_string(n);
    std::string block = "#if <aic> || <sic>\n";
    block += "  VAIC [PRINT=<aic>,<sic>; INCLUDE=*] <Sub>\n";
    block += "#else\n";
    block += "  VAIC [PRINT=*; INCLUDE=*]\n";
    block += "#endif\n";
    block +=
        "CALCULATE _exit[<Index>]=_mmexit.EQ.C('*') : SCALAR IDENTIFIER=_step" + step + "; VALUE=<Index>\n";
    block += "CAPTION 'Step " + step + " for <Trait>, analysed as <Sub>'; STYLE=plaintext\n";
    return block;
}

std::string ManyStatements(size_t size)
{
    return Repeat(size, StatementBlock);
}

std::string LongStatement(size_t size)
{
    return "FACTOR [LABELS=!T(" + Repeat(size, QuotedName) + ")] _subGeno[1]\n";
}

std::string TemplateWithDefines(size_t size)
{
    std::string text = MakeDefine("Trait", "Grain yield") + MakeDefineFormat("Sub", "_sub<Trait>");
    text += MakeDefineInt("Index", 3) + MakeDefineFlag("aic", true) + MakeDefineFlag("sic", false);
    return text + Repeat(size, TemplateBlock);
}

std::string TemplateWithLongDefine(size_t size)
{
    return MakeDefine("Genotypes", Repeat(size, QuotedName)) + MakeDefine("Index", "1") +
           "FACTOR [LABELS=!T(<Genotypes>)] _subGeno[<Index>]\n";
}

void Configure(benchmark::internal::Benchmark* bench)
{
    bench->Arg(10 * 1024)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
    bench->Complexity(benchmark::oN);
}

void FormatBenchmark(benchmark::State& state, std::string (*makeScript)(size_t))
{
    const std::string script = makeScript(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatScript(script, 400, "    "));
    state.SetComplexityN(static_cast<int64_t>(script.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
}

void ExpandBenchmark(benchmark::State& state, std::string (*makeTemplate)(size_t))
{
    const std::string text = makeTemplate(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        CTemplate processor("/nonexistent/templates");
        benchmark::DoNotOptimize(processor.Process(text, "", 400));
    }
    state.SetComplexityN(static_cast<int64_t>(text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_FormatManyStatements(benchmark::State& state)
{
    FormatBenchmark(state, ManyStatements);
}

void BM_FormatOneLongStatement(benchmark::State& state)
{
    FormatBenchmark(state, LongStatement);
}

void BM_ExpandTemplate(benchmark::State& state)
{
    ExpandBenchmark(state, TemplateWithDefines);
}

void BM_ExpandLongDefine(benchmark::State& state)
{
    ExpandBenchmark(state, TemplateWithLongDefine);
}

BENCHMARK(BM_FormatManyStatements)->Apply(Configure);
BENCHMARK(BM_FormatOneLongStatement)->Apply(Configure);
BENCHMARK(BM_ExpandTemplate)->Apply(Configure);
BENCHMARK(BM_ExpandLongDefine)->Apply(Configure);

} // namespace
