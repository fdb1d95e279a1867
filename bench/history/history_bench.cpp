// Save and load of a 70,000-record chat history (CChatHistory through CHistoryFile, as the chat window and
// the viewer hold it) against the same bytes written through the same atomic write path, written with a
// plain fwrite, and read with a plain fread.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/headline.h"
#include "platform/file_system.h"
#include "platform/gbk_text.h"
#include "ui/messaging/chat_history.h"
#include "ui/messaging/history_file.h"

namespace zq::bench {
namespace {

// The generator, the check in BM_HistoryLoad and the printed count all use this number, so a
// change here keeps them in step.
constexpr int kRecords = 70000;

std::string MakeFolder() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zq-history-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? std::string(made) + "/" : std::string("/tmp/");
}

// Chat-like GBK text: Chinese phrases, ASCII words, emoticon codes and line breaks, cut to 10..200 bytes
// on a character boundary.
std::string MakeText(std::mt19937& rng, const std::vector<std::string>& pieces) {
    // The drawn length is a target, not the result. Whole pieces are appended, so no double-byte
    // character is split: at 95 bytes with 100 wanted, a 12-byte piece gives 107. A piece that
    // would pass 200 ends the text early: 196 plus 6 is dropped and 196 stays.
    const size_t wanted = std::uniform_int_distribution<size_t>(10, 200)(rng);
    std::string text;
    while (text.size() < wanted) {
        const std::string& piece = pieces[rng() % pieces.size()];
        if (text.size() + piece.size() > 200) break;
        text += piece;
    }
    while (text.size() < 10) text += "ok";
    return text;
}

struct History {
    CChatHistory history;
    std::string bytes;  // the file's bytes for it
};

const History& TheHistory() {
    static const History history = [] {
        std::mt19937 rng(20240601);
        std::vector<std::string> pieces;
        for (const char* utf8 : {"你好", "今天晚上一起打牌吗？", "好的，我马上来", "哈哈哈", "等我一下，我在吃饭",
                                 "斗地主三缺一", "输了好多豆子", "下次再玩", "明天见！", "这局太难了",
                                 "谢谢", "掉线了……", "房间号是多少", "快点快点"})
            pieces.push_back(Utf8ToGbk(utf8));
        for (const char* ascii : {"ok ", "lol ", "gg ", "room 12 ", "brb ", "/:) ", "/:D ", "/:( ", "\r\n"})
            pieces.push_back(ascii);
        const std::string names[] = {Utf8ToGbk("小明"), Utf8ToGbk("快乐的牌友"), Utf8ToGbk("小明(忙碌)")};
        History h;
        uint32_t time = 1700000000;
        for (int i = 0; i < kRecords; ++i) {
            const int who = int(rng() % 3);
            time += 1 + rng() % 90;
            h.history.Add(who == 1 ? 10002 : 10001, names[who], time, MakeText(rng, pieces));
        }
        h.bytes = h.history.Bytes();
        return h;
    }();
    return history;
}

const std::string& Folder() {
    static const std::string folder = MakeFolder();
    return folder;
}

void BM_HistorySave(benchmark::State& state) {
    const History& h = TheHistory();
    const std::string path = Folder() + "save.dat";
    for (auto _ : state)
        if (!CHistoryFile::SaveFile(path, h.history)) state.SkipWithError("SaveFile failed");
    state.SetBytesProcessed(int64_t(state.iterations() * h.bytes.size()));
}

// The bytes are ready before the loop, so this is the write path without the archive work.
void BM_RawAtomicWrite(benchmark::State& state) {
    const History& h = TheHistory();
    const std::string path = Folder() + "atomic.dat";
    for (auto _ : state)
        if (!WriteFileAtomically(path, h.bytes)) state.SkipWithError("WriteFileAtomically failed");
    state.SetBytesProcessed(int64_t(state.iterations() * h.bytes.size()));
}

void BM_RawFwrite(benchmark::State& state) {
    const History& h = TheHistory();
    const std::string path = Folder() + "fwrite.dat";
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(h.bytes.data(), 1, h.bytes.size(), f) != h.bytes.size()) state.SkipWithError("fwrite failed");
        // Closing inside the loop puts the flush of the stdio buffer into the measured time.
        if (f) std::fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * h.bytes.size()));
}

void BM_HistoryLoad(benchmark::State& state) {
    const History& h = TheHistory();
    const std::string path = Folder() + "load.dat";
    WriteFileAtomically(path, h.bytes);
    for (auto _ : state) {
        CChatHistory history;
        const CArchiveReader::Error error = CHistoryFile::LoadFile(path, history);
        if (history.size() != size_t(kRecords) || error != CArchiveReader::Error::kNone)
            state.SkipWithError("LoadFile lost records");
        benchmark::DoNotOptimize(history.Bytes().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * h.bytes.size()));
}

void BM_RawFread(benchmark::State& state) {
    const History& h = TheHistory();
    const std::string path = Folder() + "load.dat";
    WriteFileAtomically(path, h.bytes);
    for (auto _ : state) {
        // Sized like ReadWholeFile's result, so both sides own a buffer of the file's bytes.
        std::string bytes(h.bytes.size(), '\0');
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("fread failed");
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * h.bytes.size()));
}

// The archive work alone, without files: indexing bytes already in memory (their copy included).
void BM_LoadInMemory(benchmark::State& state) {
    const History& h = TheHistory();
    for (auto _ : state) {
        CChatHistory history;
        history.Load(std::string(h.bytes));
        benchmark::DoNotOptimize(history.Bytes().data());
    }
}

// The same 70,000 records and texts copied on the heap one owned object each: the floor of any load
// that hands out one object per record (what the history cost before it was held as one buffer).
void BM_CopyRecords(benchmark::State& state) {
    const History& h = TheHistory();
    for (auto _ : state) {
        CHistoryFile::Records copy;
        for (size_t i = 0; i < h.history.size(); ++i) copy.push_back(std::make_unique<CChatRecode>(h.history[i].ToRecode()));
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_HistorySave)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawAtomicWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawFwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRecords)->Unit(benchmark::kMillisecond);

// Prints the usual table and also keeps one time per benchmark, from which main computes its
// ratios after the run.
class CCollect : public benchmark::ConsoleReporter {
public:
    CCollect() : ConsoleReporter(OO_Tabular) {}  // no colour codes: scripts read the lines
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Aggregates and failed runs are left out. With repetitions, the last one overwrites those
        // before it.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
                m_ns[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    // The time is in the unit the benchmark was registered with, milliseconds for all of them
    // here. Ratios hold only while both sides share a unit: 30 ms against 30000 us would give
    // 0.001. An absent benchmark gives 0.
    double Ns(const std::string& name) const {
        const auto found = m_ns.find(name);
        return found == m_ns.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> m_ns;
};

// A missing time arrives as 0 and gives -1 instead of a division by zero; 30 against 20 gives 1.5.
double Ratio(double a, double b) { return a > 0 && b > 0 ? a / b : -1; }

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) {
    using namespace zq::bench;
    benchmark::Initialize(&argc, argv);
    const History& h = TheHistory();
    std::printf("records: %d file bytes: %zu\n", kRecords, h.bytes.size());
    CCollect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove_all(Folder());
    const double save = Ratio(reporter.Ns("BM_HistorySave"), reporter.Ns("BM_RawAtomicWrite"));
    const double saveVsFwrite = Ratio(reporter.Ns("BM_HistorySave"), reporter.Ns("BM_RawFwrite"));
    const double load = Ratio(reporter.Ns("BM_HistoryLoad"), reporter.Ns("BM_RawFread"));
    // A benchmark that did not run (an error, or a filter) leaves its ratios unmeasured, and the run fails.
    CHeadlines headlines;
    std::printf("history_bytes: %zu\n", h.bytes.size());
    headlines.Figure("save_vs_atomic_write", save, "%.2f", "BM_HistorySave or BM_RawAtomicWrite did not run");
    headlines.Figure("save_vs_fwrite", saveVsFwrite, "%.2f", "BM_HistorySave or BM_RawFwrite did not run");
    headlines.Figure("load_vs_fread", load, "%.2f", "BM_HistoryLoad or BM_RawFread did not run");
    headlines.Figure("record_copy_vs_fread", Ratio(reporter.Ns("BM_CopyRecords"), reporter.Ns("BM_RawFread")), "%.2f",
                     "BM_CopyRecords or BM_RawFread did not run");
    headlines.Figure("history_vs_raw", save < 0 || load < 0 ? -1 : std::max(save, load), "%.2f",
                     "a save or load benchmark did not run");
    return headlines.ExitCode();
}
