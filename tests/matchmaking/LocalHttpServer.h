/*
 * Gives web-request tests a real HTTP endpoint on the local machine, an address that refuses
 * connections, and a reader for submitted form fields. The server accepts connections on its own
 * thread and handles them one at a time, while the test sets the reply and reads the recorded
 * requests from its thread. A mutex guards the reply and the record that the two threads share.
 * Set the reply before sending the request it is meant for; it stays in force until it is changed.
 */
#pragma once

// A small HTTP server on 127.0.0.1 (a free port) for web-request tests: it answers every request
// with a set status and body and records what it received.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace matchmakingtest {

class LocalHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string body;
    };

    // Port 0 lets the system pick a free port, which is read back after binding. The thread starts
    // last because it needs the listener, and `Url` needs the port.
    LocalHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread has to end before the listener is closed, or it could poll a descriptor that is
    // no longer its own. It notices the flag within about 20 ms when idle, or after the request in
    // hand.
    ~LocalHttpServer() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::string Url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void Respond(int status, std::string body = {}) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    // Returns a copy made under the lock, so the caller can go through it while further requests
    // are being recorded.
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            // The short timeout exists so that the stop flag is looked at regularly even when no
            // client connects.
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            Handle(connection);
            ::close(connection);
        }
    }

    void Handle(int connection) {
        std::string received;
        size_t headerEnd = std::string::npos;
        size_t contentLength = 0;
        char buffer[4096];
        // Bounds how long a client that stops sending can hold up the single server thread, and
        // with it the destructor.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received.append(buffer, size_t(n));
            // The header is parsed once, in the pass where its blank line first appears; until
            // then the body's length is unknown.
            if (headerEnd == std::string::npos &&
                (headerEnd = received.find("\r\n\r\n")) != std::string::npos) {
                // Header names are case-insensitive, so the search runs on a lower-case copy. That
                // copy has the same length, so the position also fits the original, and 15 is the
                // length of "content-length:".
                const size_t at = LowerCase(received.substr(0, headerEnd)).find("content-length:");
                if (at != std::string::npos) contentLength = std::stoul(received.substr(at + 15));
            }
            // The 4 covers the blank line's CR LF CR LF. With the header ending at 100 and a
            // length of 20, reading stops once 124 bytes have arrived.
            if (headerEnd != std::string::npos && received.size() >= headerEnd + 4 + contentLength) break;
        }
        // A connection that never completed its header is neither recorded nor answered.
        if (headerEnd == std::string::npos) return;
        Request request;
        // For "POST /form HTTP/1.1" the first space is at 4 and the next at 10, so the path starts
        // at 5 and has 10 - 4 - 1 = 5 characters.
        const size_t space = received.find(' ');
        request.method = received.substr(0, space);
        request.path = received.substr(space + 1, received.find(' ', space + 1) - space - 1);
        request.body = received.substr(headerEnd + 4, contentLength);
        int status;
        std::string body;
        {
            // The request is recorded before the reply goes out, so a client that has its answer
            // will find the request in the record. The lock is released before the network send.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            status = status_;
            body = body_;
        }
        // A HEAD reply states the body's length but leaves the body out, as HTTP requires. The
        // connection closes after one reply, and MSG_NOSIGNAL turns a vanished client into an
        // error return instead of a signal that would end the process.
        const std::string reply = "HTTP/1.1 " + std::to_string(status) +
                                  " Status\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" +
                                  (request.method == "HEAD" ? std::string() : body);
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    static std::string LowerCase(std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return text;
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    // Atomic because the destructor sets it while the server thread reads it without taking the
    // mutex.
    std::atomic<bool> stopping_{false};
    // Mutable so that the const `Requests` can lock it.
    mutable std::mutex mutex_;
    int status_ = 200;
    std::string body_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// A 127.0.0.1 address where nothing listens (a port bound and released again).
inline std::string ClosedPortUrl() {
    // The socket is bound only to learn a free port number and never listens; once it is closed, a
    // connection to that port is refused.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

// The form value of `field` in a URL-encoded body, decoded.
inline std::string FormValue(const std::string& body, const std::string& field) {
    const std::string prefix = field + "=";
    // The leading "&" keeps a field from matching the end of a longer name. For "id" in
    // "uid=5&id=7" the match is at 5, and adding 3 + 1 puts the value's start at 9.
    size_t start = body.rfind(prefix, 0) == 0 ? prefix.size() : body.find("&" + prefix);
    if (start == std::string::npos) return {};
    if (start != prefix.size()) start += prefix.size() + 1;
    // For the last field there is no further "&", and the resulting huge length simply takes the
    // rest of the body.
    const std::string encoded = body.substr(start, body.find('&', start) - start);
    std::string decoded;
    for (size_t i = 0; i < encoded.size(); ++i) {
        // "a%20b+c" becomes "a b c": the two hex digits give one byte, and a plus sign stands for
        // a space. A percent sign without two characters after it is kept as it is.
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            decoded += char(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += encoded[i] == '+' ? ' ' : encoded[i];
        }
    }
    return decoded;
}

}  // namespace matchmakingtest
