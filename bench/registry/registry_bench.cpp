// The settings text form at sizes a hand-edited or hostile file reaches:
// parsing and writing must grow linearly with the file (a 10 MB file of
// 133,000 keys in well under a second).
#include "platform/registry/reg_text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// About nBytes of text: one key per section, one string value in each.
std::string ManyKeys(size_t nBytes)
{
    std::string text = "REGEDIT4\n\n";
    char line[128];
    for (int i = 0; text.size() < nBytes; ++i) {
        std::snprintf(line, sizeof line, "[HKEY_CURRENT_USER\\SOFTWARE\\Junk\\Key%06d]\n\"Value%06d\"=\"some text\"\n",
                      i, i);
        text += line;
    }
    return text;
}

// One key holding about nBytes of values.
std::string ManyValues(size_t nBytes)
{
    std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Junk]\n";
    char line[64];
    for (int i = 0; text.size() < nBytes; ++i) {
        std::snprintf(line, sizeof line, "\"Value%07d\"=dword:%08x\n", i, i);
        text += line;
    }
    return text;
}

void Parse(benchmark::State& state, std::string (*make)(size_t))
{
    const std::string text = make(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        std::vector<CRegTextProblem> problems;
        auto pTree = ParseRegistryText(text, "HKEY_CURRENT_USER", problems);
        benchmark::DoNotOptimize(pTree.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Format(benchmark::State& state, std::string (*make)(size_t))
{
    std::vector<CRegTextProblem> problems;
    auto pTree = ParseRegistryText(make(static_cast<size_t>(state.range(0)) << 20), "HKEY_CURRENT_USER", problems);
    size_t nBytes = 0;
    for (auto _ : state) {
        CString out = FormatRegistryText(*pTree);
        nBytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
}

void BM_ParseManyKeys(benchmark::State& state)
{
    Parse(state, ManyKeys);
}
void BM_ParseManyValues(benchmark::State& state)
{
    Parse(state, ManyValues);
}
void BM_FormatManyKeys(benchmark::State& state)
{
    Format(state, ManyKeys);
}
void BM_FormatManyValues(benchmark::State& state)
{
    Format(state, ManyValues);
}

// 1 and 10 MB: the time per byte stays the same.
BENCHMARK(BM_ParseManyKeys)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseManyValues)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatManyKeys)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatManyValues)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
