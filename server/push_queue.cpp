/*
 * Carries notices from a short-lived command to the running server through a table in the zq.db
 * they share. The sender adds a row and polls it, while the server's timer calls
 * DeliverPendingPushes, which reads the open rows, pushes each one and writes back how many users
 * it reached. The reached column is the whole handshake: NULL while the row is open, a number once
 * it is handled. The sender then removes the row, or withdraws it while it is still open. Database
 * errors are logged and kept as the last error, and callers see them as empty results.
 */
#include "server/push_queue.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "protocol/messages.h"
#include "server/friend_server.h"

namespace zq::server {

namespace {

// Other connections write to the same file, so SQLite retries for up to five seconds on a lock
// before it reports busy.
constexpr int kBusyTimeoutMs = 5000;

// `reached` stays NULL until the server took the row.
const char* const kTable = R"sql(
CREATE TABLE IF NOT EXISTS pending_pushes(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind INTEGER NOT NULL,
    to_id INTEGER NOT NULL,
    text BLOB NOT NULL,
    queued_at INTEGER NOT NULL,
    reached INTEGER);
)sql";

// One prepared statement for the length of a call.
class CStatement {
public:
    // A failed prepare leaves m_s null, which is what Ok tests. Finalizing a null statement does
    // nothing, so the destructor needs no check.
    CStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_s, nullptr); }
    ~CStatement() { sqlite3_finalize(m_s); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;
    bool Ok() const { return m_s != nullptr; }
    sqlite3_stmt* operator*() const { return m_s; }

private:
    sqlite3_stmt* m_s = nullptr;
};

}  // namespace

std::unique_ptr<CPushQueue> CPushQueue::Open(const std::string& dataDir, std::string& error) {
    const std::string path = (std::filesystem::path(dataDir) / "zq.db").string();
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error, not a new empty database. NOMUTEX means
    // two threads must not use this connection at the same time.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite normally hands back a handle even when opening fails, and it still has to be
        // closed.
        sqlite3_close(db);
        return nullptr;
    }
    // From here the queue owns the connection, so the early return below closes it too.
    std::unique_ptr<CPushQueue> queue(new CPushQueue(db));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (!queue->Exec(kTable)) {
        error = queue->LastError();
        return nullptr;
    }
    return queue;
}

CPushQueue::~CPushQueue() { sqlite3_close(m_db); }

// Call this right after the failing call, because sqlite3_errmsg describes the latest one on the
// connection.
void CPushQueue::Fail() {
    m_lastError = sqlite3_errmsg(m_db);
    std::fprintf(stderr, "zq-server notices: %s\n", m_lastError.c_str());
}

bool CPushQueue::Exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    Fail();
    return false;
}

// Returns the new row's id, or 0 on failure. Generated ids start at 1, so the two cannot be
// confused.
int64_t CPushQueue::Add(PushKind kind, int32_t toUserId, const std::string& gbkText, int64_t now) {
    CStatement s(m_db, "INSERT INTO pending_pushes(kind, to_id, text, queued_at) VALUES(?1, ?2, ?3, ?4)");
    if (!s.Ok()) return Fail(), 0;
    sqlite3_bind_int(*s, 1, int(kind));
    sqlite3_bind_int(*s, 2, toUserId);
    // Bound as a blob because GBK bytes are generally not valid UTF-8, which SQLite expects of
    // text.
    sqlite3_bind_blob(*s, 3, gbkText.data(), int(gbkText.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(*s, 4, now);
    if (sqlite3_step(*s) != SQLITE_DONE) return Fail(), 0;
    return sqlite3_last_insert_rowid(m_db);
}

// Empty means not handled yet, no such row or an error. Zero is a real answer: the notice was
// handled and reached nobody.
std::optional<int64_t> CPushQueue::Result(int64_t id) {
    CStatement s(m_db, "SELECT reached FROM pending_pushes WHERE id = ?1 AND reached IS NOT NULL");
    if (!s.Ok()) return Fail(), std::nullopt;
    sqlite3_bind_int64(*s, 1, id);
    if (sqlite3_step(*s) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(*s, 0);
}

// Test and deletion are one statement, so a mark cannot slip in between. True means the row was
// still open and is now gone.
bool CPushQueue::Withdraw(int64_t id) {
    CStatement s(m_db, "DELETE FROM pending_pushes WHERE id = ?1 AND reached IS NULL");
    if (!s.Ok()) return Fail(), false;
    sqlite3_bind_int64(*s, 1, id);
    if (sqlite3_step(*s) != SQLITE_DONE) return Fail(), false;
    return sqlite3_changes(m_db) > 0;
}

void CPushQueue::Remove(int64_t id) {
    CStatement s(m_db, "DELETE FROM pending_pushes WHERE id = ?1");
    if (!s.Ok()) return Fail();
    sqlite3_bind_int64(*s, 1, id);
    if (sqlite3_step(*s) != SQLITE_DONE) Fail();
}

std::vector<PendingPush> CPushQueue::TakeNew(int64_t now) {
    std::vector<PendingPush> pushes;
    // Rows a killed command left behind go now and then; the poll itself only reads, so it takes no write lock
    // from the server's own storage.
    if (now - m_lastExpiry >= kStaleSeconds) {
        // Set before the deletion, so a failed one is tried again after kStaleSeconds and not on
        // every poll.
        m_lastExpiry = now;
        CStatement stale(m_db, "DELETE FROM pending_pushes WHERE queued_at < ?1");
        if (!stale.Ok()) return Fail(), pushes;
        sqlite3_bind_int64(*stale, 1, now - kStaleSeconds);
        if (sqlite3_step(*stale) != SQLITE_DONE) Fail();
    }
    // The age is tested here as well, because stale rows may linger until the next deletion.
    // Ordering by id delivers notices in the order they were queued.
    CStatement s(m_db,
                 "SELECT id, kind, to_id, text FROM pending_pushes WHERE reached IS NULL AND queued_at >= ?1 ORDER BY id");
    if (!s.Ok()) return Fail(), pushes;
    sqlite3_bind_int64(*s, 1, now - kStaleSeconds);
    int rc;
    while ((rc = sqlite3_step(*s)) == SQLITE_ROW) {
        PendingPush p;
        p.m_id = sqlite3_column_int64(*s, 0);
        p.m_kind = sqlite3_column_int(*s, 1) == int(PushKind::kGift) ? PushKind::kGift : PushKind::kSystem;
        p.m_toUserId = sqlite3_column_int(*s, 2);
        const void* text = sqlite3_column_blob(*s, 3);
        // SQLite returns a null pointer for an empty blob, so the length is then taken as 0.
        p.m_text.assign(static_cast<const char*>(text), text ? size_t(sqlite3_column_bytes(*s, 3)) : 0);
        pushes.push_back(std::move(p));
    }
    // Rows read before an error are still returned and delivered.
    if (rc != SQLITE_DONE) Fail();
    return pushes;
}

// Any number closes the row, 0 included, so TakeNew does not return it again.
void CPushQueue::MarkTaken(int64_t id, int64_t reached) {
    CStatement s(m_db, "UPDATE pending_pushes SET reached = ?2 WHERE id = ?1");
    if (!s.Ok()) return Fail();
    sqlite3_bind_int64(*s, 1, id);
    sqlite3_bind_int64(*s, 2, reached);
    if (sqlite3_step(*s) != SQLITE_DONE) Fail();
}

void DeliverPendingPushes(CPushQueue& queue, CFriendServer& server, int64_t now) {
    // TakeNew has collected its rows and finished its query before the first push, so marking does
    // not change the table under an open read.
    for (const PendingPush& p : queue.TakeNew(now)) {
        std::unique_ptr<CPackage> frame =
            p.m_kind == PushKind::kGift ? GiftNotice{0, p.m_text}.Encode() : SystemMessage{p.m_text}.Encode();
        queue.MarkTaken(p.m_id, int64_t(server.Push(p.m_toUserId, *frame)));
    }
}

}  // namespace zq::server
