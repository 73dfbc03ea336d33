// SqlitePrefsBackend: the preference store kept in one SQLite file.
//
// Layout: one table, prefs(key TEXT PRIMARY KEY, type TEXT, value), type being "int", "float"
// or "string"; a float NaN is stored as NULL because SQLite turns a bound NaN into NULL anyway.
// Every value is read into memory when the store opens; reads never touch the file. Keys and
// values reach SQL only as bound parameters.
//
// Durability. Set/Delete/DeleteAll change the in-memory values and remember which keys are
// dirty. Save() writes the dirty keys in one transaction (BEGIN IMMEDIATE ... COMMIT) and
// returns only after the commit, so a crash leaves either everything or nothing of that Save.
// The file runs in WAL mode with synchronous=FULL:
//   - a commit appends the transaction's pages to the -wal file and fsyncs it before COMMIT
//     returns. A SIGKILL right after Save() returns cannot lose the value: the bytes were
//     handed to the kernel by write() before the commit returned (that alone would survive a
//     killed process even under synchronous=NORMAL), and the fsync of FULL also carries it
//     through a power cut or kernel crash, which NORMAL in WAL mode would not: there, the last
//     commits may roll back after power loss. One fsync per Save is cheap at the rate
//     preferences are written (a few per user action).
//   - a process killed half-way through a commit leaves a torn tail of frames in the -wal;
//     their checksums do not match, so the next open ignores them and sees the previous
//     commit. Checkpoints copy pages into the main file while the -wal stays authoritative,
//     so they are crash-safe too.
// Where WAL cannot be used (e.g. a file system without shared memory), the store falls back to
// SQLite's rollback journal, still with synchronous=FULL and still atomic; a warning says so.
//
// Opening. A store file that exists but is not a readable store (not a database, an empty
// file, a malformed database, a database without the table above or with a table of another
// shape) is renamed to "<file>.broken-<UTC yyyymmdd-hhmmss>" (with any -wal or -journal that
// SQLite left beside it after the check), a warning naming both files is logged, and a fresh
// store is started: the user loses their preferences but the app runs and the old bytes are
// kept for inspection. The checks run at open because SQLite reports a foreign file only at its
// first statement. Errors that say nothing about the file's contents (locked by another process,
// permissions, I/O) do not move it aside; Open() logs an error and returns null instead. A
// fresh store is built beside the target as "<file>.new" and renamed into place, so the target
// path never holds a half-created (e.g. empty) file that a later open would have to guess about.
//
// A row that does not fit its type (edited by hand) is skipped with a warning.
//
// Threading: one thread at a time (the main thread, through Prefs). Two processes may open the
// same file; SQLite's locking keeps each Save atomic, but each process only sees the other's
// values after reopening.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "engine/platform/PrefsBackend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePrefsBackend final : public PrefsBackend {
  public:
    // Opens the store in `file`, creating it (and its folder) when missing. Null only when no
    // store can be used at that place; the reason is logged as an error.
    static std::unique_ptr<SqlitePrefsBackend> Open(const std::filesystem::path& file);

    ~SqlitePrefsBackend() override;
    SqlitePrefsBackend(const SqlitePrefsBackend&) = delete;
    SqlitePrefsBackend& operator=(const SqlitePrefsBackend&) = delete;

    const PrefValue* Find(std::string_view key) const override;
    void Set(std::string_view key, PrefValue value) override;
    void Delete(std::string_view key) override;
    void DeleteAll() override;
    // False when the commit failed (logged as an error); the changes stay pending, so the next
    // Save tries them again.
    bool Save() override;

    const std::filesystem::path& file() const { return file_; }

    struct Statements;  // the prepared statements; opaque outside the source

  private:
    SqlitePrefsBackend(std::filesystem::path file, sqlite3* db,
                       std::unique_ptr<Statements> statements, PrefMap values);
    bool WriteDirty();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
    PrefMap values_;
    std::set<std::string, std::less<>> dirty_;  // keys set or deleted since the last Save
    bool cleared_ = false;                      // DeleteAll since the last Save
};

}  // namespace engine
