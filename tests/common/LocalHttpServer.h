// LocalHttpServer: an HTTP server (cpp-httplib) on a free loopback port, run on a thread of its
// own for the object's life. `routes` installs the handlers before the port is bound; the
// constructor returns once the server loop runs, so that stopping it never races its start.
//
//     testing_support::LocalHttpServer server([](httplib::Server& s) {
//         s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
//             res.set_content("hello", "text/plain");
//         });
//     });
//     ASSERT_TRUE(server.running());
//     Fetch(server.Url("/hello"));
//
// A handler that blocks must be released before the object goes (the destructor stops the
// server and waits for its thread).
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

class LocalHttpServer {
  public:
    explicit LocalHttpServer(const std::function<void(httplib::Server&)>& routes) {
        routes(server_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The port already takes connections (they wait in its backlog); this only waits for
        // the loop, which a stop before it began would miss.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalHttpServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool running() const { return port_ > 0 && server_.is_running(); }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string site() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // site() followed by `path` ("/hello").
    std::string Url(const std::string& path) const { return site() + path; }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace testing_support
