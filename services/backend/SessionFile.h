#pragma once

#include <optional>
#include <string>

namespace services::backend {

// The client's stored session token: one file in the user's data folder, created readable and
// writable by the user only (mode 0600) and replaced atomically. Not thread-safe; the sign-in
// service uses it from the main thread.
class SessionFile {
public:
    explicit SessionFile(const std::string& dataDir);

    const std::string& path() const { return path_; }
    // The stored token, or nothing when there is none or the file does not hold a token.
    std::optional<std::string> Read() const;
    // Stores a token; false when the file could not be written.
    [[nodiscard]] bool Write(const std::string& token) const;
    void Clear() const;

private:
    std::string dir_;
    std::string path_;
};

}  // namespace services::backend
