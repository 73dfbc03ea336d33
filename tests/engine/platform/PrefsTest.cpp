// [SECTION] Fixtures
// [SECTION] Behaviour, the same table for every backend
// [SECTION] Facade: observer, threading, default store, fallback
// [SECTION] SQLite store: files it cannot read
#include "engine/platform/Prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>

#include "TempFolder.h"
#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PrefsBackendSqlite.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// [SECTION] Fixtures
// ---------------------------------------------------------------------------------------------

// A scratch folder (TempFolder.h) under the name these tests use.
struct TempDir {
    // Must stay declared before path, which is initialised from it.
    testing_support::TempFolder folder{"prefs-test"};
    const fs::path& path = folder.path();
};

// Switches the log on into a capture sink for the fixture's lifetime.
struct LogCapture {
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
    // Initialised before the constructor body switches the log on, so it holds the state the
    // destructor has to restore.
    bool wasEnabled = Log::enabled();
    LogCapture() {
        Log::SetEnabled(true);
        Log::AddSink(sink);
    }
    ~LogCapture() {
        Log::RemoveSink(sink);
        Log::SetEnabled(wasEnabled);
    }
    // A copy would remove the sink and restore the log state a second time, while the first
    // capture is still in use.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};

// Picks the typed setter from the type the variant holds, so one table can mix all three. The last
// branch takes whatever is left to be a string; a fourth type in PrefValue would throw there.
void Set(std::string_view key, const PrefValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        Prefs::SetInt(key, *number);
    } else if (const auto* real = std::get_if<float>(&value)) {
        Prefs::SetFloat(key, *real);
    } else {
        Prefs::SetString(key, std::get<std::string>(value));
    }
}

// Equality that suits a round trip: NaN matches NaN, though == says otherwise, and 0.0f does not
// match -0.0f, though == says they are equal.
bool SameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// The key holds exactly this value: its own getter returns it, the other two their defaults.
void ExpectHolds(std::string_view key, const PrefValue& expected) {
    SCOPED_TRACE("key '" + std::string(key) + "'");
    // These defaults must differ from every value the tests store; otherwise a getter that wrongly
    // fell back to its default would go unnoticed.
    constexpr std::int32_t kIntDefault = -7777;
    constexpr float kFloatDefault = -77.5f;
    const std::string kStringDefault = "(default)";
    EXPECT_TRUE(Prefs::HasKey(key));
    if (const auto* number = std::get_if<std::int32_t>(&expected)) {
        EXPECT_EQ(Prefs::GetInt(key, kIntDefault), *number);
    } else {
        EXPECT_EQ(Prefs::GetInt(key, kIntDefault), kIntDefault);
    }
    if (const auto* real = std::get_if<float>(&expected)) {
        // EXPECT_EQ would fail on a NaN that was kept correctly and accept a negative zero that
        // lost its sign.
        EXPECT_PRED2(SameFloat, Prefs::GetFloat(key, kFloatDefault), *real);
    } else {
        EXPECT_EQ(Prefs::GetFloat(key, kFloatDefault), kFloatDefault);
    }
    if (const auto* text = std::get_if<std::string>(&expected)) {
        EXPECT_EQ(Prefs::GetString(key, kStringDefault), *text);
    } else {
        EXPECT_EQ(Prefs::GetString(key, kStringDefault), kStringDefault);
    }
}

// The defaults passed are neither zero nor empty, so a getter that ignored its argument and
// returned 0 or "" would fail here.
void ExpectAbsent(std::string_view key) {
    SCOPED_TRACE("key '" + std::string(key) + "'");
    EXPECT_FALSE(Prefs::HasKey(key));
    EXPECT_EQ(Prefs::GetInt(key, 41), 41);
    EXPECT_EQ(Prefs::GetFloat(key, 4.5f), 4.5f);
    EXPECT_EQ(Prefs::GetString(key, "none"), "none");
}

// A store that can be closed and opened again: the memory one keeps its saved state in a shared
// map, the SQLite one in a file.
struct MemoryStore {
    // Each Open makes a new backend on this same map, so what was saved outlives the backend that
    // saved it.
    std::shared_ptr<PrefMap> saved = std::make_shared<PrefMap>();
    std::unique_ptr<PrefsBackend> Open() { return std::make_unique<MemoryPrefsBackend>(saved); }
};

// Opens the same path each time, so a second Open reads what the first one left in the file.
struct SqliteStore {
    TempDir dir;
    std::unique_ptr<PrefsBackend> Open() {
        return SqlitePrefsBackend::Open(dir.path / "prefs.sqlite");
    }
};

// Each TYPED_TEST below runs once per store type, with a new store_ each time. Members are reached
// through this-> because the base class depends on the type parameter.
template <class Store>
class PrefsBehaviour : public ::testing::Test {
  protected:
    void SetUp() override { Reopen(); }
    // Runs before the members are destroyed, so the backend is gone before store_ and its folder.
    void TearDown() override { Prefs::Close(); }

    // What a restart does: the running backend goes, with whatever it did not save.
    void Reopen() {
        // The old backend has to go first; otherwise two would be open on the same file at once.
        Prefs::Close();
        std::unique_ptr<PrefsBackend> backend = store_.Open();
        ASSERT_NE(backend, nullptr);
        Prefs::UseBackend(std::move(backend));
    }

    // Declared before store_ and so in place before the first Open, whose messages it captures
    // too.
    LogCapture log_;
    Store store_;
};

using Stores = ::testing::Types<MemoryStore, SqliteStore>;
TYPED_TEST_SUITE(PrefsBehaviour, Stores);

// ---------------------------------------------------------------------------------------------
// [SECTION] Behaviour, the same table for every backend
// ---------------------------------------------------------------------------------------------

TYPED_TEST(PrefsBehaviour, MissingKeysGiveTheDefaults) {
    // Without a second argument the getters fall back to 0, 0.0f and the empty string.
    EXPECT_EQ(Prefs::GetInt("prefKeyMusicOn"), 0);
    EXPECT_EQ(Prefs::GetFloat("prefKeyMusicOn"), 0.0f);
    EXPECT_EQ(Prefs::GetString("prefKeyMusicOn"), "");
    ExpectAbsent("prefKeyMusicOn");
    // Reading does not create the key.
    EXPECT_TRUE(Prefs::Save());
    this->Reopen();
    ExpectAbsent("prefKeyMusicOn");
}

TYPED_TEST(PrefsBehaviour, ValuesSurviveSaveAndReopen) {
    // Limits, special floats and odd text, as keys and as values. The s suffix keeps the bytes
    // after an embedded nul: "before\0after"s has 12 characters, while a plain literal would be
    // cut to 6.
    const std::pair<std::string, PrefValue> cases[] = {
        {"HOWMANYGAMES", std::int32_t{3}},
        {"int min", std::numeric_limits<std::int32_t>::min()},
        {"int max", std::numeric_limits<std::int32_t>::max()},
        {"float", 0.4615385f},
        {"negative zero", -0.0f},
        {"float max", std::numeric_limits<float>::max()},
        {"denormal", std::numeric_limits<float>::denorm_min()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"minus infinity", -std::numeric_limits<float>::infinity()},
        {"not a number", std::numeric_limits<float>::quiet_NaN()},
        {"LASTCALLREVIEWDATE", "20240131235959"s},
        {"empty text", ""s},
        {"japanese", "日本語のテキスト"s},
        {"text with nul", "before\0after"s},
        {"long text", std::string(100000, 'x')},
        {"numeric-looking text", "12345"s},
        // Keys come from outside; none of these may change the SQL they are used in.
        {"", std::int32_t{1}},
        {"'; DROP TABLE prefs; --", "still here"s},
        {"?1", std::int32_t{2}},
        {"key\0with nul"s, std::int32_t{4}},
        {"キー", 1.25f},
        {std::string(5000, 'k'), std::int32_t{5}},
    };
    for (const auto& [key, value] : cases) Set(key, value);
    // Checked once before the save and again after the reopen, which tells a value lost in memory
    // from one lost in storage.
    for (const auto& [key, value] : cases) ExpectHolds(key, value);
    ASSERT_TRUE(Prefs::Save());
    this->Reopen();
    for (const auto& [key, value] : cases) ExpectHolds(key, value);
    // Keys that differ only after a nul byte are distinct.
    ExpectAbsent("key");
    ExpectAbsent("before");
}

TYPED_TEST(PrefsBehaviour, SettingAnotherTypeReplacesTheValue) {
    // Every ordered pair, the same type twice included: 3 x 3 = 9 keys, key0 to key8. For example,
    // key1 goes from the int 1 to the float 2.5.
    const PrefValue values[] = {std::int32_t{1}, 2.5f, "three"s};
    int n = 0;
    for (const PrefValue& first : values) {
        for (const PrefValue& second : values) {
            const std::string key = "key" + std::to_string(n++);
            Set(key, first);
            // Saving in between makes the second Set replace a stored value, not just a pending
            // one.
            ASSERT_TRUE(Prefs::Save());
            Set(key, second);
            ExpectHolds(key, second);
        }
    }
    ASSERT_TRUE(Prefs::Save());
    this->Reopen();
    // The loops repeat the nesting from above, so the same number leads to the same pair.
    n = 0;
    for (const PrefValue& first : values) {
        (void)first;
        for (const PrefValue& second : values) ExpectHolds("key" + std::to_string(n++), second);
    }
}

TYPED_TEST(PrefsBehaviour, DeleteKeyRemovesOnlyThatKey) {
    Prefs::SetInt("a", 1);
    Prefs::SetString("b", "two");
    Prefs::SetFloat("c", 3.0f);
    ASSERT_TRUE(Prefs::Save());

    // Three cases in one save: a stored key goes, an unknown key is no error, and a key deleted
    // and then set again ends up with its new value and type.
    Prefs::DeleteKey("a");
    Prefs::DeleteKey("never set");
    Prefs::DeleteKey("c");
    Prefs::SetString("c", "back as text");
    ExpectAbsent("a");
    ExpectHolds("b", "two"s);
    ExpectHolds("c", "back as text"s);
    ASSERT_TRUE(Prefs::Save());
    this->Reopen();
    ExpectAbsent("a");
    ExpectAbsent("never set");
    ExpectHolds("b", "two"s);
    ExpectHolds("c", "back as text"s);
}

TYPED_TEST(PrefsBehaviour, DeleteAllThenSetKeepsOnlyTheNewKeys) {
    Prefs::SetInt("a", 1);
    Prefs::SetInt("b", 2);
    ASSERT_TRUE(Prefs::Save());
    // The deletion and the new values go into the same Save, so their order has to be kept: a
    // deletion applied last would take b and c with it.
    Prefs::DeleteAll();
    ExpectAbsent("a");
    Prefs::SetInt("b", 20);
    Prefs::SetInt("c", 30);
    ASSERT_TRUE(Prefs::Save());
    this->Reopen();
    ExpectAbsent("a");
    ExpectHolds("b", std::int32_t{20});
    ExpectHolds("c", std::int32_t{30});
}

TYPED_TEST(PrefsBehaviour, UnsavedChangesAreDroppedOnReopen) {
    Prefs::SetInt("kept", 1);
    Prefs::SetString("deleted later", "x");
    ASSERT_TRUE(Prefs::Save());

    // One change of each kind, replace, add and delete, and none of them may reach the store
    // without a Save.
    Prefs::SetInt("kept", 2);
    Prefs::SetInt("new", 3);
    Prefs::DeleteKey("deleted later");
    this->Reopen();
    ExpectHolds("kept", std::int32_t{1});
    ExpectAbsent("new");
    ExpectHolds("deleted later", "x"s);

    // The same for the deletion of everything: after the reopen both saved keys are back.
    Prefs::DeleteAll();
    this->Reopen();
    ExpectHolds("kept", std::int32_t{1});
    ExpectHolds("deleted later", "x"s);
}

TYPED_TEST(PrefsBehaviour, EachSaveAddsToWhatEarlierSavesKept) {
    for (std::int32_t i = 0; i < 20; ++i) {
        Prefs::SetInt("k" + std::to_string(i), i);
        // For i = 0, 3, ... 18 this saves the new key, and the Save below then has nothing to
        // write; for the others the Save below does the work.
        if (i % 3 == 0) {
            ASSERT_TRUE(Prefs::Save());
        }
        EXPECT_TRUE(Prefs::Save());  // a Save with nothing new is fine
    }
    // Expected to be lost: k19 is still 19 after both reopens, the second of which follows a Save
    // of its own.
    Prefs::SetInt("k19", 1900);  // after the last Save
    this->Reopen();
    for (std::int32_t i = 0; i < 20; ++i) ExpectHolds("k" + std::to_string(i), i);
    // Values saved by an earlier run are the base of the next one.
    Prefs::SetInt("k0", 100);
    ASSERT_TRUE(Prefs::Save());
    this->Reopen();
    ExpectHolds("k0", std::int32_t{100});
    ExpectHolds("k19", std::int32_t{19});
}

TYPED_TEST(PrefsBehaviour, HealthyStoreOpensQuietly) {
    Prefs::SetInt("a", 1);
    ASSERT_TRUE(Prefs::Save());
    this->Reopen();
    // Covers creating the store in SetUp as well as saving and opening it again, since nothing
    // clears the sink in between.
    EXPECT_TRUE(this->log_.sink->entries().empty());
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Facade: observer, threading, default store, fallback
// ---------------------------------------------------------------------------------------------

class PrefsFacade : public ::testing::Test {
  protected:
    void SetUp() override { Prefs::UseMemory(); }
    void TearDown() override {
        // The observer can hold references to locals of the test body, which are gone by now, so
        // it is removed before anything else is called.
        Prefs::SetWriteObserver(nullptr);
        Prefs::Close();
        // Undoes the folder a test may have set; its TempDir has already been destroyed.
        DataFolder::Reset();
    }
    LogCapture log_;
};

std::string Describe(const PrefWrite& write) {
    // Indexed by the number of the PrefChange, so the order here must follow that enum.
    static constexpr const char* kNames[] = {"set", "delete", "delete all", "save"};
    std::string text = kNames[static_cast<int>(write.change)];
    // Deleting everything and saving carry no key, so their text is the bare name.
    if (!write.key.empty()) text += " " + std::string(write.key);
    if (write.value) {
        text += std::visit(
            [](const auto& v) {
                // Has to be if constexpr: std::to_string takes no string, so that branch must not
                // be compiled for one. Floats come out with six decimals, 0.5f as "0.500000".
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
                    return " '" + v + "'";
                } else {
                    return " " + std::to_string(v);
                }
            },
            *write.value);
    }
    if (write.change == PrefChange::Save) text += write.saved ? " ok" : " failed";
    return text;
}

TEST_F(PrefsFacade, ObserverSeesEveryWriteInOrder) {
    std::vector<std::string> seen;
    Prefs::SetWriteObserver([&](const PrefWrite& write) {
        seen.push_back(Describe(write));
        // The change has been applied when the observer hears of it.
        if (write.change == PrefChange::Set) {
            // Also shows that an observer may read preferences; only writing from inside it
            // asserts.
            EXPECT_TRUE(Prefs::HasKey(write.key));
        }
    });
    Prefs::SetInt("prefKeySEOn", 0);
    Prefs::SetFloat("volume", 0.5f);
    Prefs::SetString("prefKeySendLogInterval", "20240101120000123");
    Prefs::SetInt("prefKeySEOn", 0);  // a repeated value is still a write
    Prefs::DeleteKey("volume");
    Prefs::DeleteAll();
    EXPECT_EQ(Prefs::GetInt("prefKeySEOn", 1), 1);  // reads are not reported
    // The result is not tested here because the observer reports it, as "save ok" in the list
    // below.
    Prefs::Save();

    const std::vector<std::string> expected = {
        "set prefKeySEOn 0",
        "set volume 0.500000",
        "set prefKeySendLogInterval '20240101120000123'",
        "set prefKeySEOn 0",
        "delete volume",
        "delete all",
        "save ok",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(PrefsFacade, ObserverThatWritesAsserts) {
    // While this lives, a failed assertion arrives as an AssertionError that the test can catch.
    ThrowOnAssert throwing;
    Prefs::SetWriteObserver([](const PrefWrite& write) {
        // The condition ends the nesting at one level: without a guard in Prefs, the write to "b"
        // would simply succeed and the test would fail, not recurse.
        if (write.key == "a") Prefs::SetInt("b", 1);
    });
    EXPECT_THROW(Prefs::SetInt("a", 1), AssertionError);
    // The guard is released after the failed call.
    Prefs::SetWriteObserver(nullptr);
    Prefs::SetInt("b", 2);
    EXPECT_EQ(Prefs::GetInt("b"), 2);
}

TEST_F(PrefsFacade, CallFromAnotherThreadAsserts) {
    ThrowOnAssert throwing;
    bool asserted = false;
    std::thread other([&] {
        // Caught inside the thread, because an exception that leaves a thread's function ends the
        // process. The join makes the plain bool readable afterwards.
        try {
            Prefs::GetInt("a");
        } catch (const AssertionError&) {
            asserted = true;
        }
    });
    other.join();
    EXPECT_TRUE(asserted);
}

TEST_F(PrefsFacade, NullBackendAsserts) {
    ThrowOnAssert throwing;
    EXPECT_THROW(Prefs::UseBackend(nullptr), AssertionError);
}

TEST_F(PrefsFacade, FirstUseOpensTheStoreInTheDataFolder) {
    TempDir dir;
    DataFolder::Set(dir.path);
    // Drops the memory backend from SetUp. With nothing open, the next call has to open the
    // default store, in the folder set just above.
    Prefs::Close();
    Prefs::SetInt("HOWMANYGAMES", 4);  // opens the default store on the way
    ASSERT_TRUE(Prefs::Save());
    EXPECT_TRUE(fs::exists(dir.path / Prefs::kDefaultFileName));

    // The second opening is set off by a read, where the first was set off by a write.
    Prefs::Close();
    EXPECT_EQ(Prefs::GetInt("HOWMANYGAMES"), 4);
}

TEST_F(PrefsFacade, UnusableFileFallsBackToMemoryForTheRun) {
    TempDir dir;
    // A folder where the file should be: nothing about it says the user's data is broken, so it
    // is left alone.
    const fs::path file = dir.path / "prefs.sqlite";
    // The inner folder shows whether the path was touched: it would be gone or elsewhere if the
    // store had been deleted or moved aside.
    fs::create_directories(file / "inside");
    // False means the file is not in use, yet a backend is in place and the calls below work.
    EXPECT_FALSE(Prefs::OpenFile(file));
    EXPECT_TRUE(log_.sink->Contains(LogLevel::Error, file.string()));
    EXPECT_TRUE(fs::is_directory(file / "inside"));

    // The values last for the run, and a save says that they are not kept: once in the log.
    Prefs::SetInt("prefKeyMusicOn", 0);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(Prefs::GetInt("prefKeyMusicOn", 1), 0);
    Prefs::SetInt("prefKeySEOn", 0);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(Prefs::GetInt("prefKeySEOn", 1), 0);
    // Both saves above failed, but the message must appear once.
    std::size_t told = 0;
    for (const auto& entry : log_.sink->entries())
        told += entry.message.find("will not be kept") != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1u);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] SQLite store: files it cannot read
// ---------------------------------------------------------------------------------------------

std::string ReadBytes(const fs::path& file) {
    // Copies bytes as they are, whitespace included. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Builds a database with plain SQLite, as some other program would.
void MakeDatabase(const fs::path& file, const char* sql) {
    // Opens the file if it exists and creates it otherwise, so this can also add rows to a store
    // made earlier.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // EXPECT, not ASSERT, which would return from here and leave the connection open.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A store of ours whose table pages were overwritten after the first one.
void MakeDamagedStore(const fs::path& file) {
    {
        auto store = SqlitePrefsBackend::Open(file);
        ASSERT_NE(store, nullptr);
        // 200 values of 100 characters come to 20,000 bytes, more than the 4 x 4096 = 16,384
        // required below.
        for (int i = 0; i < 200; ++i) store->Set("key" + std::to_string(i), std::string(100, 'v'));
        ASSERT_TRUE(store->Save());
    }  // closing checkpoints the log into the file
    std::string bytes = ReadBytes(file);
    ASSERT_GT(bytes.size(), 4 * 4096u);
    // Overwrites bytes 4096 to 12287. The first 4096 stay, and with them the SQLite header, so the
    // file still passes for a database until its contents are read.
    std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\xA5');
    WriteBytes(file, bytes);
}

// Looks in this one folder, not below it. The order of a directory listing is unspecified, so
// callers can rely on the count but not on which file comes first.
std::vector<fs::path> FilesStartingWith(const fs::path& folder, std::string_view prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    return found;
}

// The name becomes part of the test's name and may hold only letters, digits and underscores; make
// has to leave its file at the path it is given.
struct UnreadableCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// GoogleTest finds this through the argument's namespace and shows the name; without it, a failure
// would print the raw bytes of the struct.
void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.name;
}

class PrefsUnreadableStore : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(PrefsUnreadableStore, IsMovedAsideAndAFreshStoreStarts) {
    TempDir dir;
    LogCapture log;
    const fs::path file = dir.path / "prefs.sqlite";
    GetParam().make(file);
    // Read before the store opens the file, to compare with what is moved aside.
    const std::string original = ReadBytes(file);
    // Making the file can itself open a store, as DamagedPages does; only the messages of the Open
    // below count.
    log.sink->Clear();

    auto store = SqlitePrefsBackend::Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(log.sink->Contains(LogLevel::Warning, "'" + file.string() + "'"));
    EXPECT_TRUE(log.sink->Contains(LogLevel::Warning, "moved aside"));
    // Two of the cases do contain a key0, so finding it would mean that old content had reached
    // the new store.
    EXPECT_EQ(store->Find("key0"), nullptr);

    const auto aside = FilesStartingWith(dir.path, "prefs.sqlite.broken-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(log.sink->Contains(LogLevel::Warning, aside[0].string()));
    // The user's data must be kept byte for byte: moved, neither repaired nor cut.
    EXPECT_EQ(ReadBytes(aside[0]), original);

    store->Set("prefKeyMusicOn", std::int32_t{0});
    ASSERT_TRUE(store->Save());
    // Closed before the same file is opened again. The second Open must be silent, which shows
    // that the replacement is a sound store and is not moved aside in turn.
    store.reset();
    log.sink->Clear();
    store = SqlitePrefsBackend::Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(log.sink->entries().empty());
    ASSERT_NE(store->Find("prefKeyMusicOn"), nullptr);
    EXPECT_EQ(*store->Find("prefKeyMusicOn"), PrefValue(std::int32_t{0}));
}

// From plainly not a database to nearly right. SQLite itself takes an empty file for a new, empty
// database, but the store is expected to treat one as broken.
INSTANTIATE_TEST_SUITE_P(
    Files, PrefsUnreadableStore,
    ::testing::Values(
        UnreadableCase{"Garbage",
                       [](const fs::path& file) {
                           std::string bytes;
                           for (int i = 0; i < 300; ++i) bytes += "this is not a database\n";
                           WriteBytes(file, bytes);
                       }},
        UnreadableCase{"EmptyFile", [](const fs::path& file) { WriteBytes(file, ""); }},
        UnreadableCase{"TableOfOtherColumns",
                       [](const fs::path& file) {
                           // A valid database whose table has the right name but other columns, so
                           // the name alone must not be enough.
                           MakeDatabase(file,
                                        "CREATE TABLE prefs (name TEXT PRIMARY KEY, n INTEGER);"
                                        "INSERT INTO prefs VALUES ('key0', 1);");
                       }},
        UnreadableCase{"NoPreferenceTable",
                       [](const fs::path& file) {
                           // A valid database that belongs to something else: it too is moved
                           // aside whole, and no table is added to it.
                           MakeDatabase(file, "CREATE TABLE scores (player TEXT, points INTEGER);");
                       }},
        UnreadableCase{"DamagedPages", MakeDamagedStore}),
    [](const ::testing::TestParamInfo<UnreadableCase>& c) { return c.param.name; });

// The -wal of a store that saved "old" and has not been checkpointed yet: frames that SQLite
// would replay into any database file of the same name.
std::string CommittedLogOf(const fs::path& file) {
    auto store = SqlitePrefsBackend::Open(file);
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded and
    // an empty string is returned.
    EXPECT_NE(store, nullptr);
    if (!store) return {};
    store->Set("old", std::int32_t{1});
    EXPECT_TRUE(store->Save());
    // Must be read while store is still open: closing the last connection moves the log into the
    // database and deletes it.
    std::string log = ReadBytes(fs::path(file.string() + "-wal"));
    EXPECT_FALSE(log.empty());
    return log;
}

TEST(PrefsSqliteStore, BrokenFileDoesNotLendItsLogToTheNewStore) {
    TempDir dir;
    LogCapture log;
    const fs::path file = dir.path / "prefs.sqlite";
    // Nothing here creates the folder "other", so Open has to. The file name is the same as the
    // one under test.
    const std::string committed = CommittedLogOf(dir.path / "other" / "prefs.sqlite");
    // The file is unreadable, but the log beside it is intact and holds the key "old".
    WriteBytes(file, std::string(8192, '#'));
    WriteBytes(dir.path / "prefs.sqlite-wal", committed);

    auto store = SqlitePrefsBackend::Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(log.sink->Contains(LogLevel::Warning, "moved aside"));
    EXPECT_EQ(store->Find("old"), nullptr);
    // Looks again after a close and a reopen, since a log left in the folder could also be
    // replayed at that later opening.
    store.reset();
    store = SqlitePrefsBackend::Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Find("old"), nullptr);
}

TEST(PrefsSqliteStore, SecondBrokenFileGetsItsOwnName) {
    TempDir dir;
    LogCapture log;
    const fs::path file = dir.path / "prefs.sqlite";
    // The second round overwrites the fresh store that the first one left. The two openings follow
    // each other closely, so a name that repeated would replace the first file and leave a count
    // of 1.
    for (int round = 0; round < 2; ++round) {
        WriteBytes(file, "garbage number " + std::to_string(round) + std::string(200, '#'));
        // The returned store is a temporary, closed at the end of this statement and so before the
        // next round writes over its file.
        ASSERT_NE(SqlitePrefsBackend::Open(file), nullptr);
    }
    EXPECT_EQ(FilesStartingWith(dir.path, "prefs.sqlite.broken-").size(), 2u);
}

TEST(PrefsSqliteStore, RowsThatDoNotFitTheirTypeAreSkipped) {
    TempDir dir;
    LogCapture log;
    const fs::path file = dir.path / "prefs.sqlite";
    {
        // Lets the store create its own table, so that the plain SQL below only has to add rows.
        auto store = SqlitePrefsBackend::Open(file);
        ASSERT_NE(store, nullptr);
        store->Set("good", std::int32_t{5});
        ASSERT_TRUE(store->Save());
    }
    // Each row has a value that does not match its declared type: text under int, a number above
    // the int32 maximum of 2147483647, and a number under string.
    MakeDatabase(file,
                 "INSERT INTO prefs VALUES ('text as int', 'int', 'five');"
                 "INSERT INTO prefs VALUES ('too big', 'int', 10000000000);"
                 "INSERT INTO prefs VALUES ('number as text', 'string', 12);");
    log.sink->Clear();

    auto store = SqlitePrefsBackend::Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(*store->Find("good"), PrefValue(std::int32_t{5}));
    // Skipping is not silent: each rejected key has to be named in a warning.
    for (const char* key : {"text as int", "too big", "number as text"}) {
        EXPECT_EQ(store->Find(key), nullptr) << key;
        EXPECT_TRUE(log.sink->Contains(LogLevel::Warning, "'"s + key + "'")) << key;
    }
    // Bad rows do not condemn the file: it stays in place, and the good row is still read.
    EXPECT_TRUE(FilesStartingWith(dir.path, "prefs.sqlite.broken-").empty());
}

TEST(PrefsSqliteStore, InterruptedCreationLeavesNothingBehind) {
    TempDir dir;
    LogCapture log;
    const fs::path file = dir.path / "prefs.sqlite";
    // What a crash during the first open can leave: a half-built store under its temporary
    // name. And a log whose database was deleted by someone else.
    WriteBytes(dir.path / "prefs.sqlite.new", "half");
    // This log is complete and would bring back "old" if the new database took it up.
    WriteBytes(dir.path / "prefs.sqlite-wal", CommittedLogOf(dir.path / "other" / "prefs.sqlite"));

    auto store = SqlitePrefsBackend::Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(fs::exists(dir.path / "prefs.sqlite.new"));
    EXPECT_EQ(store->Find("old"), nullptr);
    // The new store must also work from here on: it saves, closes and gives the value back.
    store->Set("a", std::int32_t{1});
    ASSERT_TRUE(store->Save());
    store.reset();
    store = SqlitePrefsBackend::Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(*store->Find("a"), PrefValue(std::int32_t{1}));
}

}  // namespace
}  // namespace engine
