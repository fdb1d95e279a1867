// The rich display under load, offscreen: 1,000 received lines of 200 bytes with 5 emoticons each appended
// to a chat display (each line followed by the event processing that would run before the next one,
// painting included), against the same text appended plainly to a bare QTextBrowser; and one page turn of
// the history viewer over a 70,000-record history file shown on the display.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/headline.h"
#include "platform/gbk_text.h"
#include "ui/messaging/history_dlg.h"
#include "ui/messaging/history_file.h"
#include "frontends/qt/messaging/face_pictures.h"
#include "frontends/qt/messaging/rich_edit_ctrl_ex.h"
#include "frontends/qt/shell/qt_event_loop.h"

namespace zq::bench {
namespace {

// Runs three Google Benchmark cases over Qt widgets and derives the printed figures from their
// times. MakeLines generates the chat text; Lines caches the set that both append cases share,
// while HistoryPath writes a set of its own to a file for the page-turn case. Each case builds its
// own window and text widget. CCollect keeps the time of each successful run by function name, and
// main reads it back through Ms, where -1 stands for no result. QApplication must exist before the
// cases run, because they create widgets.
constexpr int kLines = 1000;
constexpr size_t kLineBytes = 200;
constexpr int kFacesPerLine = 5;
constexpr int kHistoryRecords = 70000;

// 200 GBK bytes: Chinese phrases and ASCII words around 5 emoticon codes of the shipped catalogue.
std::vector<std::string> MakeLines(int count) {
    const CFaceCatalog& catalog = ProgramFaces().Catalog();
    // The fixed seed gives the same picks on every call for a given catalogue, so runs stay
    // comparable. The standard fixes the raw output of this generator, and a plain modulo keeps
    // the picks equal across standard libraries.
    std::mt19937 rng(20261218);
    std::vector<std::string> pieces;
    for (const char* utf8 : {"你好", "今天晚上一起打牌吗？", "好的，我马上来", "哈哈", "等我一下", "斗地主三缺一",
                             "ok ", "gg ", "room 12 ", "brb ", "see you "})
        pieces.push_back(Utf8ToGbk(utf8));
    std::vector<std::string> lines;
    for (int n = 0; n < count; ++n) {
        std::vector<std::string> codes;
        size_t codeBytes = 0;
        for (int f = 0; f < kFacesPerLine; ++f) {
            // With an empty catalogue the text /x stands in, which avoids a modulo by zero; five
            // of them make 10 code bytes.
            codes.push_back(catalog.EntryCount() ? catalog.Entry(int(rng() % catalog.EntryCount())).m_code : "/x");
            codeBytes += codes.back().size();
        }
        std::string line;
        const size_t textBytes = kLineBytes - codeBytes;
        for (int f = 0; f <= kFacesPerLine; ++f) {
            // Spreads the text in six runs around the five codes. With 10 code bytes textBytes is
            // 190, so until goes 31, 63 and on to 190. The loop compares the whole line with until
            // plus all the code bytes, that is 41, 73 and finally 200, so the text runs end only
            // once the line holds 200 bytes.
            const size_t until = textBytes * size_t(f + 1) / (kFacesPerLine + 1);
            while (line.size() < until + codeBytes) {
                const std::string& piece = pieces[rng() % pieces.size()];
                line += piece;
            }
            if (f < kFacesPerLine) line += codes[size_t(f)];
        }
        line.resize(kLineBytes, 'x');
        lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string>& Lines() {
    // Built on the first call and then kept, so both append cases read the very same lines.
    static const std::vector<std::string> lines = MakeLines(kLines);
    return lines;
}

ChatTextStyle BodyStyle() {
    ChatTextStyle style;
    style.m_face = Utf8ToGbk("宋体");
    style.m_colour = {0, 0, 128};
    return style;
}

// The cases create their text widgets with new as children of window, so Qt deletes them when this
// object goes out of scope.
struct Window {
    QWidget window;
    Window() {
        window.resize(420, 360);
        window.show();
    }
};

void BM_AppendReceivedLines(benchmark::State& state) {
    Window w;
    auto* display = new CRichEditCtrlEx(&w.window);
    display->setGeometry(6, 30, 389, 300);
    const std::string header = Utf8ToGbk("小明  2026-12-18 22:10:00");
    const ChatTextStyle style = BodyStyle();
    for (auto _ : state) {
        // Emptying the display and handling the events that follow stay out of the time. Each
        // iteration thus starts from no lines instead of the 1,000 left by the one before.
        state.PauseTiming();
        display->Clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (const std::string& line : Lines()) {
            display->AppendMessage(header, line, style);
            QCoreApplication::processEvents();
        }
    }
    // Qt holds an inline object in the text as this one character, so the count shows whether
    // codes became pictures. If each code becomes one, 1,000 lines of 5 give 5,000.
    state.counters["pictures"] = double(display->document()->toPlainText().count(QChar::ObjectReplacementCharacter));
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The anchor: the same text, converted the same way, appended as plain paragraphs.
void BM_PlainTextBrowser(benchmark::State& state) {
    Window w;
    auto* browser = new QTextBrowser(&w.window);
    browser->setGeometry(6, 30, 389, 300);
    // Keeps the document from recording undo steps for the inserts.
    browser->setUndoRedoEnabled(false);
    const std::string header = Utf8ToGbk("小明  2026-12-18 22:10:00");
    for (auto _ : state) {
        state.PauseTiming();
        browser->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (const std::string& line : Lines()) {
            // A separate cursor leaves the browser's own cursor and selection alone, but inserting
            // through it does not scroll the view, so the scroll bar is moved by hand below.
            QTextCursor end(browser->document());
            end.movePosition(QTextCursor::End);
            end.insertText(QString::fromStdString(GbkToUtf8(header)) + "\n" + QString::fromStdString(GbkToUtf8(line)) +
                           "\n");
            browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// Lets CHistoryDlg run without its real window: only appending and clearing reach the display, and
// the other calls do nothing or return a fixed answer. The display is held by reference and must
// outlive this object.
class CBenchHistoryView : public IHistoryView {
public:
    explicit CBenchHistoryView(CRichEditCtrlEx& display) : m_display(display) {}
    void SetWindowRect(const SkinRect&) override {}
    void Show() override {}
    void Hide() override {}
    bool IsVisible() const override { return true; }
    void AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) override {
        m_display.AppendMessage(header, body, style);
    }
    void ClearDisplay() override { m_display.Clear(); }
    std::string SearchText() const override { return {}; }
    // The empty braces make an empty optional, not an empty name.
    std::optional<std::string> AskSaveFileName(const std::string&, const std::string&) override { return {}; }
    bool TakeRightClick() override { return false; }
    int PopupMenu(const std::vector<ChatMenuItem>&) override { return 0; }
    void CopySelection() override {}

private:
    CRichEditCtrlEx& m_display;
};

std::string HistoryPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/zq-chat-append-XXXXXX";
        const char* folder = ::mkdtemp(pattern);
        const std::string file = std::string(folder ? folder : "/tmp") + "/history.txt";
        CChatHistory records;
        const std::vector<std::string> lines = MakeLines(512);
        const std::string names[] = {Utf8ToGbk("小明"), Utf8ToGbk("老王")};
        for (int i = 0; i < kHistoryRecords; ++i)
            records.Add(1000 + i % 2, names[i % 2], uint32_t(1766000000 + i * 7), lines[size_t(i) % lines.size()]);
        CHistoryFile::SaveFile(file, records);
        return file;
    }();
    return path;
}

void BM_HistoryPageTurn(benchmark::State& state) {
    Window w;
    auto* display = new CRichEditCtrlEx(&w.window);
    display->setGeometry(4, 28, 390, 157);
    CBenchHistoryView view(*display);
    CQtEventLoop loop;
    CHistoryDlg history(loop, view, 1001, [] { return HistoryPath(); });
    history.OnInitDialog();
    history.OnTimer(CHistoryDlg::kShowTimer);  // the last page, now
    if (history.RecordCount() != size_t(kHistoryRecords)) {
        state.SkipWithError("the history file did not load whole");
        return;
    }
    for (auto _ : state) {
        if (history.FirstIndex() == 0) {
            state.PauseTiming();
            history.ShowLastPage();
            state.ResumeTiming();
        }
        history.OnPreviousPage();
        QCoreApplication::processEvents();
    }
    state.counters["records"] = double(history.RecordCount());
}

BENCHMARK(BM_AppendReceivedLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainTextBrowser)->Unit(benchmark::kMillisecond)->Iterations(3);
// With a minimum time the library picks the iteration count and may call the function several
// times. The window and dialog are then rebuilt, but the history file is written only once.
BENCHMARK(BM_HistoryPageTurn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class CCollect : public benchmark::ConsoleReporter {
public:
    CCollect() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Aggregate rows and failed runs are skipped. The bare function name is the key because
        // the full benchmark name also carries suffixes such as /iterations:3, which the lookups
        // in main do not have.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
                m_ms[r.run_name.function_name] = r.GetAdjustedRealTime();  // in the benchmark's unit (ms)
    }
    double Ms(const std::string& name) const {
        const auto found = m_ms.find(name);
        return found == m_ms.end() ? -1 : found->second;
    }

private:
    std::map<std::string, double> m_ms;
};

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) {
    using namespace zq::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("faces: %d, lines: %d of %zu bytes with %d emoticons each\n", zq::ProgramFaces().Catalog().EntryCount(),
                kLines, kLineBytes, kFacesPerLine);
    CCollect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove_all(std::filesystem::path(HistoryPath()).parent_path());
    const double rich = reporter.Ms("BM_AppendReceivedLines");
    const double plain = reporter.Ms("BM_PlainTextBrowser");
    // A benchmark that did not run (an error, or a filter) leaves its figures unmeasured, and the run fails.
    CHeadlines headlines;
    headlines.Figure("append_vs_plain", rich > 0 && plain > 0 ? rich / plain : -1, "%.2f",
                     "BM_AppendReceivedLines or BM_PlainTextBrowser did not run");
    headlines.Figure("append_ms_per_line", rich > 0 ? rich / kLines : -1, "%.4f", "BM_AppendReceivedLines did not run");
    headlines.Figure("history_page_ms", reporter.Ms("BM_HistoryPageTurn"), "%.3f", "BM_HistoryPageTurn did not run");
    return headlines.ExitCode();
}
