#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/services/ServicesTestWorld.h"

extern char** environ;

namespace {

using servicestest::Client;
using servicestest::ServicesWorld;

// A running helper process (tests/services/helper) whose stdout the test reads.
class HelperProcess {
public:
    explicit HelperProcess(std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        args.insert(args.begin(), TEST_HELPER_PATH);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, TEST_HELPER_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        if (rc != 0) throw std::runtime_error("could not start the helper");
    }
    ~HelperProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }

    // Waits (bounded) for the helper to end; its exit code, or -1 when it had to be killed.
    int Wait(double timeoutSeconds = 60) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        for (;;) {
            Drain(20);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                Drain(0);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() > deadline) return -1;
        }
    }
    // Waits (bounded) until the helper has printed `text`.
    bool WaitForOutput(const std::string& text, double timeoutSeconds = 60) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (output_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Drain(20);
        }
        return true;
    }
    const std::string& output() const { return output_; }

private:
    void Drain(int timeoutMs) {
        pollfd p{out_, POLLIN, 0};
        while (::poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLIN | POLLHUP))) {
            char buffer[512];
            ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) return;
            output_.append(buffer, size_t(n));
            timeoutMs = 0;
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string output_;
};

TEST(MultiProcessTests, TwoProcessesSeeEachOthersLobbiesThroughOneDatabaseFile) {
    ServicesWorld world(true);
    Client& host = world.AddGuest("host");
    services::Lobby lobby = host.Await(host.lobby().CreateLobby("Parent Lobby", 4));

    HelperProcess helper(
        {world.backend->databasePath(), world.DataDir("helper"), "join-and-host", lobby.lobbyCode});
    ASSERT_EQ(helper.Wait(), 0) << helper.output();
    EXPECT_NE(helper.output().find("joined " + lobby.id + " 2"), std::string::npos) << helper.output();

    services::Lobby seen = host.Await(host.lobby().JoinLobbyById(lobby.id));
    ASSERT_EQ(seen.players.size(), 2u);
    EXPECT_NE(seen.players[1].id, host.auth().PlayerId());
    bool helperLobbyListed = false;
    for (const auto& l : host.Await(host.lobby().QueryLobbies()))
        helperLobbyListed |= l.name == "Helper Lobby" && l.hostId == seen.players[1].id;
    EXPECT_TRUE(helperLobbyListed);
}

TEST(MultiProcessTests, WritesOfTwoProcessesAtOnceAllSucceed) {
    ServicesWorld world(true);
    Client& parent = world.AddGuest("parent");
    constexpr int Saves = 300;

    HelperProcess helper(
        {world.backend->databasePath(), world.DataDir("helper"), "save", std::to_string(Saves)});
    for (int i = 0; i < Saves; ++i)
        parent.Await(parent.services.CloudSave().Save({{"parent_" + std::to_string(i), std::to_string(i)}}));
    ASSERT_EQ(helper.Wait(), 0) << helper.output();
    EXPECT_NE(helper.output().find("saved 300"), std::string::npos);

    auto items = parent.Await(parent.services.CloudSave().LoadAll());
    EXPECT_EQ(items.size(), size_t(Saves));  // only its own: the helper's items belong to the helper
    EXPECT_EQ(items.at("parent_299"), "299");
}

}  // namespace
