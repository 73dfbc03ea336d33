// [SECTION] SQLite helpers
// [SECTION] Opening and checking an existing file
// [SECTION] Moving a broken file aside, creating a fresh store
// [SECTION] SqlitePrefsBackend
#include "engine/platform/PrefsBackendSqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// [SECTION] SQLite helpers
// ---------------------------------------------------------------------------------------------
namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE prefs ("
    " key TEXT NOT NULL PRIMARY KEY,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " value"  // no declared type: no affinity, so SQLite keeps each value's own storage class
    ") WITHOUT ROWID";

// Another process holding the write lock (a second instance of the app) is waited for this
// long; preferences are small, so a healthy writer finishes far sooner.
constexpr int kBusyTimeoutMs = 1000;

// Checkpoint early (the default waits for 1000 pages): the store is tiny, and a short -wal keeps
// opening and recovery quick.
constexpr const char* kWalAutoCheckpoint = "PRAGMA wal_autocheckpoint = 64";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// What a failed step says about the file: only these mean its contents are not a usable store.
bool MeansUnreadable(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
            return true;
        default:
            return false;
    }
}

enum class Outcome { Ok, Unreadable, Failed };

struct Problem {
    Outcome outcome = Outcome::Ok;
    std::string what;
};

Problem FromCode(sqlite3* db, int code, std::string_view doing) {
    std::string message =
        std::string(doing) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    return {MeansUnreadable(code) ? Outcome::Unreadable : Outcome::Failed, std::move(message)};
}

StatementPtr Prepare(sqlite3* db, const char* sql, int& code) {
    sqlite3_stmt* raw = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    return StatementPtr(raw);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    int bytes = sqlite3_column_bytes(statement, column);
    if (!text || bytes <= 0) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

// Runs a statement that yields one text cell (a pragma); `out` is empty when it yields none.
Problem QueryText(sqlite3* db, const char* sql, std::string& out) {
    out.clear();
    int code = SQLITE_OK;
    StatementPtr statement = Prepare(db, sql, code);
    if (code != SQLITE_OK) return FromCode(db, code, sql);
    code = sqlite3_step(statement.get());
    if (code == SQLITE_ROW) {
        out = ColumnText(statement.get(), 0);
        return {};
    }
    if (code == SQLITE_DONE) return {};
    return FromCode(db, code, sql);
}

Problem Exec(sqlite3* db, const char* sql) {
    int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return FromCode(db, code, sql);
    return {};
}

bool BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
}

// Makes a rename or creation in the folder itself durable, not only the file's bytes.
void SyncFolder(const fs::path& file) {
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += std::string(suffix);
    return result;
}

constexpr std::string_view kSidecars[] = {"-wal", "-journal", "-shm"};

}  // namespace

struct SqlitePrefsBackend::Statements {
    StatementPtr upsert;
    StatementPtr erase;
    StatementPtr clear;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Opening and checking an existing file
// ---------------------------------------------------------------------------------------------
namespace {

struct Opened {
    Problem problem;
    DbPtr db;
    PrefMap values;
    std::unique_ptr<SqlitePrefsBackend::Statements> statements;
};

// The one table shape this store reads: (name, declared type, not null, primary key).
struct ColumnShape {
    std::string_view name;
    std::string_view type;
    int notNull;
    int primaryKey;
};
constexpr ColumnShape kColumns[] = {
    {"key", "TEXT", 1, 1},
    {"type", "TEXT", 1, 0},
    {"value", "", 0, 0},
};

Problem CheckShape(sqlite3* db) {
    int code = SQLITE_OK;
    StatementPtr statement = Prepare(
        db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs') ORDER BY cid",
        code);
    if (code != SQLITE_OK) return FromCode(db, code, "reading the table layout");
    std::size_t count = 0;
    bool same = true;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (count < std::size(kColumns)) {
            const ColumnShape& expected = kColumns[count];
            same = same && ColumnText(statement.get(), 0) == expected.name &&
                   ColumnText(statement.get(), 1) == expected.type &&
                   sqlite3_column_int(statement.get(), 2) == expected.notNull &&
                   sqlite3_column_int(statement.get(), 3) == expected.primaryKey;
        }
        ++count;
    }
    if (code != SQLITE_DONE) return FromCode(db, code, "reading the table layout");
    if (count == 0) return {Outcome::Unreadable, "the database has no preference table"};
    if (!same || count != std::size(kColumns)) {
        return {Outcome::Unreadable, "the preference table has another layout"};
    }
    return {};
}

// Reads a row into a value; false for a row that does not fit its declared type.
bool ReadValue(sqlite3_stmt* statement, PrefValue& value) {
    std::string type = ColumnText(statement, 1);
    int storage = sqlite3_column_type(statement, 2);
    if (type == "int" && storage == SQLITE_INTEGER) {
        sqlite3_int64 number = sqlite3_column_int64(statement, 2);
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
        value = static_cast<std::int32_t>(number);
        return true;
    }
    if (type == "float" && storage == SQLITE_FLOAT) {
        value = static_cast<float>(sqlite3_column_double(statement, 2));
        return true;
    }
    if (type == "float" && storage == SQLITE_NULL) {
        value = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    if (type == "string" && storage == SQLITE_TEXT) {
        value = ColumnText(statement, 2);
        return true;
    }
    return false;
}

Problem LoadValues(sqlite3* db, const fs::path& file, PrefMap& values) {
    int code = SQLITE_OK;
    StatementPtr statement = Prepare(db, "SELECT key, type, value FROM prefs", code);
    if (code != SQLITE_OK) return FromCode(db, code, "reading the values");
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
        std::string key = ColumnText(statement.get(), 0);
        PrefValue value;
        if (!ReadValue(statement.get(), value)) {
            Log::Warning("Prefs: skipping key '" + key + "' in '" + file.string() +
                         "': its value does not fit its type");
            continue;
        }
        values.insert_or_assign(std::move(key), std::move(value));
    }
    if (code != SQLITE_DONE) return FromCode(db, code, "reading the values");
    return {};
}

Opened OpenExisting(const fs::path& file) {
    Opened result;
    sqlite3* raw = nullptr;
    int code = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    result.db.reset(raw);
    if (code != SQLITE_OK) {
        result.problem = FromCode(raw, code, "opening");
        return result;
    }
    sqlite3* db = result.db.get();
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // The first statements are the ones that find out whether this is a database at all.
    std::string text;
    if (result.problem = QueryText(db, "PRAGMA page_count", text);
        result.problem.outcome != Outcome::Ok) {
        return result;
    }
    if (text == "0") {
        // SQLite accepts an empty file as an empty database, but this store never leaves one
        // behind (it creates files complete, then renames them), so it is someone else's.
        result.problem = {Outcome::Unreadable, "the file is empty"};
        return result;
    }
    if (result.problem = QueryText(db, "PRAGMA quick_check", text);
        result.problem.outcome != Outcome::Ok) {
        return result;
    }
    if (text != "ok") {
        // The report lists every bad page; its first lines say enough for a log.
        std::replace(text.begin(), text.end(), '\n', ' ');
        if (text.size() > 160) text = text.substr(0, 160) + "...";
        result.problem = {Outcome::Unreadable, "the database is damaged: " + text};
        return result;
    }
    if (result.problem = CheckShape(db); result.problem.outcome != Outcome::Ok) return result;

    if (result.problem = QueryText(db, "PRAGMA journal_mode = WAL", text);
        result.problem.outcome != Outcome::Ok) {
        return result;
    }
    if (text != "wal") {
        Log::Warning("Prefs: '" + file.string() + "' cannot use a write-ahead log (journal mode " +
                     text + "); saving with the rollback journal instead");
    }
    for (const char* pragma : {"PRAGMA synchronous = FULL", kWalAutoCheckpoint}) {
        if (result.problem = Exec(db, pragma); result.problem.outcome != Outcome::Ok) return result;
    }

    if (result.problem = LoadValues(db, file, result.values);
        result.problem.outcome != Outcome::Ok) {
        return result;
    }

    auto statements = std::make_unique<SqlitePrefsBackend::Statements>();
    const std::pair<StatementPtr*, const char*> sql[] = {
        {&statements->upsert,
         "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"},
        {&statements->erase, "DELETE FROM prefs WHERE key = ?1"},
        {&statements->clear, "DELETE FROM prefs"},
    };
    for (const auto& [target, statementSql] : sql) {
        *target = Prepare(db, statementSql, code);
        if (code != SQLITE_OK) {
            result.problem = FromCode(db, code, "preparing the statements");
            return result;
        }
    }
    result.statements = std::move(statements);
    return result;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Moving a broken file aside, creating a fresh store
// ---------------------------------------------------------------------------------------------

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts);
    return buffer;
}

// Returns the new name of the file, or an empty path (with `error` set) when it stays put.
fs::path MoveAside(const fs::path& file, std::string& error) {
    const std::string base = file.string() + ".broken-" + UtcStamp();
    fs::path aside = base;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) || fs::exists(WithSuffix(aside, "-wal"), ec); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    // Sidecars first: should we stop half-way, the main file is still here and still broken,
    // and the next open moves it again.
    for (std::string_view suffix : kSidecars) {
        fs::path sidecar = WithSuffix(file, suffix);
        if (!fs::exists(sidecar, ec)) continue;
        if (suffix == "-shm") {
            fs::remove(sidecar, ec);  // rebuilt from the -wal by whoever opens it
        } else {
            fs::rename(sidecar, WithSuffix(aside, suffix), ec);
        }
    }
    fs::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    SyncFolder(file);
    return aside;
}

// A lone -wal or -journal without its database cannot be replayed; worse, SQLite would apply a
// stale -wal to a new file of the same name. They are removed before a store is created.
void RemoveOrphanedSidecars(const fs::path& file) {
    std::error_code ec;
    for (std::string_view suffix : kSidecars) {
        fs::path sidecar = WithSuffix(file, suffix);
        if (fs::exists(sidecar, ec)) {
            Log::Warning("Prefs: removing '" + sidecar.string() + "', left without its store");
            fs::remove(sidecar, ec);
        }
    }
}

void RemoveTemporary(const fs::path& temporary) {
    std::error_code ec;
    fs::remove(temporary, ec);
    for (std::string_view suffix : kSidecars) fs::remove(WithSuffix(temporary, suffix), ec);
}

bool CreateFresh(const fs::path& file, std::string& error) {
    const fs::path temporary = WithSuffix(file, ".new");
    RemoveTemporary(temporary);
    RemoveOrphanedSidecars(file);

    sqlite3* raw = nullptr;
    int code = sqlite3_open_v2(temporary.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                               nullptr);
    DbPtr db(raw);
    if (code != SQLITE_OK) {
        error = FromCode(raw, code, "creating").what;
        return false;
    }
    // Rollback journal while building it: the finished file has no sidecar to carry along.
    for (const char* sql : {"PRAGMA synchronous = FULL", kCreateTable}) {
        if (Problem problem = Exec(db.get(), sql); problem.outcome != Outcome::Ok) {
            error = problem.what;
            db.reset();
            RemoveTemporary(temporary);
            return false;
        }
    }
    code = sqlite3_close(db.release());
    std::error_code ec;
    if (code == SQLITE_OK) fs::rename(temporary, file, ec);
    if (code != SQLITE_OK || ec) {
        error = code != SQLITE_OK ? sqlite3_errstr(code) : ec.message();
        RemoveTemporary(temporary);
        return false;
    }
    SyncFolder(file);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] SqlitePrefsBackend
// ---------------------------------------------------------------------------------------------

std::unique_ptr<SqlitePrefsBackend> SqlitePrefsBackend::Open(const fs::path& file) {
    const std::string name = file.string();
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // Left by a creation that was interrupted before its rename; never the live store.
    RemoveTemporary(WithSuffix(file, ".new"));

    if (fs::exists(file, ec)) {
        Opened opened = OpenExisting(file);
        if (opened.problem.outcome == Outcome::Ok) {
            return std::unique_ptr<SqlitePrefsBackend>(new SqlitePrefsBackend(
                file, opened.db.release(), std::move(opened.statements), std::move(opened.values)));
        }
        if (opened.problem.outcome == Outcome::Failed) {
            Log::Error("Prefs: cannot open '" + name + "': " + opened.problem.what);
            return nullptr;
        }
        const std::string reason = std::move(opened.problem.what);
        opened = {};  // closes the connection before the file is renamed
        std::string error;
        fs::path aside = MoveAside(file, error);
        if (aside.empty()) {
            Log::Error("Prefs: '" + name + "' is unreadable (" + reason +
                       ") and cannot be moved aside: " + error);
            return nullptr;
        }
        Log::Warning("Prefs: '" + name + "' is unreadable (" + reason + "); moved aside to '" +
                     aside.string() + "', starting a fresh store");
    }

    std::string error;
    if (!CreateFresh(file, error)) {
        Log::Error("Prefs: cannot create '" + name + "': " + error);
        return nullptr;
    }
    Opened opened = OpenExisting(file);
    if (opened.problem.outcome != Outcome::Ok) {
        Log::Error("Prefs: cannot open the new store '" + name + "': " + opened.problem.what);
        return nullptr;
    }
    return std::unique_ptr<SqlitePrefsBackend>(new SqlitePrefsBackend(
        file, opened.db.release(), std::move(opened.statements), std::move(opened.values)));
}

SqlitePrefsBackend::SqlitePrefsBackend(fs::path file, sqlite3* db,
                                       std::unique_ptr<Statements> statements, PrefMap values)
    : file_(std::move(file)),
      db_(db),
      statements_(std::move(statements)),
      values_(std::move(values)) {}

SqlitePrefsBackend::~SqlitePrefsBackend() {
    statements_.reset();
    sqlite3_close_v2(db_);
}

const PrefValue* SqlitePrefsBackend::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

void SqlitePrefsBackend::Set(std::string_view key, PrefValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    if (!dirty_.contains(key)) dirty_.emplace(key);
}

void SqlitePrefsBackend::Delete(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    if (!dirty_.contains(key)) dirty_.emplace(key);
}

void SqlitePrefsBackend::DeleteAll() {
    values_.clear();
    dirty_.clear();
    cleared_ = true;
}

bool SqlitePrefsBackend::Save() {
    if (!cleared_ && dirty_.empty()) return true;
    if (Problem problem = Exec(db_, "BEGIN IMMEDIATE"); problem.outcome != Outcome::Ok) {
        Log::Error("Prefs: cannot save '" + file_.string() + "': " + problem.what);
        return false;
    }
    bool written = WriteDirty();
    if (written) {
        if (Problem problem = Exec(db_, "COMMIT"); problem.outcome != Outcome::Ok) {
            Log::Error("Prefs: cannot save '" + file_.string() + "': " + problem.what);
            written = false;
        }
    }
    if (!written) {
        // Some failures end the transaction by themselves; only an open one is rolled back.
        if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
        return false;
    }
    dirty_.clear();
    cleared_ = false;
    return true;
}

bool SqlitePrefsBackend::WriteDirty() {
    auto run = [this](sqlite3_stmt* statement, bool bound) {
        int code = bound ? sqlite3_step(statement) : SQLITE_MISUSE;
        std::string error = bound ? sqlite3_errmsg(db_) : "a value could not be bound";
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (code != SQLITE_DONE) {
            Log::Error("Prefs: cannot save '" + file_.string() + "': " + error);
            return false;
        }
        return true;
    };
    if (cleared_ && !run(statements_->clear.get(), true)) return false;
    for (const std::string& key : dirty_) {
        auto it = values_.find(key);
        if (it == values_.end()) {
            sqlite3_stmt* erase = statements_->erase.get();
            if (!run(erase, BindText(erase, 1, key))) return false;
            continue;
        }
        sqlite3_stmt* upsert = statements_->upsert.get();
        bool bound = BindText(upsert, 1, key);
        if (const auto* number = std::get_if<std::int32_t>(&it->second)) {
            bound = bound && BindText(upsert, 2, "int") &&
                    sqlite3_bind_int64(upsert, 3, *number) == SQLITE_OK;
        } else if (const auto* real = std::get_if<float>(&it->second)) {
            bound = bound && BindText(upsert, 2, "float") &&
                    (std::isnan(*real) ? sqlite3_bind_null(upsert, 3)
                                       : sqlite3_bind_double(upsert, 3, *real)) == SQLITE_OK;
        } else {
            bound = bound && BindText(upsert, 2, "string") &&
                    BindText(upsert, 3, std::get<std::string>(it->second));
        }
        if (!run(upsert, bound)) return false;
    }
    return true;
}

}  // namespace engine
