// ConfigStore: what the remote-configuration client keeps across runs, in one file.
//
// One JSON file in the data folder (docs/remote-config.md shows it) holds the active values,
// the fetched values (which may be newer than the active ones when a run ended before it
// activated them) and the fetch info that throttling needs. It is replaced as a whole:
// written to a temporary file beside it, synced, renamed over the old one and the folder
// synced, so a crash at any moment leaves either the old or the new file.
//
// A file that is missing starts empty; one that cannot be read or has the wrong shape is
// reported (Load's error) and also starts empty: the values fall back to the defaults. The
// client moves such a file aside (MoveStoreAside) so that one damaged file cannot fail every
// launch; the next save writes a fresh one.
//
// Threading: plain functions; the caller serialises saves to one file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "services/remoteconfig/RemoteConfig.h"

namespace services::remoteconfig {

struct StoredState {
    Parameters active;
    std::optional<engine::DateTime> activeFetchTime;
    Parameters fetched;
    // Empty while nothing was ever fetched successfully.
    std::optional<engine::DateTime> fetchedTime;
    // Whether the fetched values are already the active ones.
    bool fetchedActivated = true;
    // The outcome of the latest fetch to end (never Pending).
    LastFetchStatus lastFetchStatus = LastFetchStatus::NoFetchYet;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::None;
    std::string failureMessage;
    std::optional<engine::DateTime> throttledEndTime;
};

struct LoadResult {
    StoredState state;
    std::string error;  // empty when the file was read or was missing
    // The file is there but its contents cannot be read (not an error of access).
    bool unreadable = false;
};

LoadResult LoadStore(const std::filesystem::path& file);
// The same from the file's contents; `name` goes into the error.
LoadResult ParseStore(std::string_view text, const std::string& name);
// Renames an unreadable store to "<name>.broken-<UTC stamp>" so it is kept for a look and no
// longer read; the new path, or empty (with the reason) when it stays where it is.
std::filesystem::path MoveStoreAside(const std::filesystem::path& file, std::string* error);
// False with the reason when the file could not be replaced (the old one is then intact).
bool SaveStore(const std::filesystem::path& file, const StoredState& state, std::string* error);

// Replaces `file` with `contents` durably (temporary file, fsync, rename, fsync of the folder).
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& contents,
                         std::string* error);

}  // namespace services::remoteconfig
