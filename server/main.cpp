// zq-server: serve | add-user | befriend | seed | notify. See server/README.md.

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/epoll_event_loop.h"
#include "platform/gbk_text.h"
#include "server/friend_server.h"
#include "server/http_front.h"
#include "server/local_router.h"
#include "server/password_hash.h"
#include "server/push_queue.h"
#include "server/rendezvous.h"
#include "server/sqlite_storage.h"
#include "server/tcp_front.h"
#include "server/udp_front.h"

using namespace zq;
using namespace zq::server;

namespace {

// Returns 2, so callers can write "return Usage()" and a malformed command line ends with a status
// different from the 1 used when the work itself fails.
int Usage() {
    std::cerr << "usage:\n"
                 "  zq-server serve --data DIR [--host 127.0.0.1] [--port 7000] [--rendezvous-port 7001] [--http-port 7080] [--no-udp]\n"
                 "                  [--tls-cert FILE --tls-key FILE [--https-port 7443]] [--allow-plain-login] [--create-db]\n"
                 "                  [--http-request-seconds 10]\n"
                 "  zq-server add-user --data DIR --account A --password P --nickname N [--face F] [--member M] [--gender G]\n"
                 "  zq-server befriend --data DIR ID ID\n"
                 "  zq-server seed --data DIR --users N [--friends 18] --password P --tickets FILE\n"
                 "  zq-server notify --data DIR (--gift|--system) [--to ID|--all] TEXT...\n";
    return 2;
}

// Keys are stored without their leading dashes and values stay as typed text, so each command
// converts and range-checks its own numbers. An option given twice keeps its last value.
struct Args {
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
    bool Has(const std::string& k) const { return options.count(k) != 0; }
    // The fallback applies only when the option is absent. An option given with an empty value
    // returns the empty text, which ToInt then rejects.
    std::string Get(const std::string& k, const std::string& fallback = "") const {
        auto it = options.find(k);
        return it == options.end() ? fallback : it->second;
    }
};

// Starts at index 2 because argv[0] is the program and argv[1] the command. For example, "befriend
// --data d 5 9" gives data = "d" and positional = {"5", "9"}. Option names are not checked against
// a list.
bool Parse(int argc, char** argv, Args& args) {
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // These options take no value. A new valueless flag has to be added here, or the branch
        // below would swallow the word after it.
        if (a == "--no-udp" || a == "--allow-plain-login" || a == "--create-db") {
            args.options[a.substr(2)] = "1";
        } else if (a.rfind("--", 0) == 0) {
            // An option that is the last word has no value to take, so the command line is
            // refused.
            if (i + 1 >= argc) return false;
            args.options[a.substr(2)] = argv[++i];
        } else {
            args.positional.push_back(a);
        }
    }
    return true;
}

// The whole text must be a decimal number: for "12x" strtol stops at the x, and the result is
// false. Empty text is refused first because strtol would leave end on the terminator and look
// successful. Ranges are the caller's business, and value is overwritten even on failure.
bool ToInt(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0';
}

// Seconds since the epoch, the clock CHttpFront also stamps tickets with, so ticket times from
// either side can be compared.
int64_t WallClock() { return std::time(nullptr); }

// Prints the reason for a failure itself, so callers only return 1. Every call opens a separate
// instance, which Serve relies on.
std::unique_ptr<CSqliteStorage> OpenStorage(const Args& args) {
    std::string error;
    // An existing zq.db without the tables is refused unless --create-db says to make them there.
    auto storage = CSqliteStorage::Open(args.Get("data"), error, args.Has("create-db"));
    if (!storage) std::cerr << "zq-server: " << error << "\n";
    return storage;
}

int AddUser(const Args& args) {
    if (!args.Has("data") || !args.Has("account") || !args.Has("password") || !args.Has("nickname")) return Usage();
    // Both go to clients as GBK: a character without a GBK form would reach them as "?" (and two accounts
    // could become the same one), so it is refused here.
    for (const char* field : {"account", "nickname"}) {
        const std::string typed = args.Get(field);
        const GbkEncoding e = EncodeGbk(typed);
        if (e.m_lost.empty()) continue;
        std::cerr << "zq-server: the " << field << " holds characters that GBK cannot carry:";
        // A lost range is half-open and counts bytes of the text as typed, so the message shows
        // the very characters the user entered.
        for (const TextRange& r : e.m_lost) std::cerr << " " << typed.substr(r.m_begin, r.m_end - r.m_begin);
        std::cerr << "\n";
        return 1;
    }
    auto storage = OpenStorage(args);
    if (!storage) return 1;
    UserRecord user;
    // CHttpFront::SignIn converts the account it receives with the same function before its
    // lookup, so the stored form must be GBK for a sign-in to find it.
    user.m_account = Utf8ToGbk(args.Get("account"));
    user.m_nickname = Utf8ToGbk(args.Get("nickname"));
    user.m_passwordHash = HashPassword(args.Get("password"));
    long face = 0, member = 0, gender = 0;
    if (!ToInt(args.Get("face", "0"), face) || !ToInt(args.Get("member", "0"), member) ||
        !ToInt(args.Get("gender", "0"), gender) || face < 0 || face > 73 || member < 0 || member > 3)
        return Usage();
    // The casts follow the checks above, which limit the face to 0..73 and the membership to 0..3.
    user.m_faceIndex = int32_t(face);
    user.m_membership = int32_t(member);
    user.m_gender = int32_t(gender);
    const int32_t id = storage->CreateUser(user);
    if (id == 0) {
        std::cerr << "zq-server: the account exists already\n";
        return 1;
    }
    // Only the new id goes to standard output, while errors go to standard error, so a script can
    // capture the id directly.
    std::cout << id << std::endl;
    return 0;
}

int Befriend(const Args& args) {
    long a = 0, b = 0;
    if (!args.Has("data") || args.positional.size() != 2 || !ToInt(args.positional[0], a) ||
        !ToInt(args.positional[1], b))
        return Usage();
    auto storage = OpenStorage(args);
    if (!storage) return 1;
    // Both users must exist and differ, so nobody is made a friend of themselves.
    if (!storage->FindUser(int32_t(a)) || !storage->FindUser(int32_t(b)) || a == b) {
        std::cerr << "zq-server: no such pair of users\n";
        return 1;
    }
    storage->AddFriendship(int32_t(a), int32_t(b));
    return 0;
}

// Fills a database with accounts load1, load2 and so on, links them in a ring of friendships and
// issues a ticket for each. The tickets go both to storage and to a file, so a client holding the
// file has them without signing in.
int Seed(const Args& args) {
    long users = 0, friends = 18;
    if (!args.Has("data") || !args.Has("password") || !args.Has("tickets") || !ToInt(args.Get("users"), users) ||
        !ToInt(args.Get("friends", "18"), friends) || users < 1 || friends < 0 || friends % 2 != 0)
        return Usage();
    auto storage = OpenStorage(args);
    if (!storage) return 1;
    // One hash serves all the accounts because they share the password, and a hash is deliberately
    // slow and memory-hungry to make.
    const std::string hash = HashPassword(args.Get("password"));
    std::vector<UserRecord> records(static_cast<size_t>(users));
    for (long i = 0; i < users; ++i) {
        records[size_t(i)].m_account = "load" + std::to_string(i + 1);
        records[size_t(i)].m_nickname = records[size_t(i)].m_account;
        records[size_t(i)].m_passwordHash = hash;
        // Faces cycle through 0..73, the range AddUser accepts: index 73 gets face 73 and index 74
        // gets face 0.
        records[size_t(i)].m_faceIndex = int32_t(i % 74);
    }
    const std::vector<int32_t> ids = storage->CreateUsers(records);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // Friends are split evenly over both sides of the ring, which is why an odd number is refused.
    // The cap keeps the two sides from meeting, so no pair appears twice and nobody is paired with
    // themselves. With 10 users and 18 friends, side is min(9, 4) = 4, and each user ends up with
    // 8 friends.
    const long side = std::min(friends / 2, (users - 1) / 2);
    // Each user is paired only with those ahead, since the ones behind add the other half on their
    // own turn. In a ring of 10 with side 4, index 8 is paired with 9, 0, 1 and 2.
    for (size_t i = 0; i < ids.size(); ++i)
        for (long d = 1; d <= side; ++d) pairs.emplace_back(ids[i], ids[(i + size_t(d)) % ids.size()]);
    storage->AddFriendships(pairs);
    // The ticket file holds secrets: only its owner may read it.
    const int fd = ::open(args.Get("tickets").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::cerr << "zq-server: cannot write " << args.Get("tickets") << "\n";
        return 1;
    }
    FILE* out = ::fdopen(fd, "w");
    // This table only generates the numbers and vanishes with the process. A server gets the
    // tickets from storage, which Serve loads when it starts.
    CTicketTable tickets;
    const int64_t now = WallClock();
    std::vector<StoredTicket> issued;
    for (int32_t id : ids) {
        const uint32_t t = tickets.Issue(id, now);
        issued.push_back({id, t, now});
        // One line per user: the id, a space and the ticket as an unsigned decimal.
        std::fprintf(out, "%d %u\n", id, t);
    }
    std::fclose(out);
    for (const StoredTicket& t : issued) storage->SaveTicket(t);
    std::cout << ids.size() << " users, " << pairs.size() << " friendships" << std::endl;
    return 0;
}

// A queued notice waits up to about a quarter of a second to be picked up, and RunNotify needs up
// to 50 ms more to see the result.
constexpr uint32_t kPushPollMs = 250;

// notify --data DIR (--gift|--system) [--to ID|--all] TEXT...: queues the notice for the running server (see
// server/push_queue.h) and waits until it was pushed to the users online. Its own flags, so its own parsing.
int RunNotify(int argc, char** argv) {
    std::string data, to;
    // Counters instead of flags, so contradictions and repeats show: --gift with --system makes
    // kinds 2, and --all with --to makes targets 2, and both are refused. Naming no target is
    // allowed and means everyone.
    int kinds = 0, targets = 0;
    PushKind kind = PushKind::kSystem;
    std::vector<std::string> words;
    bool textOnly = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // After a bare "--" every word is text, so a notice may itself begin with dashes: "--
        // --sale" sends "--sale".
        if (textOnly || a.rfind("--", 0) != 0) {
            words.push_back(a);
        } else if (a == "--") {
            textOnly = true;
        } else if (a == "--gift" || a == "--system") {
            kind = a == "--gift" ? PushKind::kGift : PushKind::kSystem;
            ++kinds;
        } else if (a == "--all") {
            // Nothing but the count changes, because a toId left at 0 already stands for all
            // users.
            ++targets;
        } else if ((a == "--data" || a == "--to") && i + 1 < argc) {
            (a == "--data" ? data : to) = argv[++i];
            targets += a == "--to";
        } else {
            return Usage();
        }
    }
    long toId = 0;
    if (data.empty() || kinds != 1 || targets > 1 || words.empty() || (!to.empty() && (!ToInt(to, toId) || toId <= 0)))
        return Usage();
    std::string utf8;
    // Words are joined with single spaces, so an unquoted sentence arrives as one text.
    for (const std::string& w : words) utf8 += (utf8.empty() ? "" : " ") + w;
    const std::string text = Utf8ToGbk(utf8);
    if (text.empty()) {
        std::cerr << "zq-server: the notice has no text\n";
        return 1;
    }
    // The limit counts encoded bytes, not characters. A Chinese character takes two bytes in GBK,
    // so 256 of them fill a notice.
    if (text.size() > 512) {
        std::cerr << "zq-server: the text is " << text.size() << " bytes in GBK; a notice holds at most 512\n";
        return 1;
    }
    // Without a create-db entry here, a database that lacks its tables is refused rather than set
    // up by a notice command.
    Args storageArgs;
    storageArgs.options["data"] = data;
    auto storage = OpenStorage(storageArgs);
    if (!storage) return 1;
    // Checked before queueing, so a mistyped id fails at once instead of after the wait.
    if (toId != 0 && !storage->FindUser(int32_t(toId))) {
        std::cerr << "zq-server: no user " << toId << "\n";
        return 1;
    }
    std::string error;
    auto queue = CPushQueue::Open(data, error);
    // Zero means failure both when the queue did not open and when Add failed. The message below
    // takes its reason from whichever of the two applies.
    const int64_t id = queue ? queue->Add(kind, int32_t(toId), text, WallClock()) : 0;
    if (id == 0) {
        std::cerr << "zq-server: " << (queue ? queue->LastError() : error) << "\n";
        return 1;
    }
    // The steady clock keeps the wait the same length when the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(CPushQueue::kWaitSeconds);
    std::optional<int64_t> reached;
    // The result is looked up before the clock, so even the last round gets its look.
    while (!(reached = queue->Result(id)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Withdraw deletes the row only while it carries no result. A row marked just after the last
    // look survives and falls through to one more Result.
    if (!reached && queue->Withdraw(id)) {
        std::cerr << "zq-server: no server running on " << data << " took the notice within "
                  << CPushQueue::kWaitSeconds << " s; nothing was sent\n";
        return 1;
    }
    if (!reached) reached = queue->Result(id);  // taken between the last look and the withdrawal
    // The server only marks a row, so the sender has to delete it once the result is read.
    queue->Remove(id);
    // A single user who was not reached is a failure. With no single target, zero is an ordinary
    // answer, printed as "sent to 0 users" with status 0.
    if (toId != 0 && reached.value_or(0) == 0) {
        std::cerr << "zq-server: user " << toId << " is not online; nothing was sent\n";
        return 1;
    }
    std::cout << "sent to " << reached.value_or(0) << (reached.value_or(0) == 1 ? " user" : " users") << std::endl;
    return 0;
}

// Opens storage and ports, prints the ready line, then runs the loop until it quits. The order of
// the declarations matters: locals are destroyed in reverse, so each front goes before the
// storage, tickets and counters it refers to.
int Serve(const Args& args) {
    if (!args.Has("data")) return Usage();
    const std::string host = args.Get("host", "127.0.0.1");
    // Port 0 is accepted and lets the system choose a free port. The ready line then tells which
    // ports are really in use.
    long port = 7000, rport = 7001, hport = 7080;
    if (!ToInt(args.Get("port", "7000"), port) || !ToInt(args.Get("rendezvous-port", "7001"), rport) ||
        !ToInt(args.Get("http-port", "7080"), hport) || port < 0 || port > 65535 || rport < 0 || rport > 65535 ||
        hport < 0 || hport > 65535)
        return Usage();
    // Either TLS option switches HTTPS on and then both are required, so half a pair is a usage
    // error rather than a silent fall back to plain HTTP.
    const bool withTls = args.Has("tls-cert") || args.Has("tls-key");
    long sport = 7443, requestSeconds = 10;
    if (withTls && (!args.Has("tls-cert") || !args.Has("tls-key") || !ToInt(args.Get("https-port", "7443"), sport) ||
                    sport < 0 || sport > 65535))
        return Usage();
    if (!ToInt(args.Get("http-request-seconds", "10"), requestSeconds) || requestSeconds < 1 || requestSeconds > 600)
        return Usage();
    // Done here while there is still one thread. SodiumReady calls it again later and gets 1 for
    // "already initialised", which it accepts as success.
    if (sodium_init() < 0) return 1;
    // A peer that closes early must not end the server (the TLS writes cannot ask send() to hold it back).
    ::signal(SIGPIPE, SIG_IGN);

    // Signals first: the HTTP threads inherit the blocked mask, so only the loop sees SIGTERM.
    CEpollEventLoop loop;
    loop.SetSignalQuit({SIGTERM, SIGINT});

    // Two instances, because the loop uses one and the HTTP threads the other. CHttpFront's mutex
    // guards only its own.
    auto storage = OpenStorage(args);
    auto httpStorage = OpenStorage(args);
    if (!storage || !httpStorage) return 1;

    CServerCounters counters;
    CTicketTable tickets;
    // Brings back tickets used within the idle limit, so a restart does not force those users to
    // sign in again. Their last-use time is passed along with them.
    for (const StoredTicket& t : storage->LoadTickets(WallClock() - kTicketIdleSeconds))
        tickets.Restore(t.m_userId, t.m_ticket, t.m_lastUsed);
    CLocalRouter router;
    CFriendServer server(*storage, router, tickets, counters, args.Get("data") + "/motd.txt", &WallClock);

    std::string error;
    std::unique_ptr<CTcpFront> tcp;
    CUdpFront udp(loop, server, counters);
    // The UDP friend port is the TCP port's number; with port 0, free TCP ports are tried until UDP gets the same.
    // --no-udp (for tests of the clients' TCP fallback) leaves the UDP friend port closed.
    const bool withUdp = !args.Has("no-udp");
    bool bound = false;
    // With port 0 every round makes a new TCP front, which gets another free number for UDP to
    // try, up to 50 times. A TCP failure ends the search at once, and so does a fixed port after
    // one round, since a repeat would ask for the same number.
    for (int attempt = 0; attempt < 50 && !bound; ++attempt) {
        tcp = std::make_unique<CTcpFront>(loop, server, counters);
        if (!tcp->Listen(host, uint16_t(port), error)) break;
        // Without UDP the TCP port alone is enough, and Open is not called.
        bound = !withUdp || udp.Open(host, tcp->Port(), error);
        if (port != 0) break;
    }
    if (!bound) {
        std::cerr << "zq-server: " << error << "\n";
        return 1;
    }
    // Has to be open before the HTTP front is built, because the configuration document names its
    // port.
    CRendezvous rendezvous(loop);
    if (!rendezvous.Open(host, uint16_t(rport), error)) {
        std::cerr << "zq-server: " << error << "\n";
        return 1;
    }
    const std::string publicHost = host == "0.0.0.0" ? "127.0.0.1" : host;
    // The constructor renders the configuration text once, so the ports passed must be the ones
    // really bound, not the ones asked for.
    CHttpFront http(*httpStorage, tickets, counters, {publicHost, tcp->Port(), publicHost, rendezvous.Port()});
    // Both settings come before Listen: it copies the request time into the server it creates, and
    // its threads read the sign-in flag from then on.
    http.AllowPlainSignIn(args.Has("allow-plain-login"));
    http.SetRequestTime(std::chrono::seconds(requestSeconds));
    // When HTTPS fails after plain HTTP has started, the return destroys http, and its destructor
    // stops and joins the plain server's thread.
    if (!http.Listen(host, uint16_t(hport), error) ||
        (withTls && !http.ListenTls(host, uint16_t(sport), args.Get("tls-cert"), args.Get("tls-key"), error))) {
        std::cerr << "zq-server: " << error << "\n";
        return 1;
    }

    // Notices queued by `zq-server notify` (RunNotify).
    auto pushes = CPushQueue::Open(args.Get("data"), error);
    if (!pushes) {
        std::cerr << "zq-server: " << error << "\n";
        return 1;
    }
    // Running this from a loop timer keeps the pushes on the thread that drives the friend server.
    loop.SetTimer(pushes.get(), 1, kPushPollMs, [&] { DeliverPendingPushes(*pushes, server, WallClock()); });

    loop.AddIdleHook([&] { udp.Flush(); });
    // Expired tickets leave memory and storage; the memory count is refreshed for /stats.
    int housekeeping = 0;
    loop.SetTimer(&housekeeping, 1, 1000, [&] {
        // Counted from the tables' sizes: walking 100,000 links every second stalls the loop for tens of ms.
        counters.m_linkBytes = int64_t(tcp->LinkCount() * sizeof(CTcpLink) + udp.LinkCount() * sizeof(CUdpLink) +
                                       server.SessionCount() * sizeof(CSession));
        // The timer fires once a second, so what follows runs on ticks 60, 120 and so on, about
        // once a minute.
        if (++housekeeping % 60 != 0) return;
        // Expire hands back the pairs it dropped from memory, and each is then deleted from the
        // loop's own storage instance.
        for (const auto& [user, ticket] : tickets.Expire(WallClock())) storage->DeleteTicket(user, ticket);
    });

    // Printed only after every port is open. The flush in endl lets a process waiting on a pipe
    // see it at once.
    std::cout << "ready tcp=" << tcp->Port() << " udp=" << udp.Port() << " rendezvous=" << rendezvous.Port()
              << " http=" << http.Port() << (withTls ? " https=" + std::to_string(http.TlsPort()) : "") << std::endl;
    const int code = loop.Run();
    // HTTP stops first: this joins the threads that use the tickets and counters alongside the
    // loop, before the other fronts close.
    http.Stop();
    udp.CloseAll();
    tcp->CloseAll();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    // Taken before Parse, which would treat --gift as an option with a value and swallow the first
    // word of the text.
    if (command == "notify") {
        try {
            return RunNotify(argc, argv);
        } catch (const std::exception& e) {
            std::cerr << "zq-server: " << e.what() << "\n";
            return 1;
        }
    }
    Args args;
    if (!Parse(argc, argv, args)) return Usage();
    // Exceptions such as the one HashPassword throws when memory runs out end here as a one-line
    // message and status 1.
    try {
        if (command == "serve") return Serve(args);
        if (command == "add-user") return AddUser(args);
        if (command == "befriend") return Befriend(args);
        if (command == "seed") return Seed(args);
    } catch (const std::exception& e) {
        std::cerr << "zq-server: " << e.what() << "\n";
        return 1;
    }
    // Reached only when the command matches none of the names above.
    return Usage();
}
