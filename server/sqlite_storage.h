#pragma once
// IStorage on one SQLite file, DIR/zq.db. Several instances (the HTTP thread, the server loop, admin
// commands) may open the same file at once; each is used from one thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zq::server {

class CSqliteStorage : public IStorage {
public:
    // Opens DIR/zq.db, creating the folder, the file and the schema when missing. Null with `error` set
    // when the file cannot be opened or holds a schema this build does not know, and when it exists without
    // the schema (an emptied or foreign file: starting afresh there would hide the loss) unless
    // `createInExisting` says to create the schema in it.
    static std::unique_ptr<CSqliteStorage> Open(const std::string& dataDir, std::string& error,
                                                bool createInExisting = false);

    ~CSqliteStorage() override;
    CSqliteStorage(const CSqliteStorage&) = delete;
    CSqliteStorage& operator=(const CSqliteStorage&) = delete;

    int32_t CreateUser(const UserRecord& user) override;
    std::optional<UserRecord> FindUser(int32_t userId) override;
    std::optional<UserRecord> FindUserByAccount(const std::string& account) override;

    bool AddFriendship(int32_t a, int32_t b) override;
    bool RemoveFriendship(int32_t a, int32_t b) override;
    std::vector<ListedUser> Friends(int32_t userId) override;
    int32_t FriendCount(int32_t userId) override;

    bool AddEnemy(int32_t owner, int32_t enemy) override;
    bool RemoveEnemy(int32_t owner, int32_t enemy) override;
    std::vector<ListedUser> Enemies(int32_t userId) override;

    using IStorage::StoreOfflineLine;
    OfflineStore StoreOfflineLine(const StoredLine& line, const OfflineLimits& limits) override;
    std::vector<StoredLine> PeekOfflineLines(int32_t receiverId, int64_t afterId, int max) override;
    void DeleteOfflineLines(int32_t receiverId, const std::vector<int64_t>& ids) override;
    std::vector<StoredLine> TakeOfflineLines(int32_t receiverId) override;

    void SaveTicket(const StoredTicket& ticket) override;
    void DeleteTicket(int32_t userId, uint32_t ticket) override;
    std::vector<StoredTicket> LoadTickets(int64_t usedSince) override;

    // Duplicate accounts get id 0 in their place; an empty result means the whole batch failed.
    std::vector<int32_t> CreateUsers(const std::vector<UserRecord>& users) override;
    void AddFriendships(const std::vector<std::pair<int32_t, int32_t>>& pairs) override;

    // The last SQLite failure (disk full, lock held past the busy timeout, ...), for logs. The interface's
    // answers cannot carry it: a failed call answers like one that changed nothing.
    const std::string& LastError() const { return m_lastError; }

private:
    explicit CSqliteStorage(sqlite3* db);
    bool Initialise(bool mayCreate, std::string& error);
    bool CreateSchema(bool mayCreate, std::string& error);
    sqlite3_stmt* Statement(int index) const { return m_statements[static_cast<size_t>(index)]; }
    void Fail(const char* what);

    bool UserExists(int32_t userId);
    bool AccountExists(const std::string& account);
    bool ReadCounter(int64_t& counter);
    bool WriteCounter(int64_t counter);
    std::optional<UserRecord> ReadUser(sqlite3_stmt* statement);
    std::vector<ListedUser> ReadList(sqlite3_stmt* statement, int32_t userId);
    bool ChangeList(int change, int32_t owner, int32_t other);
    int64_t CountOf(int statement, int32_t a, int32_t b);
    static StoredLine ReadLine(sqlite3_stmt* statement, int firstColumn);

    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements{};
    std::string m_lastError{};
};

}  // namespace zq::server
