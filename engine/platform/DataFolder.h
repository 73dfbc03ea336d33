// DataFolder: the folder where the user's data lives (preferences, logs, cached records).
//
// Resolution, first match wins:
//   1. a folder set explicitly with Set() (the app's --data-dir);
//   2. $XDG_DATA_HOME/<application name>, when XDG_DATA_HOME is an absolute path (the XDG
//      rules say a relative value is to be ignored);
//   3. $HOME/.local/share/<application name>, HOME falling back to the password database.
// Path() creates the folder (and its parents) when it is missing; a failure to create it is
// logged as a warning and the path is still returned, so the caller's own open fails and
// degrades in its own way.
//
// Misuse: asking for the path with neither an explicit folder nor an application name is a
// caller's mistake (it would scatter data under a nameless folder) and asserts. An application
// name must be one plain path component.
//
// Threading: any thread; the settings are guarded by a lock. The environment is read on every
// call, so a test that changes it needs no Reset(), though Reset() clears the settings.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

class DataFolder {
  public:
    // Overrides the resolution with this folder; an empty path removes the override.
    static void Set(std::filesystem::path folder);
    static void SetApplicationName(std::string name);
    // The resolved folder, created on demand.
    static std::filesystem::path Path();
    // Forgets the explicit folder and the application name (tests).
    static void Reset();
};

}  // namespace engine
