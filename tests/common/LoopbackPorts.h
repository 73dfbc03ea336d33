// Loopback ports for tests of what the app does when a server misbehaves. Each holds its socket
// for the object's whole life, so no server of a test running in parallel can be handed the
// same port meanwhile.
//   RefusedPort  bound, never listening: every connection is refused at once.
//   SilentPort   listening, never accepting: connections wait in the backlog, requests are
//                never read, nothing ever answers.
//   CannedPort   answers every connection with the same bytes once it has read the request's
//                head, then closes it: for answers no real server library would write.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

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
    int fd() const { return fd_; }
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

class CannedPort : public LoopbackPort {
  public:
    explicit CannedPort(std::string answer) : LoopbackPort(true), answer_(std::move(answer)) {
        if (ok()) thread_ = std::thread([this] { Serve(); });
    }
    ~CannedPort() {
        stop_ = true;
        ::shutdown(fd(), SHUT_RDWR);  // wakes the accept
        if (thread_.joinable()) thread_.join();
    }

  private:
    void Serve() {
        while (!stop_) {
            const int client = ::accept(fd(), nullptr, nullptr);
            if (client < 0) return;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            (void)::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::string answer_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testing_support
