// zq-hall, the real binary, against a login server (cpp-httplib) and a client link (CIPCInterface) of the test's
// own. The binary is ZQ_BINARY_DIR/tools/hall/zq-hall; the tests skip when it is not there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gbk_text.h"
#include "platform/hallipc/ipc_interface.h"
#include "protocol/messages.h"
#include "support/temp_folder.h"
#include "support/test_certificate.h"

// Handed to posix_spawn, so zq-hall inherits the variables that CScopedEnv has set at that moment.
extern char** environ;

namespace zq {
namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 10s;                // bound of every wait for the other process
constexpr uint32_t kTicket = 3735928559u;  // 0xDEADBEEF: above INT32_MAX on purpose
constexpr int32_t kUserId = 10001;
const std::string kAccount = "alice";
const std::string kPassword = "秘密pw";  // UTF-8 on the command line, GBK on the wire

// $ZQ_BINARY_DIR/tools/hall/zq-hall; else the path the build gave (tools/hall/CMakeLists.txt defines it); else
// beside this test's build folder. Empty when none of them is there.
std::string HallBinary() {
    // Candidates are tried in the order they are added, and the first executable one wins.
    std::vector<std::string> candidates;
    if (const char* dir = std::getenv("ZQ_BINARY_DIR"); dir && *dir)
        candidates.push_back(std::string(dir) + "/tools/hall/zq-hall");
#ifdef ZQ_HALL_BINARY
    candidates.push_back(ZQ_HALL_BINARY);
#endif
    char self[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    if (const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1); n > 0) {
        std::string path(self, size_t(n));  // <build>/tests/zq_tools_tests
        // Two cuts take off the file name and its folder: /b/tests/zq_tools_tests becomes
        // /b/tests, then /b.
        for (int up = 0; up < 2 && path.rfind('/') != std::string::npos; ++up) path.resize(path.rfind('/'));
        candidates.push_back(path + "/tools/hall/zq-hall");
    }
    for (const auto& path : candidates)
        if (::access(path.c_str(), X_OK) == 0) return path;
    return {};
}

// Declares `path` in the scope where it is used, and GTEST_SKIP returns from the current function,
// so it belongs directly in a test body; in a helper it would skip just the helper.
#define REQUIRE_HALL_BINARY(path)                                                                               \
    const std::string path = HallBinary();                                                                      \
    if (path.empty())                                                                                           \
    GTEST_SKIP() << "zq-hall is not built: build the target zq-hall (or set ZQ_BINARY_DIR to the build folder " \
                    "that has tools/hall/zq-hall)"

// Copies the bytes out, because the frame they belong to is destroyed on return.
std::vector<uint8_t> Finished(std::unique_ptr<CPackage> frame) {
    const uint8_t* data = frame->Finish();
    return std::vector<uint8_t>(data, data + frame->Length());
}

// kTicket is unsigned, so the answer carries 3735928559 and not a negative number.
const std::string kGoodAnswer =
    "{\"user_id\":" + std::to_string(kUserId) + ",\"ticket\":" + std::to_string(kTicket) + "}";

// POST [/zq]/hall/login: `okBody` with 200 for the right account and password, else the status and error the
// test sets.
class CLoginServer {
public:
    explicit CLoginServer(int refusal = 403, std::string error = "wrong password", std::string okBody = kGoodAnswer)
        : m_refusal(refusal), m_error(std::move(error)), m_okBody(std::move(okBody)) {
        // Runs on the server's threads while the test thread may call ContentType(), hence the
        // lock. The other members it reads do not change after construction.
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_contentType = req.get_header_value("Content-Type");
            }
            // The password is compared in UTF-8, as given on the command line; the GBK form is
            // expected only in HallHello.
            if (req.get_param_value("account") == kAccount && req.get_param_value("password") == kPassword) {
                res.set_content(m_okBody, "application/json");
            } else {
                res.status = m_refusal;
                res.set_content("{\"error\":\"" + m_error + "\"}", "application/json");
            }
        };
        m_server.Post("/hall/login", answer);
        m_server.Post("/zq/hall/login", answer);
        // Binding comes before the thread starts, so Url() has the real port as soon as the
        // constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() does nothing before the loop runs: wait for it, so that a test ending at once cannot hang here.
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    }
    ~CLoginServer() {
        // stop() makes listen_after_bind return, which lets the join finish. The thread uses
        // `this`, so it has to be gone before the members are.
        m_server.stop();
        m_thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::string ContentType() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_contentType;
    }

private:
    httplib::Server m_server;
    int m_refusal;
    std::string m_error;
    std::string m_okBody;
    int m_port = 0;
    std::mutex m_mutex;
    std::string m_contentType;
    std::thread m_thread;
};

// The test as the client: records what the hall sends on the link.
class CClientLink : public CIPCHandler {
public:
    CClientLink() : m_link(CIPCInterface::CreateInstance()) {}
    ~CClientLink() override { Release(); }

    bool Open() { return m_link && m_link->OpenChannel(this, 0, "zq", 0x10000); }
    // Clearing the pointer makes a second call do nothing: a test may release the link itself, and
    // the destructor then calls this again.
    void Release() {
        if (m_link) m_link->Release();
        m_link = nullptr;
    }
    // Must not be called after Release, which leaves m_link null.
    bool Send(const std::vector<uint8_t>& frame) { return m_link->SendData(frame.data(), frame.size()); }

    void OnData(const uint8_t* data, size_t length) override {
        Change([&] { m_frames.emplace_back(data, data + length); });
    }
    void OnClose() override {
        Change([&] { ++m_closes; });
    }
    void OnOpen() override {
        Change([&] { ++m_opens; });
    }

    bool WaitOpen() {
        return Wait([&] { return m_opens > 0; });
    }
    bool WaitClose() {
        return Wait([&] { return m_closes > 0; });
    }
    // The next frame the hall sent, within the bound.
    std::optional<std::vector<uint8_t>> NextFrame() {
        std::optional<std::vector<uint8_t>> frame;
        // Frames are not erased when taken; m_taken is the index of the next one to hand out.
        if (Wait([&] { return m_frames.size() > m_taken; })) frame = m_frames[m_taken++];
        return frame;
    }
    // Counts what has arrived by now and does not wait, so a 0 says nothing of a frame still on
    // its way.
    size_t FramesLeft() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.size() - m_taken;
    }

private:
    // Each callback changes the state under the lock and then wakes the waiters, so a change
    // cannot slip in between a waiter's check and its sleep.
    void Change(const std::function<void()>& change) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            change();
        }
        m_changed.notify_all();
    }
    bool Wait(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is checked before sleeping, so an event that came before the wait counts
        // too. After kWait the result is whatever the condition gives then.
        return m_changed.wait_for(lock, kWait, done);
    }

    CIPCInterface* m_link;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<uint8_t>> m_frames;
    size_t m_taken = 0;
    int m_opens = 0;
    int m_closes = 0;
};

// A running zq-hall: its standard input to write, its output (standard output and error) as lines.
class CHallProcess {
public:
    CHallProcess(const std::string& binary, const std::vector<std::string>& args) {
        int in[2], out[2];
        // Close-on-exec keeps the child from inheriting the pipes' original descriptors. If it
        // held its own copy of in[1], it would never see the end of its standard input. The dup2
        // copies below do not carry the flag and so survive the exec.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        std::vector<std::string> words{binary};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into `words`, so that vector has to be complete before this loop and
        // must outlive the spawn.
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // On failure m_pid goes back to -1, which is what Started(), Signal() and the destructor
        // test.
        if (::posix_spawn(&m_pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The child's ends are closed on this side by now. With out[1] still open here, ReadOutput
        // would never reach the end of the output and the join in the destructor would hang.
        m_input = in[1];
        m_output = out[0];
        // Started even when the spawn failed: no writer is left then, so the first read reports
        // the end and the thread finishes.
        m_reader = std::thread([this] { ReadOutput(); });
    }
    ~CHallProcess() {
        CloseInput();
        // m_exitCode is set only once the process has been reaped, so without it the process still
        // has to be killed and waited for.
        if (m_pid > 0 && !m_exitCode) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_reader.joinable()) m_reader.join();  // ends with the output (the process and what it started)
        if (m_output >= 0) ::close(m_output);
    }

    bool Started() const { return m_pid > 0; }
    void Write(const std::string& line) {
        const std::string text = line + "\n";
        // A failed ASSERT returns from Write only; the test that called it goes on.
        ASSERT_EQ(::write(m_input, text.data(), text.size()), ssize_t(text.size()));
    }
    void CloseInput() {
        if (m_input >= 0) ::close(m_input);
        // Marks the descriptor as gone, so that the destructor does not close it a second time
        // after a test has done so.
        m_input = -1;
    }
    void Signal(int signal) {
        // Once the exit code is known the process has been reaped, and its number could already
        // belong to another one.
        if (m_pid > 0 && !m_exitCode) ::kill(m_pid, signal);
    }

    // Waits for a line that `matches`, after the lines matched so far; true when it came in time.
    bool WaitForLine(const std::function<bool(const std::string&)>& matches) {
        // m_cursor moves past each line that is tested, matching or not, and a later wait never
        // goes back. Tests therefore have to wait for lines in the order they are printed. With
        // the lines a, b, c, waiting for b and then for a fails.
        std::unique_lock<std::mutex> lock(m_mutex);
        bool found = false;
        m_changed.wait_for(lock, kWait, [&] {
            while (!found && m_cursor < m_lines.size()) found = matches(m_lines[m_cursor++]);
            // The end of the output cuts the wait short, but only after the lines that are already
            // there have been tested.
            return found || m_ended;
        });
        return found;
    }
    bool WaitForLine(const std::string& exact) {
        return WaitForLine([&](const std::string& l) { return l == exact; });
    }
    bool WaitForLineStarting(const std::string& prefix) {
        // rfind from position 0 can match only at the start, which makes this a test for a prefix.
        return WaitForLine([&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    // The exit code, once the process ended within the bound.
    std::optional<int> WaitExit() {
        // A code found earlier is returned again, since a process can be reaped only once.
        if (m_exitCode || m_pid <= 0) return m_exitCode;
        // The descriptor becomes readable when the process ends, which gives poll a bounded wait
        // that waitpid does not offer.
        const int pidfd = int(::syscall(SYS_pidfd_open, m_pid, 0));  // glibc's header lacks C linkage
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, int(std::chrono::milliseconds(kWait).count()));
            ::close(pidfd);
        }
        int status = 0;
        // WNOHANG returns 0 while the process still runs, and the result then stays empty. Death
        // by a signal is given the way a shell does it: SIGKILL, signal 9, becomes 137.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_exitCode;
    }
    std::string Output() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string all;
        for (const auto& l : m_lines) all += l + "\n";
        // Includes an unfinished last line, which WaitForLine does not see.
        return all + m_partial;
    }

private:
    void ReadOutput() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_output, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            // End of output and a read error are treated alike: m_ended releases anyone waiting
            // for a line that cannot come any more.
            if (n <= 0) {
                m_ended = true;
                break;
            }
            m_partial.append(buffer, size_t(n));
            // Cuts off every complete line and keeps the rest for the next read: "ab\ncd" adds the
            // line "ab" and leaves "cd" in m_partial.
            for (size_t end; (end = m_partial.find('\n')) != std::string::npos; m_partial.erase(0, end + 1))
                m_lines.push_back(m_partial.substr(0, end));
            m_changed.notify_all();
        }
        // The break above skips the notification in the loop, so the waiters learn of m_ended
        // here.
        m_changed.notify_all();
    }

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::optional<int> m_exitCode;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::string m_partial;
    size_t m_cursor = 0;
    bool m_ended = false;
    std::thread m_reader;
};

class HallTool : public ::testing::Test {
protected:
    std::vector<std::string> Args(const std::string& password = kPassword) const {
        return {"--server", m_server.Url(), "--account", kAccount, "--password", password};
    }
    // zq-hall started and linked to the test's client end; its HallHello taken.
    void StartLinked(const std::string& binary) {
        // A failed ASSERT leaves this helper only, which is why the tests call it inside
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(m_client.Open());
        m_hall = std::make_unique<CHallProcess>(binary, Args());
        ASSERT_TRUE(m_hall->Started());
        ASSERT_TRUE(m_client.WaitOpen()) << m_hall->Output();
        const auto hello = m_client.NextFrame();
        ASSERT_TRUE(hello) << m_hall->Output();
        auto frame = CPackage::FromBytes(hello->data(), hello->size());
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->Code(), msgcode::kHallHello);
        m_hello = HallHelloFromHall::Decode(*frame);
        // With HallHello and this line used up, a test's first Next and WaitForLine see only what
        // comes afterwards.
        ASSERT_TRUE(m_hall->WaitForLine("link up")) << m_hall->Output();
    }
    // The next frame zq-hall sent on the link, decoded as T.
    template <class T>
    std::optional<T> Next() {
        const auto bytes = m_client.NextFrame();
        if (!bytes) return std::nullopt;
        auto frame = CPackage::FromBytes(bytes->data(), bytes->size());
        // Empty on silence, on bytes that make no frame and on another code. A frame of another
        // code is used up all the same, so a second call does not find it again.
        if (!frame || frame->Code() != T::kCode) return std::nullopt;
        return T::Decode(*frame);
    }

    // The order of these members matters. The variable is set before any process starts, and
    // destruction runs backwards: the process ends first, then the link and the server go, the
    // variable is restored, and the folder is removed last.
    test::CTempFolder m_dir;
    test::CScopedEnv m_env{"ZQ_RUNTIME_DIR", m_dir.Path()};
    CLoginServer m_server;
    CClientLink m_client;
    std::unique_ptr<CHallProcess> m_hall;
    HallHelloFromHall m_hello;
};

TEST_F(HallTool, SignsInAndHandsTheUserOverInHallHello) {
    REQUIRE_HALL_BINARY(binary);
    ASSERT_NO_FATAL_FAILURE(StartLinked(binary));
    EXPECT_EQ(m_hello.m_userId, kUserId);
    // The field is a signed 32-bit integer, so this ticket arrives as -559038737; the cast brings
    // back 3735928559.
    EXPECT_EQ(uint32_t(m_hello.m_hallValue), kTicket);
    EXPECT_EQ(m_hello.m_password, Utf8ToGbk(kPassword));
    // Compares the start only, so a charset parameter after the type is accepted.
    EXPECT_EQ(m_server.ContentType().rfind("application/x-www-form-urlencoded", 0), 0u) << m_server.ContentType();

    m_hall->Write("quit");
    EXPECT_TRUE(m_client.WaitClose());
    EXPECT_TRUE(m_hall->WaitForLine("link closed"));
    EXPECT_EQ(m_hall->WaitExit(), 0);
    const std::string output = m_hall->Output();
    // The ticket is searched for in each form a print could give it: unsigned decimal, hexadecimal
    // in both cases, and the signed value -559038737.
    for (const std::string& secret : {kPassword, std::to_string(kTicket), std::string("deadbeef"),
                                      std::string("DEADBEEF"), std::to_string(int32_t(kTicket))})
        EXPECT_EQ(output.find(secret), std::string::npos) << secret << " in:\n" << output;
}

TEST_F(HallTool, PrintsEveryFrameOfTheClientOnALine) {
    REQUIRE_HALL_BINARY(binary);
    ASSERT_NO_FATAL_FAILURE(StartLinked(binary));
    std::vector<uint8_t> shortList = Finished(FriendIdList{.m_friendIds = {1, 2, 3}}.Encode());
    shortList.resize(shortList.size() - 4);  // claims three ids, carries two
    // The length field is corrected to the shortened size, so the link still carries a well-formed
    // frame and only the body is too short for its count. Writing the low byte is enough for a
    // frame under 256 bytes.
    shortList[0] = uint8_t(shortList.size());
    // The raw entry is a header written by hand: 9, 0, 0, 0 is the length, and 0x5C, 2, 0, 0 is 2
    // * 256 + 92 = 604.
    const struct {
        std::vector<uint8_t> frame;
        const char* line;
    } cases[] = {
        {Finished(HallHelloFromClient{}.Encode()), "HallHello"},
        {Finished(FriendIdList{.m_friendIds = {10002, 10003}}.Encode()), "FriendIdList [10002 10003]"},
        {Finished(EnemyIdList{}.Encode()), "EnemyIdList []"},
        {Finished(FriendAddedNotice{.m_friendId = 10002}.Encode()), "FriendAddedNotice 10002"},
        {Finished(FriendRemovedNotice{.m_friendId = 10002}.Encode()), "FriendRemovedNotice 10002"},
        {Finished(EnemyRemovedNotice{.m_enemyId = 10004}.Encode()), "EnemyRemovedNotice 10004"},
        {Finished(EnemyAddedNotice{.m_enemyId = 10004}.Encode()), "EnemyAddedNotice 10004"},
        {Finished(PendingMessagesNotice{.m_signalling = 1}.Encode()), "PendingMessagesNotice 1"},
        {Finished(PendingMessagesNotice{.m_signalling = 0}.Encode()), "PendingMessagesNotice 0"},
        {Finished(std::make_unique<CPackage>(650)), "code 650 (9 bytes)"},
        {Finished(HallExit{}.Encode()), "code 610 (9 bytes)"},   // a hall -> client code coming back
        {{9, 0, 0, 0, 0x5C, 2, 0, 0, 0}, "malformed code 604"},  // FriendAddedNotice without its id
        {shortList, "malformed code 601"},
    };
    // Each line is awaited before the next frame goes out, so a line is matched to the frame that
    // caused it. A malformed frame must not end the link, or the cases after it would fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(m_client.Send(c.frame));
        EXPECT_TRUE(m_hall->WaitForLine(c.line)) << m_hall->Output();
    }
}

TEST_F(HallTool, ForwardsCommandsAsFramesWithGbkText) {
    REQUIRE_HALL_BINARY(binary);
    ASSERT_NO_FATAL_FAILURE(StartLinked(binary));

    m_hall->Write("forward 你好");
    const auto forward = Next<HallForwardText>();
    ASSERT_TRUE(forward) << m_hall->Output();
    EXPECT_EQ(forward->m_text, "\xC4\xE3\xBA\xC3");  // 你好 in GBK

    // The blanks between the command and its text are dropped, while those inside and at the end
    // belong to the text.
    m_hall->Write("forward  two  spaces kept ");
    const auto spaced = Next<HallForwardText>();
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->m_text, "two  spaces kept ");

    m_hall->Write("add-friend 10005 小明");
    const auto friendFrame = Next<HallAddFriend>();
    ASSERT_TRUE(friendFrame) << m_hall->Output();
    EXPECT_EQ(*friendFrame, (HallAddFriend{.m_userId = 10005, .m_name = Utf8ToGbk("小明")}));

    // The nickname is the rest of the line, so the blank inside it must survive.
    m_hall->Write("add-enemy 10006 12 3 坏 人");
    const auto enemy = Next<HallAddEnemy>();
    ASSERT_TRUE(enemy) << m_hall->Output();
    EXPECT_EQ(*enemy, (HallAddEnemy{
                          .m_userId = 10006, .m_faceIndex = 12, .m_membership = 3, .m_nickname = Utf8ToGbk("坏 人")}));

    m_hall->Write("show");
    EXPECT_TRUE(Next<HallShowWindow>()) << m_hall->Output();
    // This sends HallExit to the client but ends neither the link nor zq-hall: the next command
    // still works.
    m_hall->Write("exit");
    EXPECT_TRUE(Next<HallExit>()) << m_hall->Output();

    // Ends the link only. The process keeps running until its input ends below.
    m_hall->Write("close");
    EXPECT_TRUE(m_client.WaitClose());
    EXPECT_TRUE(m_hall->WaitForLine("link closed"));
    m_hall->CloseInput();  // the end of standard input ends zq-hall
    EXPECT_EQ(m_hall->WaitExit(), 0);
    // Each command above produced exactly one frame; an extra one would be left over here.
    EXPECT_EQ(m_client.FramesLeft(), 0u);
}

TEST_F(HallTool, BadCommandsPrintAnErrorAndSendNothing) {
    REQUIRE_HALL_BINARY(binary);
    ASSERT_NO_FATAL_FAILURE(StartLinked(binary));
    // Covers missing arguments, ids that are not numbers, a negative id, a word too many, and
    // 4294967296, which is one more than 32 bits can hold.
    const char* bad[] = {
        "bogus",           "add-friend",           "add-friend 10005", "add-friend x 小明", "add-friend -1 a",
        "add-enemy 1 2 3", "add-enemy 1 2 x nick", "forward",          "show now",          "add-friend 4294967296 a",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        m_hall->Write(line);
        EXPECT_TRUE(m_hall->WaitForLineStarting("error: ")) << m_hall->Output();
    }
    m_hall->Write("add-friend 4294967295 max");  // the largest u32 is fine
    // Takes the oldest frame not yet taken. Had a bad command sent something, that frame would
    // turn up here in place of this one.
    const auto added = Next<HallAddFriend>();
    ASSERT_TRUE(added);
    // The id field is signed and holds -1 here, hence the cast.
    EXPECT_EQ(uint32_t(added->m_userId), 4294967295u);
    EXPECT_EQ(m_client.FramesLeft(), 0u);
}

TEST_F(HallTool, TheClientClosingTheLinkIsPrinted) {
    REQUIRE_HALL_BINARY(binary);
    ASSERT_NO_FATAL_FAILURE(StartLinked(binary));
    m_client.Release();
    EXPECT_TRUE(m_hall->WaitForLine("link closed")) << m_hall->Output();
    // Losing the link does not end zq-hall: a command that needs the link gets an error, and quit
    // still gives exit code 0.
    m_hall->Write("show");
    EXPECT_TRUE(m_hall->WaitForLineStarting("error: ")) << m_hall->Output();
    m_hall->Write("quit");
    EXPECT_EQ(m_hall->WaitExit(), 0);
}

struct LoginCase {
    const char* label;
    std::string okBody;  // what the server answers the right password with
    const char* password;
    const char* urlTail;
    const char* line;  // a line that starts so (and holds `error` for a refusal)
    int exitCode;      // -1: signed in, then ended with SIGTERM (exit 0)
};

TEST(HallToolLogin, TheLoginAnswerDecidesWhetherTheHallGoesOn) {
    REQUIRE_HALL_BINARY(binary);
    test::CTempFolder dir;
    // An empty runtime folder of its own: no client listens in it, so the cases that sign in have
    // to be ended with a signal.
    test::CScopedEnv env("ZQ_RUNTIME_DIR", dir.Path());
    // The prefix case ends in a slash, and the server knows /zq/hall/login, so the path must be
    // joined without doubling the slash. The ticket 4294967296 is 2^32, the first value that does
    // not fit.
    const LoginCase cases[] = {
        {"refused", kGoodAnswer, "wrong", "", "error: login refused (HTTP 403): wrong password", 1},
        {"path prefix", kGoodAnswer, kPassword.c_str(), "/zq/", "signed in: user 10001", -1},
        {"spaces, member order, nested values",
         R"( { "extra": [1, {"a": null}, "x\"y"], "ticket" : 3735928559 , "user_id" : 10001 } )", kPassword.c_str(), "",
         "signed in: user 10001", -1},
        {"an id as a string", R"({"user_id":"10001","ticket":1})", kPassword.c_str(), "",
         "error: the login answer holds no user_id and ticket", 1},
        {"no ticket", R"({"user_id":10001})", kPassword.c_str(), "",
         "error: the login answer holds no user_id and ticket", 1},
        {"a ticket beyond 32 bits", R"({"user_id":10001,"ticket":4294967296})", kPassword.c_str(), "",
         "error: the login answer holds no user_id and ticket", 1},
        {"no JSON", "<html>", kPassword.c_str(), "", "error: the login answer holds no user_id and ticket", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new server for each case, since its answer is fixed at construction.
        CLoginServer server(403, "wrong password", c.okBody);
        CHallProcess hall(binary,
                          {"--server", server.Url() + c.urlTail, "--account", kAccount, "--password", c.password});
        ASSERT_TRUE(hall.Started());
        // The whole line has to match, so any extra text in the message fails the case.
        EXPECT_TRUE(hall.WaitForLine(c.line)) << hall.Output();
        if (c.exitCode < 0) {
            hall.Signal(SIGTERM);
            EXPECT_TRUE(hall.WaitForLine("quitting on a signal")) << hall.Output();
            EXPECT_EQ(hall.WaitExit(), 0);
        } else {
            EXPECT_EQ(hall.WaitExit(), c.exitCode);
        }
    }
}

TEST(HallToolLogin, ARateLimitedLoginPrintsTheServersError) {
    REQUIRE_HALL_BINARY(binary);
    // Both the status and the text differ from the defaults, which shows that the printed line
    // takes them from the answer.
    CLoginServer server(429, "too many attempts");
    CHallProcess hall(binary, {"--server", server.Url(), "--account", kAccount, "--password", "wrong"});
    ASSERT_TRUE(hall.Started());
    EXPECT_TRUE(hall.WaitForLine("error: login refused (HTTP 429): too many attempts")) << hall.Output();
    EXPECT_EQ(hall.WaitExit(), 1);
}

TEST(HallToolLogin, AnUnreachableServerIsAnError) {
    REQUIRE_HALL_BINARY(binary);
    int port = 0;
    {
        CLoginServer gone;  // a port that was just free: nobody listens there now
        port = std::stoi(gone.Url().substr(gone.Url().rfind(':') + 1));
    }
    CHallProcess hall(binary, {"--server", "http://127.0.0.1:" + std::to_string(port), "--account", kAccount,
                               "--password", kPassword});
    ASSERT_TRUE(hall.Started());
    EXPECT_TRUE(hall.WaitForLineStarting("error: cannot reach http://127.0.0.1:")) << hall.Output();
    EXPECT_EQ(hall.WaitExit(), 1);
}

// POST /hall/login over HTTPS with a certificate for 127.0.0.1 that the test made; counts the sign-ins that
// reached it (each carried the password).
class CTlsLoginServer {
public:
    CTlsLoginServer(const std::string& cert, const std::string& key) : m_server(cert.c_str(), key.c_str()) {
        m_server.Post("/hall/login", [this](const httplib::Request&, httplib::Response& res) {
            // Atomic, because the handler runs on a server thread while the test reads the count.
            // It does not look at the account or password, so the count shows only that a request
            // got through the TLS handshake.
            ++m_signIns;
            res.set_content(kGoodAnswer, "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    }
    ~CTlsLoginServer() {
        m_server.stop();
        m_thread.join();
    }
    // False when the certificate or key could not be loaded or no port was bound. Tests check it
    // first, so that a broken server is not mistaken for a refusal by zq-hall.
    bool Valid() const { return m_server.is_valid() && m_port > 0; }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port); }
    int SignIns() const { return m_signIns; }

private:
    httplib::SSLServer m_server;
    int m_port = 0;
    std::atomic<int> m_signIns{0};
    std::thread m_thread;
};

TEST(HallToolLogin, OverHttpsTheServersCertificateMustChainToTheGivenCa) {
    REQUIRE_HALL_BINARY(binary);
    test::CTempFolder dir;
    test::CScopedEnv env("ZQ_RUNTIME_DIR", dir.Path());
    ASSERT_TRUE(test::MakeTestCertificate(dir.Path(), "server"));
    ASSERT_TRUE(test::MakeTestCertificate(dir.Path(), "stranger"));  // a CA that signed nothing of the server's
    CTlsLoginServer server(dir / "server.crt", dir / "server.key");
    ASSERT_TRUE(server.Valid());
    {
        SCOPED_TRACE("another CA");
        CHallProcess hall(binary, {"--server", server.Url(), "--account", kAccount, "--password", kPassword, "--ca",
                                   dir / "stranger.crt"});
        ASSERT_TRUE(hall.Started());
        EXPECT_TRUE(hall.WaitForLineStarting("error: cannot reach " + server.Url())) << hall.Output();
        // The / binds tighter than the +, so the folder and file name are joined first and the
        // text is then put in front of the full path.
        EXPECT_NE(hall.Output().find("certificate is not signed by " + dir / "stranger.crt"), std::string::npos)
            << hall.Output();
        EXPECT_EQ(hall.WaitExit(), 1);
        EXPECT_EQ(server.SignIns(), 0) << "the password was sent to a server the CA does not vouch for";
    }
    {
        SCOPED_TRACE("the server's CA");
        // The certificate is self-signed, so the same file serves as the CA that vouches for it.
        CHallProcess hall(binary, {"--server", server.Url(), "--account", kAccount, "--password", kPassword, "--ca",
                                   dir / "server.crt"});
        ASSERT_TRUE(hall.Started());
        EXPECT_TRUE(hall.WaitForLine("signed in: user 10001")) << hall.Output();
        hall.Signal(SIGTERM);
        EXPECT_EQ(hall.WaitExit(), 0);
        // The server is shared by both blocks, so 1 means that this run signed in once and the
        // refused one added nothing.
        EXPECT_EQ(server.SignIns(), 1);
    }
}

struct ClientCase {
    const char* command;
    std::vector<std::string> lines;  // in this order, after others maybe
    int exitCode;
};

TEST(HallToolClient, TheStartedClientsEndEndsTheHall) {
    REQUIRE_HALL_BINARY(binary);
    test::CTempFolder dir;
    test::CScopedEnv env("ZQ_RUNTIME_DIR", dir.Path());  // nobody listens here: zq-hall keeps trying
    CLoginServer server;
    // The client's exit code is printed but not passed on: `false` ends with 1 and zq-hall still
    // exits 0. Only a client that cannot be started gives 1. In the echo case the command is split
    // on blanks and echo joins the words with single ones, so the two blanks in 'a  b' come out as
    // one, with the quotes and $HOME untouched.
    const ClientCase cases[] = {
        {"printenv ZQ_RUNTIME_DIR", {dir.Path(), "client exited 0"}, 0},  // the variable reaches the client
        {"false", {"client exited 1"}, 0},
        {"  sh  -c  false ", {"client exited 1"}, 0},                        // split on blanks
        {"echo $HOME 'a  b' ;x", {"$HOME 'a b' ;x", "client exited 0"}, 0},  // no shell in between
        {"/nonexistent/zq-client", {"error: cannot start /nonexistent/zq-client: No such file or directory"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CHallProcess hall(
            binary, {"--server", server.Url(), "--account", kAccount, "--password", kPassword, "--client", c.command});
        ASSERT_TRUE(hall.Started());
        // Each wait goes on from where the last one stopped, so the lines must come in the listed
        // order, though others may stand between them.
        for (const auto& line : c.lines) EXPECT_TRUE(hall.WaitForLine(line)) << hall.Output();
        EXPECT_EQ(hall.WaitExit(), c.exitCode) << hall.Output();
    }
}

TEST(HallToolArgs, MissingOrBadArgumentsAreRefused) {
    REQUIRE_HALL_BINARY(binary);
    // Nothing needs to listen at these addresses: bad arguments are expected to end the run with
    // code 2, apart from the 1 that a failed login gives.
    const std::vector<std::string> cases[] = {
        {},
        {"--server", "http://127.0.0.1:1"},
        {"--server", "http://127.0.0.1:1", "--account", "a"},
        {"--server", "http://127.0.0.1:1", "--account", "a", "--password", "p", "--bogus", "x"},
        {"--server", "ftp://127.0.0.1", "--account", "a", "--password", "p"},
    };
    for (const auto& args : cases) {
        // The number of arguments tells the cases apart in a failure message: 0, 2, 4, 8 and 6.
        SCOPED_TRACE(args.size());
        CHallProcess hall(binary, args);
        ASSERT_TRUE(hall.Started());
        EXPECT_EQ(hall.WaitExit(), 2) << hall.Output();
    }
}

}  // namespace
}  // namespace zq
