// TempFolder: a folder of the test's own under the system's temporary folder, made with mkdtemp
// (so tests running in parallel, in one process or several, never share one) and removed with
// all it holds when the object goes, unless Keep() was called (to leave a failing test's files
// for a look).
//
//     testing_support::TempFolder folder("prefs-test");
//     ASSERT_TRUE(folder.ok());
//     Write(folder.path() / "prefs.db");
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace testing_support {

class TempFolder {
  public:
    explicit TempFolder(std::string_view prefix = "fyndle-test") {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty() && !keep_) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    // Empty when the folder could not be made.
    const std::filesystem::path& path() const { return path_; }
    void Keep() { keep_ = true; }

  private:
    std::filesystem::path path_;
    bool keep_ = false;
};

}  // namespace testing_support
