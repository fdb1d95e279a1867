// zq-text [--yes | --no]: the terminal front end. Commands and output lines: frontends/text/README.md.
#include <cstdio>
#include <cstring>

#include "frontends/text/terminal.h"
#include "frontends/text/text_front_end.h"

namespace {

// The caller picks the stream: stdout when help was asked for, stderr after a bad argument.
void Usage(std::FILE* out) {
    std::fputs(
        "usage: zq-text [--yes | --no]\n"
        "  --yes  answer every confirmation with yes (the exit choice: close)\n"
        "  --no   answer every confirmation with no (the exit choice: keep running)\n"
        "without either, confirmations are asked on the terminal, or cancelled when standard input is none\n"
        "commands on standard input: help lists them\n",
        out);
}

}  // namespace

int main(int argc, char** argv) {
    using zq::text::AnswerMode;
    // The default when no option is given: only a terminal can be asked, so with other input
    // confirmations are cancelled.
    AnswerMode answers = zq::text::CTerminal::InputIsTerminal() ? AnswerMode::kAsk : AnswerMode::kCancel;
    bool given = false;
    for (int i = 1; i < argc; ++i) {
        const bool yes = std::strcmp(argv[i], "--yes") == 0;
        const bool no = std::strcmp(argv[i], "--no") == 0;
        // Arguments are taken in order, so "--yes --help" prints the help, but an unknown option
        // before --help ends with 2.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        }
        // A second answer option is refused even when it repeats the first, as in "--yes --yes".
        if ((!yes && !no) || given) {
            std::fprintf(stderr, "zq-text: %s %s\n", given && (yes || no) ? "only one of --yes and --no:" : "unknown option",
                         argv[i]);
            Usage(stderr);
            return 2;
        }
        answers = yes ? AnswerMode::kYes : AnswerMode::kNo;
        given = true;
    }
    // Run blocks until the loop quits, and the loop's code becomes the exit status.
    zq::text::CTextFrontEnd frontEnd(answers, zq::text::CScaledEventLoop::ScaleFromEnvironment());
    return frontEnd.Run();
}
