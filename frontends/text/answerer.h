#pragma once
#include <string>

#include "frontends/text/console_printer.h"
#include "frontends/text/scaled_event_loop.h"

namespace zq::text {

// How questions (confirmations, the exit choice) are answered: --yes, --no, on the terminal, or (without a
// terminal and without an option) by cancelling, so that a front end without a user never blocks.
enum class AnswerMode { kYes, kNo, kAsk, kCancel };

struct Answer {
    bool yes = false;
    std::string rest;  // what followed "yes" on the answer line (an exit choice), else empty
};

// Asks on the terminal while the core keeps running: a nested run of the loop until the answer line comes.
// The input hands every line to TakeLine while Waiting().
class CAnswerer {
public:
    CAnswerer(AnswerMode mode, CScaledEventLoop& loop, CConsolePrinter& printer)
        : m_mode(mode), m_loop(loop), m_printer(printer) {}

    Answer Ask(const std::string& utf8Question);

    bool Waiting() const { return m_pending != nullptr; }
    void TakeLine(const std::string& line);
    // No more lines will come: the question waiting takes cancel, and so do later ones.
    void InputEnded();

    AnswerMode Mode() const { return m_mode; }

private:
    struct Pending {
        bool answered = false;
        Answer answer;
    };

    AnswerMode m_mode;
    CScaledEventLoop& m_loop;
    CConsolePrinter& m_printer;
    Pending* m_pending = nullptr;  // the innermost question waiting
    bool m_inputEnded = false;     // every question waiting takes cancel
};

}  // namespace zq::text
