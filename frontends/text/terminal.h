#pragma once
#include <deque>
#include <functional>
#include <string>

#include "core/ports/event_loop.h"

namespace zq::text {

// The process's terminal side, the one place of zq-text that calls the operating system: SIGTERM and SIGINT
// read through a signalfd, standard input split into lines, line-buffered standard output.
class CTerminal {
public:
    using LineFn = std::function<void(const std::string& line)>;

    CTerminal() = default;
    ~CTerminal();
    CTerminal(const CTerminal&) = delete;
    CTerminal& operator=(const CTerminal&) = delete;

    // Blocks SIGTERM and SIGINT in this thread and in the threads it starts later (so call it first) and
    // opens a signalfd for them. SIGPIPE is ignored: a reader that went away must not end the client.
    bool BlockQuitSignals();
    static void LineBufferOutput();
    static bool InputIsTerminal();

    // Watches the signalfd and standard input on the loop: every signal calls onSignal, every complete line
    // (without its end) onLine, the end of the input onEnd once.
    void Watch(IEventLoop& loop, std::function<void()> onSignal, LineFn onLine, std::function<void()> onEnd);
    void Unwatch();

private:
    void ReadInput();
    void DispatchLines();
    void EndInput();

    IEventLoop* m_loop = nullptr;
    int m_signalFd = -1;
    bool m_inputWatched = false;
    std::string m_partial;          // a line read in part
    std::deque<std::string> m_lines;  // lines read and not yet handed on
    std::function<void()> m_onSignal;
    LineFn m_onLine;
    std::function<void()> m_onEnd;
};

}  // namespace zq::text
