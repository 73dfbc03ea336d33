// RecordingServer: an HTTP server on a free loopback port, run on its own thread for the
// object's life, that records every GET and POST it receives ("GET /path?query") and answers
// each with 200 and the text `answer` gives for the path ("ok" unless told otherwise).
#pragma once

#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class RecordingServer {
public:
    using Answer = std::function<std::string(const std::string& path)>;

    explicit RecordingServer(Answer answer = {}) : answer_(std::move(answer)) {
        const auto record = [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(mutex_);
                received_.push_back(request.method + " " + request.target);
            }
            response.set_content(answer_ ? answer_(request.path) : std::string("ok"), "text/plain");
        };
        server_.Get(R"(/.*)", record);
        server_.Post(R"(/.*)", record);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~RecordingServer() {
        server_.stop();
        thread_.join();
    }
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string site() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // "GET /path?query", "POST /path", in the order they came.
    std::vector<std::string> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    Answer answer_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> received_;
};

}  // namespace e2e
