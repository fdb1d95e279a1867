#pragma once
// Operator notices (gift notices and system messages) on their way from `zq-server notify` to the running
// server: a table in the server's own database (DIR/zq.db). The command queues a row and waits for the
// server, which polls the table, pushes the notice to the users online at that moment and writes back how
// many it reached. No port and no secret: whoever may write the database may already change every account.
// Each instance holds its own SQLite connection and is used from one thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace zq::server {

class CFriendServer;

enum class PushKind : int { kSystem = 1, kGift = 2 };

struct PendingPush {
    int64_t m_id = 0;
    PushKind m_kind = PushKind::kSystem;
    int32_t m_toUserId = 0;  // 0: every online user
    std::string m_text{};    // GBK, as on the wire
};

class CPushQueue {
public:
    // Seconds a queued notice waits for the server before it is withdrawn; the server drops rows older than
    // kStaleSeconds (left behind by a command that was killed), so a late start sends no old notice.
    static constexpr int kWaitSeconds = 10;
    static constexpr int kStaleSeconds = 30;

    // Opens DIR/zq.db, which must exist (CSqliteStorage::Open makes it), and adds the table when missing.
    static std::unique_ptr<CPushQueue> Open(const std::string& dataDir, std::string& error);
    ~CPushQueue();
    CPushQueue(const CPushQueue&) = delete;
    CPushQueue& operator=(const CPushQueue&) = delete;

    // The command's side. Add gives the row's id (0 on failure, see LastError).
    int64_t Add(PushKind kind, int32_t toUserId, const std::string& gbkText, int64_t now);
    // The number of users reached once the server took the row; nothing while it waits.
    std::optional<int64_t> Result(int64_t id);
    // Removes the row. False when the server took it in the meantime (Result then says how it went).
    bool Withdraw(int64_t id);
    void Remove(int64_t id);

    // The server's side: the rows not taken yet and not stale, oldest first, and the answer for one of them.
    std::vector<PendingPush> TakeNew(int64_t now);
    void MarkTaken(int64_t id, int64_t reached);

    const std::string& LastError() const { return m_lastError; }

private:
    explicit CPushQueue(sqlite3* db) : m_db(db) {}
    bool Exec(const char* sql);
    void Fail();

    sqlite3* m_db;
    std::string m_lastError;
    int64_t m_lastExpiry = 0;
};

// One poll of the server: every new notice goes to the users it names who are online now.
void DeliverPendingPushes(CPushQueue& queue, CFriendServer& server, int64_t now);

}  // namespace zq::server
