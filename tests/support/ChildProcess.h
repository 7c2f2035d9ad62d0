#pragma once

// A helper program run as a child process whose standard output a test reads, for tests that need
// a second process on this machine (tests/<folder>/helper).

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class ChildProcess {
public:
    // Starts `program` with `args`; its standard output (and its standard error too, with
    // `withStderr`: where a server writes its log) goes to a pipe the test reads.
    ChildProcess(const std::string& program, std::vector<std::string> args, bool withStderr = false) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        if (withStderr) posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        if (rc != 0) throw std::runtime_error("could not start " + program);
    }
    // A child still running is killed.
    ~ChildProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Its exit code once it has ended (-1 when a signal ended it), or nothing while it runs. Never waits.
    std::optional<int> Exited() {
        int status = 0;
        if (!exited_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return exited_ ? std::optional<int>(exitCode_) : std::nullopt;
    }
    // Waits (bounded) for it to end; its exit code, or -1 when it had to be killed.
    int Wait(double timeoutSeconds = 60) {
        const auto deadline = Deadline(timeoutSeconds);
        for (;;) {
            Drain(20);
            if (const std::optional<int> code = Exited()) {
                Drain(0);
                return *code;
            }
            if (std::chrono::steady_clock::now() > deadline) return -1;
        }
    }
    // Waits (bounded) until it has printed `text`; false at once when it ends without having done so.
    bool WaitForOutput(const std::string& text, double timeoutSeconds = 60) {
        const auto deadline = Deadline(timeoutSeconds);
        while (output_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (Exited()) {
                Drain(0);
                return output_.find(text) != std::string::npos;
            }
            Drain(20);
        }
        return true;
    }
    // Waits (bounded) for a whole line holding `prefix` and answers what follows it on that line.
    std::optional<std::string> WaitForLine(const std::string& prefix, double timeoutSeconds = 60) {
        if (!WaitForOutput(prefix, timeoutSeconds)) return std::nullopt;
        const size_t from = output_.find(prefix) + prefix.size();
        const auto deadline = Deadline(timeoutSeconds);
        while (output_.find('\n', from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || Exited()) return std::nullopt;
            Drain(20);
        }
        return output_.substr(from, output_.find('\n', from) - from);
    }
    // What it printed so far; reads what is waiting without blocking.
    const std::string& output() {
        Drain(0);
        return output_;
    }

private:
    static std::chrono::steady_clock::time_point Deadline(double seconds) {
        return std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds));
    }
    void Drain(int timeoutMs) {
        pollfd p{out_, POLLIN, 0};
        while (::poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLIN | POLLHUP))) {
            char buffer[512];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) return;
            output_.append(buffer, size_t(n));
            timeoutMs = 0;
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
    std::string output_;
};

}  // namespace testsupport
