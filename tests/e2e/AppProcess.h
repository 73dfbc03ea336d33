// AppProcess: the built fyndle17 as a child process, spoken to through the automation
// protocol on its stdin and stdout. Its stderr goes to a file beside the test's data so a
// failure can show what the app said.
//
// Reads wait at most `timeoutSeconds` for a line (a hung app fails the test instead of hanging
// it); the destructor kills a child that is still running.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace e2e {

class AppProcess {
  public:
    // Starts FYNDLE_APP_PATH with these arguments. ok() tells whether it started.
    AppProcess(const std::vector<std::string>& args, const std::string& stderrPath);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    bool ok() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Writes one request line and returns the parsed answer line (null on timeout or EOF).
    nlohmann::json Send(const nlohmann::json& request, double timeoutSeconds = 60);
    void WriteLine(const std::string& line);
    // The next line of stdout, or nullopt at EOF or timeout.
    std::optional<std::string> ReadLine(double timeoutSeconds = 60);
    // Closes the child's stdin (end of input).
    void CloseInput();
    // Waits for the child to exit; its exit code, or -1 when it was killed by a signal or
    // did not exit in time (it is then killed).
    int Wait(double timeoutSeconds = 60);

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buffer_;
    bool exited_ = false;
    int exitCode_ = -1;
};

}  // namespace e2e
