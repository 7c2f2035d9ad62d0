#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/matchmaking/OnlineWorld.h"
#include "tests/matchmaking/Roster.h"

extern char** environ;

namespace {

using matchmakingtest::OnlineWorld;
using matchtest::In;
using matchtest::MatchWorld;

// The joiner helper (tests/matchmaking/helper) as a child process whose output the test reads
// without blocking, so the test can step its own host meanwhile.
class JoinerProcess {
public:
    explicit JoinerProcess(std::vector<std::string> args) {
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
        const int rc = posix_spawn(&pid_, TEST_HELPER_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        if (rc != 0) throw std::runtime_error("could not start the helper");
    }
    ~JoinerProcess() {
        if (!exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }
    // What the helper printed so far.
    const std::string& Output() {
        pollfd p{out_, POLLIN, 0};
        char buffer[512];
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) break;
            output_.append(buffer, size_t(n));
        }
        return output_;
    }
    // The exit status once the helper has ended, or -1 while it runs.
    int Exited() {
        int status = 0;
        if (!exited_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        }
        return exited_ ? exitCode_ : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
    std::string output_;
};

TEST(TwoProcesses, AClientProcessJoinsAnOnlineLobbyByItsCodeAndBothHoldTheSameRoster) {
    OnlineWorld online(1, /*overUdp=*/true);
    const services::Lobby lobby = online.CreateLobby("Across processes", 4);
    engine::App& host = online.world.host();
    ASSERT_TRUE(online.world.StepUntil([&] { return MatchWorld::Scene(host) == content::kLobbyScene; }));

    JoinerProcess joiner(
        {services::embedded::EmbeddedBackend::DatabasePath(online.world.apps.root()), lobby.lobbyCode, "2"});
    std::string hostRoster;
    // The host keeps stepping until the joiner reports its roster (bounded: about ten seconds).
    const bool reported = matchtest::StepUntilDone(online.world, [&] {
        if (MatchWorld::RosterCount(host) == 2) hostRoster = matchmakingtest::RosterLine(host);
        return joiner.Output().find("roster ") != std::string::npos || joiner.Exited() >= 0;
    });
    ASSERT_TRUE(reported);
    const std::string output = joiner.Output();
    const size_t at = output.find("roster ");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string joinerRoster = output.substr(at + 7, output.find('\n', at) - at - 7);
    EXPECT_EQ(joinerRoster, hostRoster);
    EXPECT_EQ(std::count(hostRoster.begin(), hostRoster.end(), ','), 1) << hostRoster;
    EXPECT_EQ(online.LobbyNow(lobby.id).players.size(), 2u);
}

}  // namespace
