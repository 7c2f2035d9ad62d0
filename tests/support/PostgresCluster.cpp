#include "tests/support/PostgresCluster.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

constexpr const char* TestUser = "partygame";
constexpr const char* ServerUser = "postgres";

// Starts `argv` (searched on PATH when it has no slash) with its output appended to `outputFile`,
// or read back through a pipe into `output` when no file is given; waits for it and answers its
// exit status (-1 when it could not start or a signal ended it).
int Spawn(const std::vector<std::string>& args, const std::string& outputFile,
          std::string* output = nullptr) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (output) {
        if (::pipe(fds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(fds[1]);
        char buffer[512];
        ssize_t n = 0;
        while (rc == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0) output->append(buffer, size_t(n));
        ::close(fds[0]);
    }
    if (rc != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder of the installation's server programs.
std::string FindBinDir() {
    std::string out;
    if (Spawn({"pg_config", "--bindir"}, {}, &out) == 0) {
        out.erase(out.find_last_not_of(" \n") + 1);
        if (std::filesystem::exists(out + "/initdb")) return out;
    }
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
        if (std::filesystem::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
    if (found.empty()) throw std::runtime_error("no PostgreSQL server programs found (see scripts/setup.sh)");
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::stoi(a.parent_path().filename().string()) <
               std::stoi(b.parent_path().filename().string());
    });
    return found.back().string();
}

// A TCP port on 127.0.0.1 that nothing listens on right now.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    if (port == 0) throw std::runtime_error("no free port on 127.0.0.1");
    return port;
}

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

void GiveToServerUser(const std::string& path) {
    const passwd* user = ::getpwnam(ServerUser);
    if (!user) throw std::runtime_error("the tests run as root but there is no postgres user");
    if (::chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + path + " to the postgres user");
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts a process of its own session that waits until this process has ended, however it ends
// (a crash, a kill at a timeout), and then runs `stop` and removes `folder`: a server must not
// outlive its test.
void StartWatchdog(const std::vector<std::string>& stop, const std::string& folder) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // A fixed script; the folder and the command reach it as arguments, never inside its text.
    std::vector<std::string> args = {"/bin/sh", "-c", "cat >/dev/null; \"$@\"; rm -rf -- \"$0\"", folder};
    args.insert(args.end(), stop.begin(), stop.end());
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        throw std::runtime_error("cannot start the cluster's watchdog");
    }
    // fds[1] stays open, close-on-exec, for the life of this process.
}

}  // namespace

PostgresCluster::PostgresCluster() : binDir_(FindBinDir()) {
    dataDir_ = dir_.path() + "/data";
    logFile_ = dir_.path() + "/server.log";
    std::vector<std::string> stop = {binDir_ + "/pg_ctl", "stop", "-m", "immediate", "-D", dataDir_};
    if (RunningAsRoot()) stop.insert(stop.begin(), {"runuser", "-u", ServerUser, "--"});
    StartWatchdog(stop, dir_.path());
    const std::string socketDir = dir_.path() + "/socket";
    std::filesystem::create_directory(socketDir);
    if (RunningAsRoot()) {
        for (const auto& path : {dir_.path(), socketDir}) GiveToServerUser(path);
    }
    Run("initdb",
        {"--no-sync", "--auth=trust", "--username=" + std::string(TestUser), "--encoding=UTF8", "--locale=C",
         "--pgdata=" + dataDir_},
        true);
    {
        // Only this machine's loopback and the socket inside the test's folder; durability is not
        // needed by a cluster that ends with the test.
        std::ofstream conf(dataDir_ + "/postgresql.conf", std::ios::app);
        conf << "\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = '" << socketDir
             << "'\nfsync = off\nsynchronous_commit = off\nfull_page_writes = off\nmax_connections = 50\n";
    }
    // Another program may take the free port before the server binds it: then a new one is drawn.
    for (int attempt = 1;; ++attempt) {
        port_ = FreePort();
        std::ofstream(dataDir_ + "/postgresql.conf", std::ios::app) << "port = " << port_ << "\n";
        try {
            Start();
            return;
        } catch (const std::runtime_error&) {
            if (attempt == 3) throw;
        }
    }
}

PostgresCluster::~PostgresCluster() {
    try {
        Stop();
    } catch (const std::exception&) {
        // Nothing more can be done at the end of a test process.
    }
}

PostgresCluster& PostgresCluster::Shared() {
    static PostgresCluster cluster;
    return cluster;
}

void PostgresCluster::Run(const std::string& tool, std::vector<std::string> args, bool asServerUser) {
    args.insert(args.begin(), binDir_ + "/" + tool);
    if (asServerUser && RunningAsRoot()) args.insert(args.begin(), {"runuser", "-u", ServerUser, "--"});
    const std::string output = dir_.path() + "/" + tool + ".out";
    if (Spawn(args, output) != 0)
        throw std::runtime_error(tool + " failed:\n" + ReadFile(output) + "\nserver log:\n" +
                                 ReadFile(logFile_));
}

void PostgresCluster::Start() {
    if (running_) return;
    // -w waits (at most -t seconds) until the server accepts connections.
    Run("pg_ctl", {"start", "-w", "-t", "60", "-D", dataDir_, "-l", logFile_}, true);
    running_ = true;
}

void PostgresCluster::Stop() {
    if (!running_) return;
    running_ = false;
    Run("pg_ctl", {"stop", "-w", "-t", "60", "-m", "fast", "-D", dataDir_}, true);
}

std::string PostgresCluster::ConnectionString(const std::string& database) const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " user=" + TestUser + " dbname=" + database;
}

std::string PostgresCluster::CreateDatabase(const std::string& name) {
    Run("createdb",
        {"--host=127.0.0.1", "--port=" + std::to_string(port_), "--username=" + std::string(TestUser), name},
        false);
    return ConnectionString(name);
}

}  // namespace testsupport
