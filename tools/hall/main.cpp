// zq-hall --server URL --account A --password P [--client CMD] [--channel zq] [--ca FILE]
// The reference game hall: see hall_app.h for what it does, hall_frames.h for the lines it prints and reads.
#include <cstdio>
#include <cstring>
#include <string>

#include "hall_app.h"

namespace {

// Goes to standard error, which keeps standard output free for the lines the hall prints.
void Usage() {
    std::fputs(
        "usage: zq-hall --server URL --account A --password P [--client CMD] [--channel NAME] [--ca FILE]\n"
        "  --server URL    the server's HTTP front, http[s]://host[:port][/prefix]\n"
        "  --ca FILE       over https, trust only the CA certificates in FILE (PEM) for the server\n"
        "  --client CMD    start the client (split on spaces, no shell) and end when it ends\n"
        "  --channel NAME  the link's channel name (default zq)\n"
        "commands on standard input: add-friend ID NAME | add-enemy ID FACE MARK NICK | forward TEXT | show |\n"
        "  exit (sends HallExit) | close (drops the link) | connect | quit\n",
        stderr);
}

}  // namespace

// Returns 0 for help and 2 for a wrong command line; otherwise the exit code is the one Run gives.
// When an option is repeated, the last value wins.
int main(int argc, char** argv) {
    zq::hall::HallOptions options;
    bool haveServer = false, haveAccount = false, havePassword = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        // Both "--server=URL" and "--server URL" work. The split is at the first '=', so
        // "--password=a=b" gives the value "a=b".
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
        } else if (i + 1 < argc) {
            // The next argument is taken as the value whatever it looks like, even when it starts
            // with "--", and the loop does not see it again.
            value = argv[++i];
        } else {
            // This comes before the option's name is checked, so an unknown option at the end of
            // the line is also told that it needs a value.
            std::fprintf(stderr, "zq-hall: %s needs a value\n", arg.c_str());
            Usage();
            return 2;
        }
        if (arg == "--server") {
            options.m_server = value;
            haveServer = true;
        } else if (arg == "--account") {
            options.m_account = value;
            haveAccount = true;
        } else if (arg == "--password") {
            options.m_password = value;
            havePassword = true;
        } else if (arg == "--client") {
            options.m_client = value;
        } else if (arg == "--channel") {
            options.m_channel = value;
        } else if (arg == "--ca") {
            options.m_caFile = value;
        } else {
            std::fprintf(stderr, "zq-hall: unknown option %s\n", arg.c_str());
            Usage();
            return 2;
        }
    }
    // The flags record that an option was given, not that it has text: "--account=" passes this
    // check with an empty account.
    if (!haveServer || !haveAccount || !havePassword) {
        std::fputs("zq-hall: --server, --account and --password are needed\n", stderr);
        Usage();
        return 2;
    }
    return zq::hall::CHallApp(std::move(options)).Run();
}
