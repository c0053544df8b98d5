// Micro-benchmarks on in-memory text: the filter chain on one channel's MML,
// and a whole compile and link of a score.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>

#include "conversion/memorystore.h"
#include "conversion/programrun.h"
#include "converter/core/threeml.h"
#include "converter/plain/blockfilters.h"

namespace {

// Gives the benchmark the converter's filter chain.
class FilterChain : public ThreeML {
  public:
    // Only the filter members are called on this object: no benchmark calls Open or Run on it, and
    // the two names are just what the base constructor asks for.
    FilterChain() : ThreeML("bench.3mle", "bench.msd") {}
    using ThreeML::FilterSection;
    using ThreeML::FilterValue;
};

std::string ChannelText(std::size_t nBytes) {
    static const char* const kPieces[] = {"C4&C4", "D8.",  "<<E", "V20", "L8.", "F16",
                                          "G",     "A~12", "@3",  "B2",  "R4",  ">C"};
    // The fixed seed gives the same text in every run, so timings can be compared between runs.
    std::mt19937 rng(1);
    std::string strText;
    while (strText.size() < nBytes) strText += kPieces[rng() % 12];
    return strText;
}

// The size is tested only between sections, so the score ends on a whole one and may exceed
// nBytes. For 20480, section 14 ends at 19771 bytes, so a fifteenth follows and the score has
// 21183.
std::string Score(std::size_t nBytes) {
    std::mt19937 rng(2);
    std::string strScore = "[Settings]\r\n";
    for (int nSection = 1; strScore.size() < nBytes; ++nSection) {
        strScore += "[Track " + std::to_string(nSection) + "]\r\n";
        for (int nLine = 0; nLine < 40; ++nLine)
            strScore += "t120 l8 c4&c4 d8. <<e v20 f g a b\r\n";
    }
    return strScore;
}

void BM_FilterChain(benchmark::State& state) {
    const std::string strText = ChannelText(static_cast<std::size_t>(state.range(0)));
    FilterChain chain;
    for (auto _ : state) {
        // Each round needs the unfiltered text again, so the copy, with its allocation, is part of
        // the time measured.
        std::string strCopy = strText;
        chain.FilterValue(strCopy);
        benchmark::DoNotOptimize(strCopy.data());
    }
    // Counts the real length, as the generator can run up to four bytes past the size asked for.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(strText.size()));
}
BENCHMARK(BM_FilterChain)->Arg(4 << 10)->Arg(1 << 20);

// A channel section's MML as the plain path files it: upper case, no
// spaces, and no tilde, so that the chain's one pass takes it.
std::string SectionText(std::size_t nBytes) {
    static const char* const kPieces[] = {"C4&C4", "D8.", "<<E", "V20", "L8.", "F16",
                                          "G",     "@3",  "B2",  "R4",  ">C",  "V9"};
    // BM_SectionChain and BM_SectionOnePass both draw their text from this seed, so at equal sizes
    // they filter identical bytes and their rates compare directly.
    std::mt19937 rng(3);
    std::string strText;
    while (strText.size() < nBytes) strText += kPieces[rng() % 12];
    return strText;
}

// The section's chain filter by filter, from a copy as the filing made it.
void BM_SectionChain(benchmark::State& state) {
    const std::string strText = SectionText(static_cast<std::size_t>(state.range(0)));
    FilterChain chain;
    // Kept outside the loop so that assign can reuse the capacity instead of allocating each
    // round.
    std::string strCopy;
    for (auto _ : state) {
        strCopy.assign(strText);
        chain.FilterSection(strCopy);
        benchmark::DoNotOptimize(strCopy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(strText.size()));
}
BENCHMARK(BM_SectionChain)->Arg(4 << 10)->Arg(1 << 20);

// The same in one pass, straight from the section's MML.
void BM_SectionOnePass(benchmark::State& state) {
    const std::string strText = SectionText(static_cast<std::size_t>(state.range(0)));
    // FilterInOnePass is given no output size, so this buffer must be large enough beforehand: the
    // text's length and 32 bytes more.
    std::string strOut(strText.size() + 32, '\0');
    // One untimed call finds out whether the pass can run here; on null the benchmark is reported
    // as skipped, without a rate.
    if (FilterInOnePass(strText.data(), strText.size(), &strOut[0]) == nullptr) {
        state.SkipWithError("the one pass needs AVX2");
        return;
    }
    for (auto _ : state) {
        // The input is only read, so unlike in BM_SectionChain no copy is timed.
        benchmark::DoNotOptimize(FilterInOnePass(strText.data(), strText.size(), &strOut[0]));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(strText.size()));
}
BENCHMARK(BM_SectionOnePass)->Arg(4 << 10)->Arg(1 << 20);

void BM_Conversion(benchmark::State& state) {
    const std::string strScore = Score(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Declared before the store that holds its address, so it outlives it. Store, request and
        // console are also new each round, and their setup is timed.
        std::string strMsd;
        MemoryStore files(strScore, &strMsd);
        ConversionRequest request;
        request.options.bRemarks = false;
        request.strInputFileName = "bench.3mle";
        // A non-null store replaces the default disk, which keeps file access out of the timing.
        request.pFiles = &files;
        std::ostringstream console;
        RunConversion(request, console);
        benchmark::DoNotOptimize(strMsd.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(strScore.size()));
}
BENCHMARK(BM_Conversion)->Arg(20 << 10)->Arg(8 << 20);

}  // namespace

BENCHMARK_MAIN();
