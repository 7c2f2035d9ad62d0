#include "services/backend/SessionFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "services/embedded/PrivateFiles.h"

namespace services::backend {

namespace {

bool LooksLikeToken(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

SessionFile::SessionFile(const std::string& dataDir)
    : dir_(dataDir), path_((std::filesystem::path(dataDir) / "session_token").string()) {}

std::optional<std::string> SessionFile::Read() const {
    // A file that others may read (written by hand or by an older build) is made private again.
    embedded::PrivateFiles::MakePrivate(path_);
    std::ifstream in(path_, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    std::getline(in, text);
    if (!LooksLikeToken(text)) return std::nullopt;
    return text;
}

bool SessionFile::Write(const std::string& token) const {
    if (!embedded::PrivateFiles::EnsureFolder(dir_)) return false;
    // Write a private temporary file, then rename it over the old one: readers never see a
    // partial token and the file is never readable by others, not even for a moment.
    std::string temp = path_ + ".tmp";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, token) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

void SessionFile::Clear() const {
    ::unlink(path_.c_str());
}

}  // namespace services::backend
