#include "services/embedded/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace services::embedded::PrivateFiles {

bool EnsureFolder(const std::string& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    // The umask may leave a new folder open to others: set the mode explicitly.
    if (std::filesystem::create_directories(folder, ec)) ::chmod(folder.c_str(), 0700);
    return std::filesystem::is_directory(folder, ec);
}

void MakePrivate(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0) ::chmod(path.c_str(), 0600);
}

bool CreateOrMakePrivate(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // The umask can only take bits away from 0600; set it anyway so the user can write.
        bool ok = ::fchmod(fd, 0600) == 0;
        return ::close(fd) == 0 && ok;
    }
    if (errno != EEXIST) return false;
    MakePrivate(path);
    return true;
}

}  // namespace services::embedded::PrivateFiles
