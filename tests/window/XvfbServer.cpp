/*
 * Starts an Xvfb child process and learns its display number through a pipe. The constructor finds
 * the binary, spawns it with the pipe's write end and reads digits up to a newline; on failure it
 * records an error and leaves the display empty. The destructor ends and reaps the child.
 */
#include "tests/window/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace windowtest {
namespace {

// Returns the first executable match in directory order, or an empty string if there is none.
std::string FindXvfb() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/Xvfb";
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

}  // namespace

XvfbServer::XvfbServer(int width, int height) {
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) {
        error_ = "Xvfb is not installed (scripts/setup.sh installs the xvfb package)";
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "pipe failed";
        return;
    }
    // Xvfb writes the display number it chose to the descriptor given with -displayfd.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {xvfb,   "-displayfd", fd,    "-screen", "0",
                                     screen, "-nolisten",  "tcp", "-noreset"};
    // These pointers refer to the strings in args, so args must stay alive and unchanged until the
    // spawn; the null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a child that exits early gives end of file on the read
    // instead of a wait for the timeout.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        error_ = "cannot start Xvfb";
        return;
    }
    // Stored before the display number is read, so the destructor still stops a child that never
    // reports one.
    pid_ = pid;
    std::string number;
    // The 10 second limit applies to each byte, not to the whole number.
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not report a display";
        return;
    }
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    // Without a child pid_ is -1, and kill with -1 would signal every process the user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

}  // namespace windowtest
