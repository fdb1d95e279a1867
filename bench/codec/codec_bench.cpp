// Build + Finish + Clone + decode of a typical chat line, against memcpy of the same frame bytes; beside it the
// same with the texts read in place instead of copied into the body's strings.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/headline.h"
#include "core/package.h"
#include "protocol/messages.h"

namespace {

// Measures one encode, finish, clone and decode of a fixed message, and separately a memcpy of
// that message's finished frame. Both cases take their message from Line, so the sizes match.
// RecordingReporter stores the time per iteration under the benchmark's name, and main divides the
// two.
const std::string kNickname(20, 'n');
const std::string kText(60, 't');

zq::InstantMessage Line() {
    zq::InstantMessage m;
    m.m_senderId = 10001;
    m.m_receiverId = 10002;
    m.m_senderNickname = kNickname;
    m.m_text = kText;
    m.m_blue = 255;
    m.m_textHeight = 180;
    m.m_sequence = 42;
    m.m_senderFaceIndex = 7;
    return m;
}

void BM_InstantMessageRoundTrip(benchmark::State& state) {
    const zq::InstantMessage line = Line();
    for (auto _ : state) {
        auto frame = line.Encode();
        frame->Finish();
        // The clone is taken after Finish, so Decode reads a copy of the completed frame.
        auto copy = frame->Clone();
        zq::InstantMessage decoded = zq::InstantMessage::Decode(*copy);
        // Marks the decoded values as used, so the compiler cannot drop the work that produced
        // them.
        benchmark::DoNotOptimize(decoded.m_text.data());
        benchmark::DoNotOptimize(decoded.m_sequence);
    }
}
BENCHMARK(BM_InstantMessageRoundTrip);

// The same, the decode reading the texts in place (what a relay that forwards the frame needs).
void BM_InstantMessageRoundTripInPlace(benchmark::State& state) {
    const zq::InstantMessage line = Line();
    for (auto _ : state) {
        auto frame = line.Encode();
        frame->Finish();
        auto copy = frame->Clone();
        const zq::wire::View<zq::InstantMessage> decoded(*copy);
        benchmark::DoNotOptimize(decoded.Get<&zq::InstantMessage::m_text>().data());
        benchmark::DoNotOptimize(decoded.Get<&zq::InstantMessage::m_sequence>());
    }
}
BENCHMARK(BM_InstantMessageRoundTripInPlace);

void BM_MemcpySameBytes(benchmark::State& state) {
    auto frame = Line().Encode();
    const size_t size = frame->Length();
    // Both ends cache-line aligned: where the heap happens to put two small blocks (one across a page
    // boundary costs several times the copy) must not move the anchor between builds.
    alignas(64) static uint8_t source[256];
    alignas(64) static uint8_t target[256];
    if (size > sizeof source) std::abort();
    std::memcpy(source, frame->Finish(), size);
    for (auto _ : state) {
        std::memcpy(target, source, size);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * size));
}
BENCHMARK(BM_MemcpySameBytes);

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}  // no colour codes: scripts read the lines
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                nsPerIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerIteration;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double codec = reporter.nsPerIteration["BM_InstantMessageRoundTrip"];
    const double copy = reporter.nsPerIteration["BM_MemcpySameBytes"];
    const double inPlace = reporter.nsPerIteration["BM_InstantMessageRoundTripInPlace"];
    zq::bench::CHeadlines headlines;
    headlines.Figure("codec_in_place_vs_memcpy", inPlace > 0 && copy > 0 ? inPlace / copy : -1, "%.2f",
                     "BM_InstantMessageRoundTripInPlace or BM_MemcpySameBytes did not run");
    headlines.Figure("codec_vs_memcpy", codec > 0 && copy > 0 ? codec / copy : -1, "%.2f",
                     "BM_InstantMessageRoundTrip or BM_MemcpySameBytes did not run");
    return headlines.ExitCode();
}
