// RecordingServer: a local HTTP server (LocalHttpServer.h) that records every GET and POST it
// receives ("GET /path?query") and answers each with 200 and the text `answer` gives for the
// path ("ok" unless told otherwise).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "LocalHttpServer.h"

namespace e2e {

class RecordingServer {
  public:
    using Answer = std::function<std::string(const std::string& path)>;

    explicit RecordingServer(Answer answer = {})
        : answer_(std::move(answer)), server_([this](httplib::Server& s) {
              const auto record = [this](const httplib::Request& request,
                                         httplib::Response& response) {
                  {
                      std::lock_guard lock(mutex_);
                      received_.push_back(request.method + " " + request.target);
                  }
                  response.set_content(answer_ ? answer_(request.path) : std::string("ok"),
                                       "text/plain");
              };
              s.Get(R"(/.*)", record);
              s.Post(R"(/.*)", record);
          }) {}

    // "http://127.0.0.1:<port>"
    std::string site() const { return server_.site(); }
    // "GET /path?query", "POST /path", in the order they came.
    std::vector<std::string> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

  private:
    Answer answer_;
    std::mutex mutex_;
    std::vector<std::string> received_;
    // Last: stopped before what its handlers use goes.
    testing_support::LocalHttpServer server_;
};

}  // namespace e2e
