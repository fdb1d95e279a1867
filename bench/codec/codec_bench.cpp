// Build + Finish + Clone + decode of a typical chat line, against memcpy of the same frame bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/package.h"

namespace {

const std::string kNickname(20, 'n');
const std::string kText(60, 't');

std::unique_ptr<zq::CPackage> BuildLine() {
    auto p = std::make_unique<zq::CPackage>(13);
    p->WriteU32(10001).WriteU32(10002).WriteString(kNickname).WriteString(kText);
    p->WriteU32(0).WriteU32(0).WriteU32(255).WriteU32(180).WriteU32(42).WriteU32(7);
    return p;
}

void BM_InstantMessageRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        auto frame = BuildLine();
        frame->Finish();
        auto copy = frame->Clone();
        copy->Rewind();
        int32_t sender = copy->ReadU32();
        int32_t receiver = copy->ReadU32();
        std::string nickname = copy->ReadString();
        std::string text = copy->ReadString();
        int32_t fields[6];
        for (auto& f : fields) f = copy->ReadU32();
        benchmark::DoNotOptimize(sender);
        benchmark::DoNotOptimize(receiver);
        benchmark::DoNotOptimize(nickname.data());
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_InstantMessageRoundTrip);

void BM_MemcpySameBytes(benchmark::State& state) {
    auto frame = BuildLine();
    const std::vector<uint8_t> source(frame->Finish(), frame->Finish() + frame->Length());
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * source.size()));
}
BENCHMARK(BM_MemcpySameBytes);

class RecordingReporter : public benchmark::ConsoleReporter {
public:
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
    if (copy > 0) std::printf("codec_vs_memcpy: %.2f\n", codec / copy);
    return 0;
}
