// Loopback ports for tests of what the app does when a server misbehaves. Each holds its socket
// for the object's whole life, so no server of a test running in parallel can be handed the
// same port meanwhile.
//   RefusedPort  bound, never listening: every connection is refused at once.
//   SilentPort   listening, never accepting: connections wait in the backlog, requests are
//                never read, nothing ever answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace testing_support {

class LoopbackPort {
  public:
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    ~LoopbackPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return port_ > 0; }
    // "http://127.0.0.1:<port>"
    std::string site() const { return "http://127.0.0.1:" + std::to_string(port_); }

  protected:
    explicit LoopbackPort(bool listen) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0) return;
        if (listen && ::listen(fd_, 8) != 0) return;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
        port_ = ntohs(address.sin_port);
    }

  private:
    int fd_;
    int port_ = 0;
};

struct RefusedPort : LoopbackPort {
    RefusedPort() : LoopbackPort(false) {}
};

struct SilentPort : LoopbackPort {
    SilentPort() : LoopbackPort(true) {}
};

}  // namespace testing_support
