#pragma once

#include <memory>
#include <string>

#include "services/embedded/SqlBackend.h"

namespace services::embedded {

// The embedded services back end: one SQLite database file and the stores on it. Every client
// process on the machine opens the same file; inside one process several Apps may share one
// EmbeddedBackend (its owner passes it to each App's Services). Thread-safe.
class EmbeddedBackend : public SqlBackend {
public:
    // The database file of a data folder.
    static std::string DatabasePath(const std::string& dataDir);

    // `busyTimeoutMs`: how long a call waits for another process's write lock before it fails.
    explicit EmbeddedBackend(std::string databasePath, int busyTimeoutMs = 5000);
    ~EmbeddedBackend() override;

    const std::string& databasePath() const { return path_; }

protected:
    std::unique_ptr<Database> OpenDatabase() override;

private:
    std::string path_;
    int busyTimeoutMs_;
};

}  // namespace services::embedded
