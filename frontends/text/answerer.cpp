/*
 * Answers questions from a fixed mode or from an input line. In kAsk mode Ask runs the event loop
 * nested until TakeLine fills the innermost Pending, input ends or the loop quits.
 */
#include "frontends/text/answerer.h"

#include <cctype>

namespace zq::text {

Answer CAnswerer::Ask(const std::string& utf8Question) {
    switch (m_mode) {
        case AnswerMode::kYes:
            return {true, {}};
        case AnswerMode::kNo:
        case AnswerMode::kCancel:
            return {false, {}};
        case AnswerMode::kAsk:
            break;
    }
    m_printer.Ask(utf8Question + " [yes/no]");
    Pending pending;
    Pending* outer = m_pending;  // a question asked while another waits is answered first
    m_pending = &pending;
    while (!pending.answered && !m_inputEnded && !m_loop.Quitting()) m_loop.RunOnce(-1);
    // Must happen before returning: pending lives on this stack frame, and TakeLine would write to
    // it later.
    m_pending = outer;
    return pending.answered ? pending.answer : Answer{};
}

void CAnswerer::TakeLine(const std::string& line) {
    if (!m_pending) return;
    size_t start = 0;
    while (start < line.size() && std::isspace(uint8_t(line[start]))) ++start;
    // Just the first letter counts: " Yes 2 " gives yes with rest "2", and anything else, an empty
    // line included, means no.
    const bool yes = start < line.size() && std::tolower(uint8_t(line[start])) == 'y';
    std::string rest;
    if (yes) {
        size_t word = start;
        while (word < line.size() && !std::isspace(uint8_t(line[word]))) ++word;
        while (word < line.size() && std::isspace(uint8_t(line[word]))) ++word;
        rest = line.substr(word);
        while (!rest.empty() && std::isspace(uint8_t(rest.back()))) rest.pop_back();
    }
    m_pending->answer = Answer{yes, rest};
    m_pending->answered = true;
}

void CAnswerer::InputEnded() {
    m_inputEnded = true;
    // Fixed yes and no modes need no input, so they stay.
    if (m_mode == AnswerMode::kAsk) m_mode = AnswerMode::kCancel;
}

}  // namespace zq::text
