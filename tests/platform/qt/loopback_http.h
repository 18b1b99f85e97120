// A web server of the tests on 127.0.0.1 (a random port) in a thread of its own: every connection gets
// the same canned reply, written raw, or nothing at all (a silent server that holds the connection).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class LoopbackHttpServer {
  public:
    // `reply` is sent as it is (status line, headers and body); `silent` sends nothing.
    explicit LoopbackHttpServer(std::string reply, bool silent = false)
        : reply_(std::move(reply)), silent_(silent) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            std::abort();
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        for (int client : clients_)
            ::close(client);
        ::close(listener_);
    }
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    std::string Url(const std::string &path = "/english/vexo-version.txt") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Connections() const { return connections_; }

    // A 200 reply with `body`.
    static std::string Ok(const std::string &body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

  private:
    void Serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            ++connections_;
            clients_.push_back(client);
            if (silent_) continue;
            // The request is read (up to its blank line) before the reply, as a real server does.
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, std::size_t(got));
            }
            // Sends time out now and then, so that a client that stopped reading cannot hold the thread.
            const timeval tick{0, 50000};
            ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
            for (std::size_t sent = 0; sent < reply_.size() && !stop_;) {
                const ssize_t put = ::send(client, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
                if (put <= 0) break; // the client hung up (it read what it wanted)
                sent += std::size_t(put);
            }
            ::shutdown(client, SHUT_WR);
        }
    }

    std::string reply_;
    bool silent_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::vector<int> clients_; // the server thread's until it ends
    std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on: bound once to find a free one, then closed.
inline int ClosedLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

} // namespace testing_support
