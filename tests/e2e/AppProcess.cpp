/*
 * Starts a program with its stdin and stdout on two pipes and exchanges text lines with it. The
 * constructor leaves the parent one end of each pipe. Send writes a request and takes the next
 * line ReadLine yields as its answer, so requests and answers must stay in step. Wait and the
 * destructor share the exit state, so that the child is reaped once.
 */
#include "AppProcess.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2e {

// Any failure returns before the members are set, so pid_ stays -1, ok() is false and the other
// methods do nothing.
AppProcess::AppProcess(const std::vector<std::string>& args, const std::string& stderrPath) {
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // If the child kept its copy of this write end, it would never see end of input after
    // CloseInput.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);

    std::vector<std::string> argv{FYNDLE_APP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers refer into argv's strings, so argv must stay unchanged until the spawn; the
    // array ends with a null pointer.
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    // The app decides on a window from DISPLAY; the tests ask for --headless anyway, and
    // leaving the variables out keeps a developer's desktop out of the run.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) == 0 || std::strncmp(*e, "WAYLAND_DISPLAY=", 16) == 0)
            continue;
        env.emplace_back(*e);
    }
    std::vector<char*> rawEnv;
    for (auto& e : env) rawEnv.push_back(e.data());
    rawEnv.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), rawEnv.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; holding out[1] open would keep ReadLine from ever seeing
    // EOF.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return;
    }
    pid_ = pid;
    toChild_ = in[1];
    fromChild_ = out[0];
    // A child that dies must not kill the test with SIGPIPE on the next write.
    std::signal(SIGPIPE, SIG_IGN);
}

AppProcess::~AppProcess() {
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void AppProcess::WriteLine(const std::string& line) {
    if (toChild_ < 0) return;
    std::string data = line + "\n";
    std::size_t done = 0;
    // A pipe may take only part of the data, so the loop resumes after the bytes already written.
    while (done < data.size()) {
        ssize_t n = write(toChild_, data.data() + done, data.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::optional<std::string> AppProcess::ReadLine(double timeoutSeconds) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                       std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        // Buffered lines come first, so one read holding "a\nb\n" serves two calls, the second
        // without polling.
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        if (fromChild_ < 0) return std::nullopt;
        // Truncated to whole milliseconds: 0.4 ms left counts as 0 and ends the wait.
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd p{fromChild_, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left));
        if (ready <= 0) continue;
        char chunk[4096];
        ssize_t n = read(fromChild_, chunk, sizeof chunk);
        // After EOF the loop checks the buffer once more, then returns nullopt; a tail without a
        // newline is not returned.
        if (n <= 0) {
            close(fromChild_);
            fromChild_ = -1;
            continue;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

nlohmann::json AppProcess::Send(const nlohmann::json& request, double timeoutSeconds) {
    WriteLine(request.dump());
    std::optional<std::string> line = ReadLine(timeoutSeconds);
    if (!line) return nullptr;
    // With exceptions off, a malformed line gives a discarded value, distinct from the null of a
    // missing answer.
    return nlohmann::json::parse(*line, nullptr, false);
}

void AppProcess::CloseInput() {
    if (toChild_ >= 0) close(toChild_);
    // Makes later WriteLine calls no-ops and stops the destructor closing the descriptor again.
    toChild_ = -1;
}

int AppProcess::Wait(double timeoutSeconds) {
    if (pid_ <= 0) return -1;
    // A reaped child cannot be waited for again, so repeated calls return the stored code.
    if (exited_) return exitCode_;
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                       std::chrono::duration<double>(timeoutSeconds));
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs, which leads to the deadline check and a 5 ms
        // sleep.
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            exited_ = true;
            exitCode_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    exited_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
}

}  // namespace e2e
