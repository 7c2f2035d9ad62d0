#pragma once

#include <string>

namespace services::embedded {

// Files of the services that hold secrets or a player's data (the database, the stored session)
// are for the user alone: their folder is created 0700 and the files are 0600, whatever the
// process umask. Thread-safe (plain system calls).
namespace PrivateFiles {

// Creates `folder` with any missing parents; a folder created here gets mode 0700. An existing
// folder is left as it is (it may be one the user chose for other things too). False when the
// folder does not exist afterwards.
[[nodiscard]] bool EnsureFolder(const std::string& folder);
// Makes an existing file readable and writable by the user only when it is open to others; a
// missing file is left missing.
void MakePrivate(const std::string& path);
// Creates `path` empty with mode 0600 unless it exists, then makes it private. False when it
// could be neither created nor found.
[[nodiscard]] bool CreateOrMakePrivate(const std::string& path);

}  // namespace PrivateFiles

}  // namespace services::embedded
