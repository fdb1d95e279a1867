/*
 * Keeps accounts, friend and enemy lists, offline lines and session tickets in one SQLite file.
 * Open creates or checks the file, and Initialise prepares every entry of kSqlText once; the
 * methods borrow those statements by Sql index and hand them back through StatementUse. Work that
 * takes several statements runs in a Transaction, which rolls back on an early return. The version
 * counter in meta is shared by user creation and list changes, and is read and written under the
 * same write lock, so two instances on one file do not give out the same value.
 */
#include "server/sqlite_storage.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <tuple>
#include <unordered_map>

namespace zq::server {

namespace {

// Compared for equality in CreateSchema: a file with another number is refused, not converted. A
// change to kSchema needs a new number here, or older files would pass the check without the
// change.
constexpr int64_t kSchemaVersion = 1;
// How long a statement waits for another connection's lock before SQLite gives up with
// SQLITE_BUSY. A BEGIN IMMEDIATE that waits longer leaves Transaction::m_open false, and the
// method reports a failure.
constexpr int kBusyTimeoutMs = 5000;
constexpr int64_t kFirstUserId = 10001;
// VersionOf turns counter 1 into 1, 2147483647 into 2147483647 and 2147483648 into 1 again. It
// needs a counter of at least 1, since 0 would come out as 0.
constexpr int64_t kVersionRange = 2147483647;  // versions are positive int32 values

// The meta counter only grows; versions are its value folded into 1..2^31-1, so neither -1 nor 0 is
// ever handed out. Within one database a version repeats only after 2^31-1 list changes.
int32_t VersionOf(int64_t counter) { return static_cast<int32_t>((counter - 1) % kVersionRange + 1); }

// Lists are read as a primary-key range and sorted by added_seq: they are short, and a second index
// on (user_id, added_seq) would double the cost of bulk imports.
const char* const kSchema = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE users(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account BLOB NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    nickname BLOB NOT NULL,
    face INTEGER NOT NULL,
    membership INTEGER NOT NULL,
    gender INTEGER NOT NULL,
    figure INTEGER NOT NULL,
    member_expiry INTEGER NOT NULL,
    friend_version INTEGER NOT NULL,
    enemy_version INTEGER NOT NULL);
CREATE TABLE friends(
    user_id INTEGER NOT NULL REFERENCES users(id),
    friend_id INTEGER NOT NULL REFERENCES users(id),
    added_seq INTEGER NOT NULL,
    PRIMARY KEY(user_id, friend_id)) WITHOUT ROWID;
CREATE TABLE enemies(
    owner_id INTEGER NOT NULL REFERENCES users(id),
    enemy_id INTEGER NOT NULL REFERENCES users(id),
    added_seq INTEGER NOT NULL,
    PRIMARY KEY(owner_id, enemy_id)) WITHOUT ROWID;
CREATE TABLE offline_lines(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    receiver_id INTEGER NOT NULL REFERENCES users(id),
    sender_id INTEGER NOT NULL,
    sender_nickname BLOB NOT NULL,
    text BLOB NOT NULL,
    red INTEGER NOT NULL, green INTEGER NOT NULL, blue INTEGER NOT NULL,
    height INTEGER NOT NULL,
    face INTEGER NOT NULL,
    stored_at INTEGER NOT NULL);
CREATE INDEX offline_lines_by_receiver ON offline_lines(receiver_id, id);
CREATE TABLE sessions(
    user_id INTEGER NOT NULL REFERENCES users(id),
    ticket INTEGER NOT NULL,
    last_used INTEGER NOT NULL,
    PRIMARY KEY(user_id, ticket)) WITHOUT ROWID;
)sql";

// Each value is an index into both kSqlText and m_statements, and kSqlCount sizes them. A new
// statement must take the same place here and in the text array: a shifted entry still compiles
// but runs the wrong SQL.
enum Sql : int {
    kBegin,
    kCommit,
    kRollback,
    kReadCounter,
    kWriteCounter,
    kUserExists,
    kAccountExists,
    kInsertUser,
    kUserById,
    kUserByAccount,
    kInsertFriend,
    kDeleteFriend,
    kSetFriendVersion,
    kFriends,
    kFriendCount,
    kInsertEnemy,
    kDeleteEnemy,
    kSetEnemyVersion,
    kEnemies,
    kCountLines,
    kInsertLine,
    kSelectLines,
    kDeleteLines,
    kCountFromSender,
    kCountFromStrangers,
    kPeekLines,
    kDeleteLine,
    kSaveTicket,
    kDeleteTicket,
    kLoadTickets,
    kSqlCount
};

// Both user lookups share this list because ReadUser reads the columns by position, from 0 for id
// to 10 for enemy_version. Changing the order here means changing it there.
#define ZQ_USER_COLUMNS                                                                                       \
    "id, account, password_hash, nickname, face, membership, gender, figure, member_expiry, friend_version, " \
    "enemy_version"

// BEGIN IMMEDIATE takes the write lock up front: a deferred transaction that reads first and then writes
// fails with SQLITE_BUSY at once, without the busy timeout, when another instance wrote in between.
const char* const kSqlText[kSqlCount] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT value FROM meta WHERE key = 'version_counter'",
    "UPDATE meta SET value = ? WHERE key = 'version_counter'",
    "SELECT 1 FROM users WHERE id = ?",
    "SELECT 1 FROM users WHERE account = ?",
    "INSERT INTO users(account, password_hash, nickname, face, membership, gender, figure, member_expiry,"
    " friend_version, enemy_version) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    "SELECT " ZQ_USER_COLUMNS " FROM users WHERE id = ?",
    "SELECT " ZQ_USER_COLUMNS " FROM users WHERE account = ?",
    "INSERT OR IGNORE INTO friends(user_id, friend_id, added_seq) VALUES(?, ?, ?)",
    "DELETE FROM friends WHERE user_id = ? AND friend_id = ?",
    "UPDATE users SET friend_version = ? WHERE id = ?",
    "SELECT u.id, u.account, u.nickname, u.membership, u.face FROM friends f JOIN users u ON u.id = f.friend_id"
    " WHERE f.user_id = ? ORDER BY f.added_seq",
    "SELECT COUNT(*) FROM friends WHERE user_id = ?",
    "INSERT OR IGNORE INTO enemies(owner_id, enemy_id, added_seq) VALUES(?, ?, ?)",
    "DELETE FROM enemies WHERE owner_id = ? AND enemy_id = ?",
    "UPDATE users SET enemy_version = ? WHERE id = ?",
    "SELECT u.id, u.account, u.nickname, u.membership, u.face FROM enemies e JOIN users u ON u.id = e.enemy_id"
    " WHERE e.owner_id = ? ORDER BY e.added_seq",
    "SELECT COUNT(*) FROM offline_lines WHERE receiver_id = ?",
    "INSERT INTO offline_lines(receiver_id, sender_id, sender_nickname, text, red, green, blue, height, face,"
    " stored_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    "SELECT sender_id, receiver_id, sender_nickname, text, red, green, blue, height, face, stored_at"
    " FROM offline_lines WHERE receiver_id = ? ORDER BY id",
    "DELETE FROM offline_lines WHERE receiver_id = ?",
    "SELECT COUNT(*) FROM offline_lines WHERE receiver_id = ? AND sender_id = ?",
    "SELECT COUNT(*) FROM offline_lines WHERE receiver_id = ?1 AND sender_id NOT IN"
    " (SELECT friend_id FROM friends WHERE user_id = ?1)",
    "SELECT id, sender_id, receiver_id, sender_nickname, text, red, green, blue, height, face, stored_at"
    " FROM offline_lines WHERE receiver_id = ? AND id > ? ORDER BY id LIMIT ?",
    "DELETE FROM offline_lines WHERE receiver_id = ? AND id = ?",
    "INSERT INTO sessions(user_id, ticket, last_used) VALUES(?, ?, ?)"
    " ON CONFLICT(user_id, ticket) DO UPDATE SET last_used = excluded.last_used",
    "DELETE FROM sessions WHERE user_id = ? AND ticket = ?",
    "SELECT user_id, ticket, last_used FROM sessions WHERE last_used >= ? ORDER BY user_id, ticket",
};

#undef ZQ_USER_COLUMNS

// Leaves a cached statement reusable (reset, bindings cleared) whatever path the caller takes.
struct StatementUse {
    // Borrowed: the storage owns the statement and finalises it in its destructor.
    sqlite3_stmt* m_statement;
    explicit StatementUse(sqlite3_stmt* statement) : m_statement(statement) {}
    ~StatementUse() {
        // The reset also ends the read of a SELECT that was not stepped to its end. UserExists,
        // for one, stops at the first row, and the statement would otherwise stay active.
        sqlite3_reset(m_statement);
        // A reset keeps the bound values. Without this a parameter that a later caller leaves out
        // would silently take the previous caller's value instead of NULL.
        sqlite3_clear_bindings(m_statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
};

// Rolls back unless committed. SQLite may have rolled back by itself after an I/O or memory error,
// so the ROLLBACK is only sent while a transaction is still open.
struct Transaction {
    sqlite3* m_db;
    sqlite3_stmt* m_commit;
    sqlite3_stmt* m_rollback;
    // True from a successful BEGIN until a successful COMMIT. Callers test it right after
    // construction, because a constructor has no return value; going on without it would run each
    // statement in a transaction of its own, without the write lock.
    bool m_open = false;

    Transaction(sqlite3* db, sqlite3_stmt* begin, sqlite3_stmt* commit, sqlite3_stmt* rollback)
        : m_db(db), m_commit(commit), m_rollback(rollback) {
        StatementUse use(begin);
        m_open = sqlite3_step(begin) == SQLITE_DONE;
    }
    // Objects declared after the Transaction are destroyed before it, so the callers' statements
    // are already reset when the ROLLBACK runs.
    ~Transaction() {
        if (m_open && !sqlite3_get_autocommit(m_db)) {
            StatementUse use(m_rollback);
            sqlite3_step(m_rollback);
        }
    }
    // After a failed COMMIT m_open stays true, so the destructor still rolls back whatever SQLite
    // has kept open.
    bool Commit() {
        StatementUse use(m_commit);
        if (sqlite3_step(m_commit) != SQLITE_DONE) return false;
        m_open = false;
        return true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
};

// Texts are GBK bytes: bound and read as BLOBs so that NUL bytes and byte sequences that are not UTF-8
// come back unchanged. data() is never null, so an empty text is an empty BLOB, not NULL.
void BindBytes(sqlite3_stmt* statement, int index, const std::string& bytes) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the string need not live
    // until the statement is stepped.
    sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// SQLite gives a null pointer for a BLOB of length zero as well as for NULL, and both become an
// empty string. The bytes are copied because the pointer is good only until the next step, reset
// or conversion of the column.
std::string ColumnBytes(sqlite3_stmt* statement, int column) {
    const void* data = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// The length is asked for after sqlite3_column_text, so it belongs to the text form just returned.
// In this code it reads the password hash, which is bound as TEXT, unlike the BLOB columns.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Binds every stored field of a user except the id and the two versions (indexes 1 to 8).
void BindUserFields(sqlite3_stmt* statement, const UserRecord& user) {
    // The indexes follow the column list of kInsertUser. The caller binds 9 and 10, the two list
    // versions, itself; left out they would be NULL and the NOT NULL columns would refuse the row.
    BindBytes(statement, 1, user.m_account);
    sqlite3_bind_text(statement, 2, user.m_passwordHash.data(), static_cast<int>(user.m_passwordHash.size()),
                      SQLITE_TRANSIENT);
    BindBytes(statement, 3, user.m_nickname);
    sqlite3_bind_int(statement, 4, user.m_faceIndex);
    sqlite3_bind_int(statement, 5, user.m_membership);
    sqlite3_bind_int(statement, 6, user.m_gender);
    sqlite3_bind_int(statement, 7, user.m_figureFlag);
    sqlite3_bind_int(statement, 8, user.m_memberExpiry);
}

// Runs one or more statements separated by semicolons and stops at the first that fails. The
// message is allocated by SQLite and has to go back through sqlite3_free, which accepts null.
bool RunScript(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// The first version of a new database: random, so that a recreated database does not hand out the
// versions that clients may still hold from the old one.
int64_t RandomCounterStart() {
    // sodium_init gives 0 on the first success, 1 when the library was ready already and -1 on
    // failure, hence the test for >= 0. The static runs it once per process.
    static const bool ready = sodium_init() >= 0;
    if (!ready) return 0;
    // randombytes_uniform gives 0 to 2147483646, so the result is 1 to 2147483647. That leaves 0
    // free to mean failure, which CreateSchema refuses.
    return static_cast<int64_t>(randombytes_uniform(static_cast<uint32_t>(kVersionRange))) + 1;
}

// Switches foreign-key checks off for a bulk write whose references were checked already: a check per
// row is a random lookup in users that more than doubles an import's time. Declared before the
// Transaction, so the checks come back after it ends (the pragma is a no-op inside a transaction).
struct ForeignKeysOff {
    sqlite3* m_db;
    explicit ForeignKeysOff(sqlite3* db) : m_db(db) {
        sqlite3_exec(m_db, "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr);
    }
    ~ForeignKeysOff() { sqlite3_exec(m_db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr); }
    ForeignKeysOff(const ForeignKeysOff&) = delete;
    ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;
};

// Used by the check in Initialise, before anything is written, and again by CreateSchema once it
// holds the write lock.
const char* const kNoDatabase =
    "the file exists but holds no ZQ database (empty, or another program's): starting afresh in it would hide "
    "the loss of its accounts (--create-db creates a new database there)";

// Change kinds for ChangeList.
enum Change : int { kAddFriend, kRemoveFriend, kAddEnemy, kRemoveEnemy };

}  // namespace

// Gives null with `error` filled on failure. A file that did not exist may be set up from nothing;
// one that did must already hold the meta table, unless createInExisting allows the tables to be
// made in it.
std::unique_ptr<CSqliteStorage> CSqliteStorage::Open(const std::string& dataDir, std::string& error,
                                                     bool createInExisting) {
    std::error_code ec;
    // The error code is tested rather than the return value, which is false for a directory that
    // is already there.
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        error = "cannot create " + dataDir + ": " + ec.message();
        return nullptr;
    }
    const std::string path = (std::filesystem::path(dataDir) / "zq.db").string();
    // Asked before the open: SQLITE_OPEN_CREATE may make the file, and a new database could then
    // no longer be told from an old file without tables.
    const bool existed = std::filesystem::exists(path, ec);
    sqlite3* db = nullptr;
    // One thread per instance: SQLite's per-connection mutex is not needed.
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open normally still gives a handle, which carries the message and has to be
        // closed. It is null when there was no memory for one; then the text comes from the result
        // code, and closing null does nothing.
        error = path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    // From here the storage owns the connection: when Initialise fails, its destructor finalises
    // what was prepared so far and closes the database.
    std::unique_ptr<CSqliteStorage> storage(new CSqliteStorage(db));
    if (!storage->Initialise(!existed || createInExisting, error)) {
        error = path + ": " + error;
        return nullptr;
    }
    return storage;
}

// Starts with null statements so that the destructor can finalise the whole vector even after
// Initialise stopped half-way; finalising null does nothing.
CSqliteStorage::CSqliteStorage(sqlite3* db) : m_db(db), m_statements(kSqlCount, nullptr) {}

CSqliteStorage::~CSqliteStorage() {
    // Must come before the close: sqlite3_close refuses with SQLITE_BUSY, and leaves the
    // connection open, while prepared statements remain.
    for (sqlite3_stmt* statement : m_statements) sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

// The order counts: the lock timeout first, then the look at an existing file, then WAL mode,
// which writes to the file, then the tables, and last the cached statements, which cannot be
// prepared before their tables exist.
bool CSqliteStorage::Initialise(bool mayCreate, std::string& error) {
    // Other instances may hold the lock for a while (a bulk import); wait rather than fail.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Result codes then name the precise cause. The tests for OK, ROW and DONE here are not
    // affected, but a comparison with a plain error such as SQLITE_BUSY would have to take the low
    // byte first.
    sqlite3_extended_result_codes(m_db, 1);
    // Checked before anything writes to the file: a refused file stays as it was.
    if (!mayCreate) {
        // A statement of its own, since the cached ones are not prepared yet. A file that is no
        // SQLite database already fails in the prepare; an empty file counts as a valid database
        // without tables, so it takes the query to recognise it.
        sqlite3_stmt* s = nullptr;
        bool found = false;
        if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'meta'", -1, &s,
                               nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        found = sqlite3_step(s) == SQLITE_ROW;
        // Finalised on both outcomes. A read still open on this connection would also stand in the
        // way of the switch to WAL below.
        sqlite3_finalize(s);
        if (!found) {
            error = kNoDatabase;
            return false;
        }
    }

    std::string mode;
    if (sqlite3_exec(
            m_db, "PRAGMA journal_mode=WAL",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                // Any other value would make sqlite3_exec stop with SQLITE_ABORT.
                return 0;
            },
            &mode, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(m_db);
        return false;
    }
    if (mode != "wal") {
        error = "the database cannot use write-ahead logging (journal mode " + mode + ")";
        return false;
    }
    // With WAL, synchronous=NORMAL keeps every committed transaction when the process dies (kill -9,
    // crash): the commit is in the WAL file before COMMIT returns. Only a power cut or an OS crash may
    // lose the last commits, never corrupt the file. That is the durability the server needs, without a
    // disk flush per chat line.
    if (!RunScript(m_db, "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", error)) return false;
    if (!CreateSchema(mayCreate, error)) return false;

    // SQLite resolves table and column names while preparing, so a file with a meta table but
    // without one of the others is refused here rather than at the first use.
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statements will be kept for long.
    for (int i = 0; i < kSqlCount; ++i) {
        if (sqlite3_prepare_v3(m_db, kSqlText[i], -1, SQLITE_PREPARE_PERSISTENT, &m_statements[static_cast<size_t>(i)],
                               nullptr) != SQLITE_OK) {
            error = std::string(sqlite3_errmsg(m_db)) + " in: " + kSqlText[i];
            return false;
        }
    }
    return true;
}

// Accepts tables made earlier if their version fits, or makes them and seeds the counter and the
// user id sequence. It all happens in one transaction, so another instance sees either none of it
// or all of it.
bool CSqliteStorage::CreateSchema(bool mayCreate, std::string& error) {
    // Under the write lock, so that two instances opening a new file do not both create the tables.
    if (!RunScript(m_db, "BEGIN IMMEDIATE", error)) return false;
    // Callers pass sqlite3_errmsg, which is copied into a string before the ROLLBACK can replace
    // the connection's message. The autocommit test skips the ROLLBACK when SQLite has already
    // ended the transaction by itself.
    auto fail = [&](const std::string& message) {
        error = message;
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // Runs one statement with up to two integer parameters; the value of its first row, or `none`.
    auto single = [&](const char* sql, std::initializer_list<int64_t> values, int64_t none, int64_t& out) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK) return false;
        int index = 1;
        for (int64_t value : values) sqlite3_bind_int64(s, index++, value);
        const int rc = sqlite3_step(s);
        out = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : none;
        sqlite3_finalize(s);
        // SQLITE_DONE is a success as well: an INSERT or a query without rows gives `none` and
        // true. After a failed step the finalise keeps the error on the connection, so the caller
        // can still read it.
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    };

    int64_t tables = 0;
    if (!single("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'", {}, 0, tables))
        return fail(sqlite3_errmsg(m_db));
    // Looked up again under the lock. When two instances open the same new file, the second waits
    // at BEGIN IMMEDIATE, finds the tables of the first here and goes on to the version check.
    if (tables > 0) {
        int64_t found = 0;
        if (!single("SELECT value FROM meta WHERE key = 'schema_version'", {}, 0, found))
            return fail(sqlite3_errmsg(m_db));
        // A missing schema_version row reads as 0 and is refused like any other foreign version.
        if (found != kSchemaVersion)
            return fail("schema version " + std::to_string(found) + ", this build knows " +
                        std::to_string(kSchemaVersion));
    } else if (!mayCreate) {
        return fail(kNoDatabase);
    } else {
        const int64_t start = RandomCounterStart();
        if (start <= 0) return fail("no random source for the first list version");
        std::string message;
        // Has to run before the two inserts: SQLite makes sqlite_sequence when the first
        // AUTOINCREMENT table is created. With a start of 500 the counter is stored as 499, and
        // the first CreateUser reads 499, adds one and gives its user list version 500.
        if (!RunScript(m_db, kSchema, message)) return fail(message);
        int64_t unused = 0;
        // The counter holds the last version handed out, so the first change takes `start`.
        // AUTOINCREMENT continues after sqlite_sequence's value: the first user gets 10001.
        if (!single("INSERT INTO meta(key, value) VALUES('schema_version', ?1), ('version_counter', ?2)",
                    {kSchemaVersion, start - 1}, 0, unused) ||
            !single("INSERT INTO sqlite_sequence(name, seq) VALUES('users', ?1)", {kFirstUserId - 1}, 0, unused))
            return fail(sqlite3_errmsg(m_db));
    }
    std::string message;
    if (!RunScript(m_db, "COMMIT", message)) return fail(message);
    return true;
}

// Called inside `return Fail(...), value`, so the message is read before the locals are destroyed;
// their reset and ROLLBACK could replace it.
void CSqliteStorage::Fail(const char* what) {
    m_lastError = std::string(what) + ": " + sqlite3_errmsg(m_db);
    std::fprintf(stderr, "zq-server storage: %s\n", m_lastError.c_str());
}

// Inside a write transaction the answer holds until the commit, since no other connection can
// write in between.
bool CSqliteStorage::UserExists(int32_t userId) {
    sqlite3_stmt* s = Statement(kUserExists);
    StatementUse use(s);
    sqlite3_bind_int(s, 1, userId);
    return sqlite3_step(s) == SQLITE_ROW;
}

// The account is bound as a BLOB like the stored one, because SQLite treats a TEXT and a BLOB with
// the same bytes as different. The comparison is byte by byte, so case matters.
bool CSqliteStorage::AccountExists(const std::string& account) {
    sqlite3_stmt* s = Statement(kAccountExists);
    StatementUse use(s);
    BindBytes(s, 1, account);
    return sqlite3_step(s) == SQLITE_ROW;
}

// Callers hold the write transaction that will also call WriteCounter; otherwise two instances
// could read the same value and give it out twice. `counter` is left alone when the result is
// false.
bool CSqliteStorage::ReadCounter(int64_t& counter) {
    sqlite3_stmt* s = Statement(kReadCounter);
    StatementUse use(s);
    if (sqlite3_step(s) != SQLITE_ROW) return false;
    counter = sqlite3_column_int64(s, 0);
    return true;
}

// Stores the raw counter, not the folded version: the lists are sorted by added_seq, which takes
// raw values and has to keep growing past 2147483647.
bool CSqliteStorage::WriteCounter(int64_t counter) {
    sqlite3_stmt* s = Statement(kWriteCounter);
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, counter);
    return sqlite3_step(s) == SQLITE_DONE;
}

// Gives the new id, or 0 when the account is taken or the storage fails; the second case also
// calls Fail. The id in `user` is ignored. Both list versions start at the same new number, so
// with a stored counter of 500 each becomes 501.
int32_t CSqliteStorage::CreateUser(const UserRecord& user) {
    Transaction tx(m_db, Statement(kBegin), Statement(kCommit), Statement(kRollback));
    if (!tx.m_open) return Fail("CreateUser"), 0;
    // Checked first rather than left to the UNIQUE constraint: a refused insert would still use up an id.
    if (AccountExists(user.m_account)) return 0;
    int64_t counter = 0;
    if (!ReadCounter(counter)) return Fail("CreateUser"), 0;
    ++counter;
    sqlite3_stmt* s = Statement(kInsertUser);
    {
        StatementUse use(s);
        BindUserFields(s, user);
        sqlite3_bind_int(s, 9, VersionOf(counter));
        sqlite3_bind_int(s, 10, VersionOf(counter));
        if (sqlite3_step(s) != SQLITE_DONE) return Fail("CreateUser"), 0;
    }
    const auto id = static_cast<int32_t>(sqlite3_last_insert_rowid(m_db));
    // The row and the counter are committed together. If either step fails the new user is rolled
    // back too, so the id read above is not returned.
    if (!WriteCounter(counter) || !tx.Commit()) return Fail("CreateUser"), 0;
    return id;
}

// Steps a statement the caller has bound, and reads its first row by the order of ZQ_USER_COLUMNS.
// The caller's StatementUse must outlive the call, as a reset would invalidate the columns.
std::optional<UserRecord> CSqliteStorage::ReadUser(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
        // SQLITE_DONE means that no user matched, an ordinary answer that is not logged.
        if (rc != SQLITE_DONE) Fail("FindUser");
        return std::nullopt;
    }
    UserRecord user;
    user.m_userId = sqlite3_column_int(s, 0);
    user.m_account = ColumnBytes(s, 1);
    user.m_passwordHash = ColumnText(s, 2);
    user.m_nickname = ColumnBytes(s, 3);
    user.m_faceIndex = sqlite3_column_int(s, 4);
    user.m_membership = sqlite3_column_int(s, 5);
    user.m_gender = sqlite3_column_int(s, 6);
    user.m_figureFlag = sqlite3_column_int(s, 7);
    user.m_memberExpiry = sqlite3_column_int(s, 8);
    user.m_friendListVersion = sqlite3_column_int(s, 9);
    user.m_enemyListVersion = sqlite3_column_int(s, 10);
    return user;
}

std::optional<UserRecord> CSqliteStorage::FindUser(int32_t userId) {
    sqlite3_stmt* s = Statement(kUserById);
    StatementUse use(s);
    sqlite3_bind_int(s, 1, userId);
    return ReadUser(s);
}

std::optional<UserRecord> CSqliteStorage::FindUserByAccount(const std::string& account) {
    sqlite3_stmt* s = Statement(kUserByAccount);
    StatementUse use(s);
    BindBytes(s, 1, account);
    return ReadUser(s);
}

// The one path for the four list changes. True means rows changed and were committed. False covers
// equal ids, an unknown user when adding, a list that already is as asked, and storage errors; of
// these the errors alone call Fail.
bool CSqliteStorage::ChangeList(int change, int32_t owner, int32_t other) {
    const bool adding = change == kAddFriend || change == kAddEnemy;
    // A friendship belongs to both users, so both rows and both versions change. An enemy entry
    // touches its owner's list alone.
    const bool mutual = change == kAddFriend || change == kRemoveFriend;
    const int rowStatement = change == kAddFriend      ? kInsertFriend
                             : change == kRemoveFriend ? kDeleteFriend
                             : change == kAddEnemy     ? kInsertEnemy
                                                       : kDeleteEnemy;
    const int versionStatement = mutual ? kSetFriendVersion : kSetEnemyVersion;
    if (owner == other) return false;

    Transaction tx(m_db, Statement(kBegin), Statement(kCommit), Statement(kRollback));
    if (!tx.m_open) return Fail("list change"), false;
    // Found here, an unknown user is a quiet refusal; left to the foreign keys it would be logged
    // as a storage error. A removal needs no check, since it simply finds no row.
    if (adding && (!UserExists(owner) || !UserExists(other))) return false;
    int64_t counter = 0;
    if (!ReadCounter(counter)) return Fail("list change"), false;
    ++counter;

    // Friendships are stored in both directions, so each user's list is one indexed range.
    const std::pair<int32_t, int32_t> rows[2] = {{owner, other}, {other, owner}};
    // With a counter of 500, befriending 10001 and 10002 writes (10001, 10002, 501) and (10002,
    // 10001, 501). For an enemy the first of the two pairs is used and the second is ignored.
    for (int i = 0; i < (mutual ? 2 : 1); ++i) {
        sqlite3_stmt* s = Statement(rowStatement);
        StatementUse use(s);
        sqlite3_bind_int(s, 1, rows[i].first);
        sqlite3_bind_int(s, 2, rows[i].second);
        // The delete statements have two parameters, so there is no third one to bind.
        if (adding) sqlite3_bind_int64(s, 3, counter);
        if (sqlite3_step(s) != SQLITE_DONE) return Fail("list change"), false;
        // INSERT OR IGNORE reports success for a row that exists, so the change count is what
        // tells. Returning here rolls back and leaves the counter unwritten.
        if (sqlite3_changes(m_db) == 0) return false;  // already listed / not listed: no new version
    }
    // Reached once every row has changed. Both friends take the same version number; after an
    // enemy change it goes to the owner.
    for (int i = 0; i < (mutual ? 2 : 1); ++i) {
        sqlite3_stmt* s = Statement(versionStatement);
        StatementUse use(s);
        sqlite3_bind_int(s, 1, VersionOf(counter));
        sqlite3_bind_int(s, 2, rows[i].first);
        if (sqlite3_step(s) != SQLITE_DONE) return Fail("list change"), false;
    }
    if (!WriteCounter(counter) || !tx.Commit()) return Fail("list change"), false;
    return true;
}

bool CSqliteStorage::AddFriendship(int32_t a, int32_t b) { return ChangeList(kAddFriend, a, b); }

bool CSqliteStorage::RemoveFriendship(int32_t a, int32_t b) { return ChangeList(kRemoveFriend, a, b); }

bool CSqliteStorage::AddEnemy(int32_t owner, int32_t enemy) { return ChangeList(kAddEnemy, owner, enemy); }

bool CSqliteStorage::RemoveEnemy(int32_t owner, int32_t enemy) { return ChangeList(kRemoveEnemy, owner, enemy); }

// Serves friends and enemies alike because both queries select the same five columns in the same
// order. The entries come oldest first, by added_seq.
std::vector<ListedUser> CSqliteStorage::ReadList(sqlite3_stmt* s, int32_t userId) {
    StatementUse use(s);
    sqlite3_bind_int(s, 1, userId);
    std::vector<ListedUser> list;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ListedUser entry;
        entry.m_userId = sqlite3_column_int(s, 0);
        entry.m_account = ColumnBytes(s, 1);
        entry.m_nickname = ColumnBytes(s, 2);
        entry.m_membership = sqlite3_column_int(s, 3);
        entry.m_faceIndex = sqlite3_column_int(s, 4);
        list.push_back(std::move(entry));
    }
    if (rc != SQLITE_DONE) Fail("list read");
    return list;
}

std::vector<ListedUser> CSqliteStorage::Friends(int32_t userId) { return ReadList(Statement(kFriends), userId); }

std::vector<ListedUser> CSqliteStorage::Enemies(int32_t userId) { return ReadList(Statement(kEnemies), userId); }

int32_t CSqliteStorage::FriendCount(int32_t userId) {
    sqlite3_stmt* s = Statement(kFriendCount);
    StatementUse use(s);
    sqlite3_bind_int(s, 1, userId);
    if (sqlite3_step(s) != SQLITE_ROW) return Fail("FriendCount"), 0;
    return sqlite3_column_int(s, 0);
}

// Pass 0 for `b` with a statement that has one parameter; kCountFromStrangers is such a one, as it
// uses ?1 twice. A failure gives -1, so that callers cannot take it for an empty box.
int64_t CSqliteStorage::CountOf(int statement, int32_t a, int32_t b) {
    sqlite3_stmt* s = Statement(statement);
    StatementUse use(s);
    sqlite3_bind_int(s, 1, a);
    if (b != 0) sqlite3_bind_int(s, 2, b);
    if (sqlite3_step(s) != SQLITE_ROW) return Fail("offline line count"), -1;
    return sqlite3_column_int64(s, 0);
}

// Counting and inserting share one write lock, so another instance cannot fill the box in between.
// With limits of 100 in total, 5 per stranger and 20 for all strangers, a stranger's sixth line
// gives kStrangerShareFull while a friend can still store until the box holds 100.
OfflineStore CSqliteStorage::StoreOfflineLine(const StoredLine& line, const OfflineLimits& limits) {
    Transaction tx(m_db, Statement(kBegin), Statement(kCommit), Statement(kRollback));
    if (!tx.m_open) return Fail("StoreOfflineLine"), OfflineStore::kRefused;
    const int64_t total = CountOf(kCountLines, line.m_receiverId, 0);
    if (total < 0) return OfflineStore::kRefused;
    if (total >= limits.m_total) return OfflineStore::kBoxFull;
    // When neither stranger limit is below the total, neither can refuse a line that passed the
    // check above, so reading the friend list is skipped.
    if (limits.m_perStranger < limits.m_total || limits.m_allStrangers < limits.m_total) {
        const std::vector<ListedUser> friends = Friends(line.m_receiverId);
        const bool stranger = std::none_of(friends.begin(), friends.end(),
                                           [&](const ListedUser& f) { return f.m_userId == line.m_senderId; });
        if (stranger) {
            const int64_t fromSender = CountOf(kCountFromSender, line.m_receiverId, line.m_senderId);
            // Strangers are judged by the friend list as it is now: lines from a sender who has
            // since become a friend no longer count towards this share.
            const int64_t fromStrangers = CountOf(kCountFromStrangers, line.m_receiverId, 0);
            if (fromSender < 0 || fromStrangers < 0) return OfflineStore::kRefused;
            if (fromSender >= limits.m_perStranger || fromStrangers >= limits.m_allStrangers)
                return OfflineStore::kStrangerShareFull;
        }
    }
    // An unknown receiver has no stored lines to count and is turned away here, before the foreign
    // key on receiver_id would make the insert fail.
    if (!UserExists(line.m_receiverId)) return OfflineStore::kRefused;
    {
        // The row's id comes from AUTOINCREMENT and line.m_id is not read. Later lines get higher
        // ids, which is why the reading queries can sort by id.
        sqlite3_stmt* s = Statement(kInsertLine);
        StatementUse use(s);
        sqlite3_bind_int(s, 1, line.m_receiverId);
        sqlite3_bind_int(s, 2, line.m_senderId);
        BindBytes(s, 3, line.m_senderNickname);
        BindBytes(s, 4, line.m_text);
        sqlite3_bind_int(s, 5, line.m_red);
        sqlite3_bind_int(s, 6, line.m_green);
        sqlite3_bind_int(s, 7, line.m_blue);
        sqlite3_bind_int(s, 8, line.m_textHeight);
        sqlite3_bind_int(s, 9, line.m_senderFaceIndex);
        sqlite3_bind_int64(s, 10, line.m_storedAt);
        if (sqlite3_step(s) != SQLITE_DONE) return Fail("StoreOfflineLine"), OfflineStore::kRefused;
    }
    if (!tx.Commit()) return Fail("StoreOfflineLine"), OfflineStore::kRefused;
    return OfflineStore::kStored;
}

// `c` is the column that holds sender_id: 0 for kSelectLines and 1 for kPeekLines, which has the
// id in front. The text is thus column 3 or 4. The row must have been stepped to already, and m_id
// is left for the caller to set.
StoredLine CSqliteStorage::ReadLine(sqlite3_stmt* s, int c) {
    StoredLine line;
    line.m_senderId = sqlite3_column_int(s, c);
    line.m_receiverId = sqlite3_column_int(s, c + 1);
    line.m_senderNickname = ColumnBytes(s, c + 2);
    line.m_text = ColumnBytes(s, c + 3);
    line.m_red = sqlite3_column_int(s, c + 4);
    line.m_green = sqlite3_column_int(s, c + 5);
    line.m_blue = sqlite3_column_int(s, c + 6);
    line.m_textHeight = sqlite3_column_int(s, c + 7);
    line.m_senderFaceIndex = sqlite3_column_int(s, c + 8);
    line.m_storedAt = sqlite3_column_int64(s, c + 9);
    return line;
}

// Reads one page, oldest first, and deletes nothing; the last id of a page is the afterId of the
// next. With ids 7, 9 and 12 and a max of 2, afterId 0 gives 7 and 9, and afterId 9 gives 12.
// SQLite takes a negative max as no limit.
std::vector<StoredLine> CSqliteStorage::PeekOfflineLines(int32_t receiverId, int64_t afterId, int max) {
    std::vector<StoredLine> lines;
    sqlite3_stmt* s = Statement(kPeekLines);
    StatementUse use(s);
    sqlite3_bind_int(s, 1, receiverId);
    sqlite3_bind_int64(s, 2, afterId);
    sqlite3_bind_int(s, 3, max);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        lines.push_back(ReadLine(s, 1));
        lines.back().m_id = sqlite3_column_int64(s, 0);
    }
    // A page cut short by an error is dropped whole. The rows stay in the table, so a later call
    // can read them again.
    if (rc != SQLITE_DONE) return Fail("PeekOfflineLines"), std::vector<StoredLine>{};
    return lines;
}

void CSqliteStorage::DeleteOfflineLines(int32_t receiverId, const std::vector<int64_t>& ids) {
    // Returns before the Transaction, so an empty list does not take the write lock.
    if (ids.empty()) return;
    Transaction tx(m_db, Statement(kBegin), Statement(kCommit), Statement(kRollback));
    if (!tx.m_open) return Fail("DeleteOfflineLines");
    // The receiver is part of the condition, so an id from someone else's box deletes nothing, and
    // an id that is already gone is no error. One transaction for the batch means one commit, and
    // either all the deletes or none.
    for (int64_t id : ids) {
        sqlite3_stmt* s = Statement(kDeleteLine);
        StatementUse use(s);
        sqlite3_bind_int(s, 1, receiverId);
        sqlite3_bind_int64(s, 2, id);
        if (sqlite3_step(s) != SQLITE_DONE) return Fail("DeleteOfflineLines");
    }
    // A failed delete only means the lines come once more at the next login.
    if (!tx.Commit()) Fail("DeleteOfflineLines");
}

// Reads and empties the box under one write lock. Without it a line stored between the SELECT and
// the DELETE would be removed unread, because kDeleteLines goes by receiver and not by the ids
// that were read.
std::vector<StoredLine> CSqliteStorage::TakeOfflineLines(int32_t receiverId) {
    Transaction tx(m_db, Statement(kBegin), Statement(kCommit), Statement(kRollback));
    if (!tx.m_open) return Fail("TakeOfflineLines"), std::vector<StoredLine>{};
    std::vector<StoredLine> lines;
    {
        sqlite3_stmt* s = Statement(kSelectLines);
        StatementUse use(s);
        sqlite3_bind_int(s, 1, receiverId);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) lines.push_back(ReadLine(s, 0));
        if (rc != SQLITE_DONE) return Fail("TakeOfflineLines"), std::vector<StoredLine>{};
    }
    // Nothing to delete: the destructor rolls back a transaction that changed nothing.
    if (lines.empty()) return lines;
    {
        sqlite3_stmt* s = Statement(kDeleteLines);
        StatementUse use(s);
        sqlite3_bind_int(s, 1, receiverId);
        // When the delete or the commit fails, the caller gets no lines and the rollback keeps
        // them stored for the next call.
        if (sqlite3_step(s) != SQLITE_DONE) return Fail("TakeOfflineLines"), std::vector<StoredLine>{};
    }
    // Lines are handed out only once the delete is durable, so none is delivered twice.
    if (!tx.Commit()) return Fail("TakeOfflineLines"), std::vector<StoredLine>{};
    return lines;
}

// Adds the ticket, or moves last_used when this user already has it. A user may hold several
// tickets, as the key is the pair. The single statement is its own transaction.
void CSqliteStorage::SaveTicket(const StoredTicket& ticket) {
    sqlite3_stmt* s = Statement(kSaveTicket);
    StatementUse use(s);
    sqlite3_bind_int(s, 1, ticket.m_userId);
    // Widened to 64 bits to keep the number unsigned: 4294967295 bound as a 32-bit int would be
    // stored as -1. DeleteTicket widens in the same way, or its condition would miss such a row.
    sqlite3_bind_int64(s, 2, static_cast<int64_t>(ticket.m_ticket));
    sqlite3_bind_int64(s, 3, ticket.m_lastUsed);
    if (sqlite3_step(s) != SQLITE_DONE) Fail("SaveTicket");
}

void CSqliteStorage::DeleteTicket(int32_t userId, uint32_t ticket) {
    sqlite3_stmt* s = Statement(kDeleteTicket);
    StatementUse use(s);
    sqlite3_bind_int(s, 1, userId);
    sqlite3_bind_int64(s, 2, static_cast<int64_t>(ticket));
    if (sqlite3_step(s) != SQLITE_DONE) Fail("DeleteTicket");
}

// The limit is inclusive: with usedSince 1000 a ticket last used at 1000 is loaded and one from
// 999 is not. Older rows are passed over but stay in the table.
std::vector<StoredTicket> CSqliteStorage::LoadTickets(int64_t usedSince) {
    sqlite3_stmt* s = Statement(kLoadTickets);
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, usedSince);
    std::vector<StoredTicket> tickets;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        StoredTicket ticket;
        ticket.m_userId = sqlite3_column_int(s, 0);
        ticket.m_ticket = static_cast<uint32_t>(sqlite3_column_int64(s, 1));
        ticket.m_lastUsed = sqlite3_column_int64(s, 2);
        tickets.push_back(ticket);
    }
    if (rc != SQLITE_DONE) Fail("LoadTickets");
    return tickets;
}

// The result has one entry per input user, in the same order, with 0 for an account that is taken;
// a storage failure gives an empty vector and rolls back the whole batch.
std::vector<int32_t> CSqliteStorage::CreateUsers(const std::vector<UserRecord>& users) {
    Transaction tx(m_db, Statement(kBegin), Statement(kCommit), Statement(kRollback));
    if (!tx.m_open) return Fail("CreateUsers"), std::vector<int32_t>{};
    int64_t counter = 0;
    if (!ReadCounter(counter)) return Fail("CreateUsers"), std::vector<int32_t>{};
    std::vector<int32_t> ids;
    ids.reserve(users.size());
    sqlite3_stmt* s = Statement(kInsertUser);
    for (const UserRecord& user : users) {
        // Rows inserted earlier in this transaction are visible here, so an account given twice in
        // `users` is created once and its second entry becomes 0.
        if (AccountExists(user.m_account)) {
            ids.push_back(0);
            continue;
        }
        StatementUse use(s);
        BindUserFields(s, user);
        // Counted after the check, so refused entries use up no version. From a counter of 500,
        // three users of whom the second is taken get 501, none and 502.
        ++counter;
        sqlite3_bind_int(s, 9, VersionOf(counter));
        sqlite3_bind_int(s, 10, VersionOf(counter));
        if (sqlite3_step(s) != SQLITE_DONE) return Fail("CreateUsers"), std::vector<int32_t>{};
        ids.push_back(static_cast<int32_t>(sqlite3_last_insert_rowid(m_db)));
    }
    if (!WriteCounter(counter) || !tx.Commit()) return Fail("CreateUsers"), std::vector<int32_t>{};
    return ids;
}

// Adds many friendships in one transaction: it checks and numbers the pairs, sorts their rows,
// inserts them, then raises the versions. Pairs of equal or unknown ids are skipped without
// notice, while a storage error undoes the whole batch.
void CSqliteStorage::AddFriendships(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    ForeignKeysOff unchecked(m_db);  // every user id is looked up below
    Transaction tx(m_db, Statement(kBegin), Statement(kCommit), Statement(kRollback));
    if (!tx.m_open) return Fail("AddFriendships");
    int64_t counter = 0;
    if (!ReadCounter(counter)) return Fail("AddFriendships");

    std::unordered_map<int32_t, bool> known;  // user id -> exists, looked up once per id
    auto exists = [&](int32_t id) {
        // try_emplace finds or makes the entry in one step; `inserted` is true the first time an
        // id is met, and that is when the database is asked.
        auto [it, inserted] = known.try_emplace(id, false);
        if (inserted) it->second = UserExists(id);
        return it->second;
    };
    // Pair i takes sequence number counter+1+i, so lists keep the order of `pairs`. The rows are then
    // written in key order: random-order inserts into a table far larger than the page cache take
    // minutes instead of seconds.
    struct Row {
        int32_t m_user, m_friend;
        int64_t m_seq;
    };
    std::vector<Row> rows;
    rows.reserve(pairs.size() * 2);
    const int64_t base = counter;
    for (const auto& [a, b] : pairs) {
        // Raised before the test, so a skipped pair uses up its number and leaves a gap. Gaps do
        // no harm, as the numbers serve for order and as new versions.
        ++counter;
        if (a == b || !exists(a) || !exists(b)) continue;
        rows.push_back({a, b, counter});
        rows.push_back({b, a, counter});
    }
    // The sequence is the last key, so among equal pairs the earliest comes first and is the one
    // the loop below keeps.
    std::sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) {
        return std::tie(x.m_user, x.m_friend, x.m_seq) < std::tie(y.m_user, y.m_friend, y.m_seq);
    });

    // A pair given twice keeps its first place; one already stored is left alone. Both cases hit both
    // directions alike, so the rows stay mirrored.
    std::unordered_map<int32_t, int64_t> lastChange;  // user -> sequence of the last pair added to their list
    sqlite3_stmt* insert = Statement(kInsertFriend);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // From a counter of 500, the pairs {10001, 10002} and {10002, 10001} give each direction
        // once with 501 and once with 502. The row with 502 is skipped on both sides.
        if (i > 0 && rows[i - 1].m_user == row.m_user && rows[i - 1].m_friend == row.m_friend) continue;
        StatementUse use(insert);
        sqlite3_bind_int(insert, 1, row.m_user);
        sqlite3_bind_int(insert, 2, row.m_friend);
        sqlite3_bind_int64(insert, 3, row.m_seq);
        if (sqlite3_step(insert) != SQLITE_DONE) return Fail("AddFriendships");
        // The friendship was stored before this call; it keeps its old place and does not raise
        // the list's version.
        if (sqlite3_changes(m_db) == 0) continue;
        int64_t& last = lastChange[row.m_user];
        // Rows arrive sorted by friend, not by sequence, so the highest has to be searched for. A
        // new map entry starts at 0, below any sequence number.
        last = std::max(last, row.m_seq);
    }
    // Every list that changed takes one new version; untouched lists keep theirs.
    sqlite3_stmt* version = Statement(kSetFriendVersion);
    // Each user's version comes from the last pair that reached their list. From 500, pairs of
    // 10001 with 10002 and then with 10003 give 10001 version 502, 10002 version 501 and 10003
    // version 502.
    for (const auto& [user, seq] : lastChange) {
        StatementUse use(version);
        sqlite3_bind_int(version, 1, VersionOf(seq));
        sqlite3_bind_int(version, 2, user);
        if (sqlite3_step(version) != SQLITE_DONE) return Fail("AddFriendships");
    }
    // Every pair raises the counter, even a skipped one, so it equals `base` just when `pairs` is
    // empty.
    if (counter != base && !WriteCounter(counter)) return Fail("AddFriendships");
    if (!tx.Commit()) return Fail("AddFriendships");
}

}  // namespace zq::server
