/*
 * Keeps the client's state in one JSON file and reads it back. Saving builds the whole document
 * from a StoredState and hands its text to WriteFileAtomically. Loading reads the file's text, and
 * ParseStore checks the version and then the sections, giving either a full state or an empty one
 * with an error. The member names and the numbers of the status and reason enums are the file
 * format, so the writing and reading sides must change together.
 */
#include "services/remoteconfig/ConfigStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/platform/JsonRecord.h"

namespace services::remoteconfig {

namespace {

// ParseStore refuses any other number, so raising this makes the stores already written count as
// unreadable.
constexpr int kFormatVersion = 1;

// An empty time is written as null, which ReadTime turns back into an empty one.
nlohmann::json TimeJson(const std::optional<engine::DateTime>& time) {
    if (!time) return nullptr;
    return time->ticks();
}

// Ticks of a UTC time; anything else fails.
bool ReadTime(const nlohmann::json& object, const char* name,
              std::optional<engine::DateTime>& out) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        out.reset();
        return true;
    }
    if (!found->is_number_integer()) return false;
    const auto ticks = found->get<int64_t>();
    // Checked before FromTicks so that only ticks within DateTime's range reach it. An unsigned
    // number too large for int64_t, such as 9223372036854775808, turns negative in the conversion
    // and is refused here as well.
    if (ticks < 0 || ticks > engine::DateTime::kMaxTicks) return false;
    out = engine::DateTime::FromTicks(ticks, engine::DateTimeKind::Utc);
    return true;
}

// An absent member is no error and leaves the map as it was. A value that is not a string fails
// the read, since ParametersJson writes only strings; entries added before it stay in the map, and
// ParseStore discards them.
bool ReadParameters(const nlohmann::json& object, const char* name, Parameters& out) {
    const auto found = object.find(name);
    if (found == object.end()) return true;
    if (!found->is_object()) return false;
    for (const auto& [key, value] : found->items()) {
        if (!value.is_string()) return false;
        out.emplace(key, value.get<std::string>());
    }
    return true;
}

nlohmann::json ParametersJson(const Parameters& parameters) {
    // Made an object explicitly: a default-constructed json is null, so an empty map would be
    // saved as null and ReadParameters would refuse it on the next load.
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : parameters) object[key] = value;
    return object;
}

// Reads errno, so call it straight after the call that failed, before another one can change it.
std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// write() may take only part of the data, so the loop goes on from the first byte not yet written:
// 100 of 250 bytes taken leaves 150 for the next round. A call interrupted by a signal is
// repeated. Empty contents succeed without a write.
bool WriteAll(int fd, const std::string& contents) {
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file, const std::string& contents,
                         std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error != nullptr) *error = message;
        return false;
    };
    // A bare file name has an empty parent path; "." lets the folder be opened for the sync below.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code ec;
    // The error code is not looked at here: when the folder is missing, creating the temporary
    // file fails and gives the reason.
    std::filesystem::create_directories(folder, ec);
    // Beside the target, because rename cannot cross file systems. The name is fixed, so a
    // leftover from an interrupted save is truncated and reused, and two saves of one file must
    // not overlap.
    const std::filesystem::path temporary = file.string() + ".tmp";

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(SystemError("cannot create " + temporary.string()));
    // The data must reach the disk before the rename; otherwise a power loss could leave the new
    // name on a file with incomplete contents.
    const bool written = WriteAll(fd, contents) && ::fsync(fd) == 0;
    // The message is built before close and unlink, which may overwrite errno.
    const std::string writeError = written ? "" : SystemError("cannot write " + temporary.string());
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        return fail(writeError);
    }
    // The rename replaces the old file in one step, so a reader opening the name finds either the
    // old or the new contents.
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string message = SystemError("cannot rename onto " + file.string());
        ::unlink(temporary.c_str());
        return fail(message);
    }
    // The rename itself is durable only once the folder's entry is.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

namespace {

// Reads the sections of a parsed store; false with the reason on a wrong shape.
bool ReadSections(const nlohmann::json& root, StoredState& s, std::string& why) {
    // Stands in for an absent section, so that its lookups find nothing and the fallbacks apply.
    // The contains() tests are needed because operator[] on a const json must not be given a
    // missing key.
    const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& active = root.contains("active") ? root["active"] : empty;
    const nlohmann::json& fetched = root.contains("fetched") ? root["fetched"] : empty;
    const nlohmann::json& info = root.contains("info") ? root["info"] : empty;
    auto bad = [&](const char* what) {
        why = what;
        return false;
    };
    // find() on an array or a number reports nothing found, so without this test a section of the
    // wrong type would pass for an empty one.
    if (!active.is_object() || !fetched.is_object() || !info.is_object())
        return bad("a section is not an object");
    if (!ReadParameters(active, "parameters", s.active) ||
        !ReadTime(active, "fetchTime", s.activeFetchTime))
        return bad("bad active values");
    if (!ReadParameters(fetched, "parameters", s.fetched) ||
        !ReadTime(fetched, "fetchTime", s.fetchedTime))
        return bad("bad fetched values");
    // When absent, the fetched values count as activated, as in a fresh StoredState.
    s.fetchedActivated = fetched.value("activated", true);

    const int status = info.value("status", static_cast<int>(LastFetchStatus::NoFetchYet));
    const int reason = info.value("reason", 0);
    // Pending is never stored: a run that ended mid-fetch kept the outcome before it.
    if (status != 0 && status != 1 && status != 3) return bad("bad fetch status");
    if (reason < 0 || reason > 2) return bad("bad failure reason");
    // The tests above leave only numbers that name an enumerator, so both casts give a valid
    // value.
    s.lastFetchStatus = static_cast<LastFetchStatus>(status);
    s.lastFetchFailureReason = static_cast<FetchFailureReason>(reason);
    s.failureMessage = info.value("message", std::string());
    if (!ReadTime(info, "throttledUntil", s.throttledEndTime)) return bad("bad throttle time");
    return true;
}

}  // namespace

LoadResult LoadStore(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        LoadResult result;
        std::error_code ec;
        // A file that exists but does not open sets the error and leaves unreadable false: its
        // contents were never seen to be damaged.
        if (std::filesystem::exists(file, ec)) result.error = "cannot open " + file.string();
        return result;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return ParseStore(buffer.str(), file.string());
}

LoadResult ParseStore(std::string_view text, const std::string& name) {
    LoadResult result;
    // ReadSections fills the state as it goes, so a late failure, say in the throttle time, would
    // leave the active values behind; the state is reset to drop them.
    auto invalid = [&](const std::string& why) {
        result.state = StoredState{};
        result.error = name + ": " + why;
        result.unreadable = true;
        return result;
    };
    nlohmann::json root;
    if (std::string error; !engine::json::ParseInput(text, root, error))
        return invalid("not JSON: " + error);
    if (!root.is_object()) return invalid("not an object");
    std::string why;
    try {
        // A missing version reads as 0 and is refused like any other unknown one.
        if (root.value("version", 0) != kFormatVersion) return invalid("unknown format version");
        if (!ReadSections(root, result.state, why)) return invalid(why);
    } catch (const nlohmann::json::exception& e) {
        // A member of the wrong type (value() of a text as a number, say).
        return invalid(e.what());
    }
    return result;
}

std::filesystem::path MoveStoreAside(const std::filesystem::path& file, std::string* error) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    const std::string base = file.string() + ".broken-" + stamp;
    std::filesystem::path aside = base;
    std::error_code ec;
    // The stamp counts whole seconds, so two moves within one second would share a name, and
    // rename would overwrite the earlier copy. The loop takes the first free name: the base, then
    // the base with "-2", "-3" and so on.
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        if (error != nullptr) *error = ec.message();
        return {};
    }
    return aside;
}

bool SaveStore(const std::filesystem::path& file, const StoredState& s, std::string* error) {
    // Each inner list of pairs that begin with a string becomes a JSON object. Every section is
    // written, even when empty.
    nlohmann::json root = {
        {"version", kFormatVersion},
        {"active",
         {{"fetchTime", TimeJson(s.activeFetchTime)}, {"parameters", ParametersJson(s.active)}}},
        {"fetched",
         {{"fetchTime", TimeJson(s.fetchedTime)},
          {"activated", s.fetchedActivated},
          {"parameters", ParametersJson(s.fetched)}}},
        {"info",
         {{"status", static_cast<int>(s.lastFetchStatus)},
          {"reason", static_cast<int>(s.lastFetchFailureReason)},
          {"message", s.failureMessage},
          {"throttledUntil", TimeJson(s.throttledEndTime)}}},
    };
    // Parameters came from JSON or from the app; a text that is not UTF-8 is replaced rather
    // than failing the save.
    const std::string text =
        root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return WriteFileAtomically(file, text, error);
}

}  // namespace services::remoteconfig
