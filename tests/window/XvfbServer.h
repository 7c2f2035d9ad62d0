#pragma once

#include <string>

namespace windowtest {

// An Xvfb server of our own on a free display number (Xvfb picks it and reports it), stopped in the
// destructor. `display()` is empty when Xvfb is not installed or did not start; `error()` says why.
class XvfbServer {
public:
    XvfbServer(int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when there is no server.
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    int pid_ = -1;
    std::string display_;
    std::string error_;
};

}  // namespace windowtest
