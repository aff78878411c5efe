#include "engine/storage/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace engine {
namespace {

constexpr int MAX_UNIQUE_TRIES = 10000;

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// A name in the target's folder that no other writer of this process or another one picks.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::string name(1, '.');
    name.append(path.filename().string()).append(1, '.').append(std::to_string(getpid()));
    name.append(1, '.').append(std::to_string(++counter)).append(".part");
    return path.parent_path() / name;
}

// Writes the whole of bytes into a new file at temp and flushes it to the disk; errors name target, the
// file the caller asked for.
bool WriteNew(const std::filesystem::path& temp, const std::filesystem::path& target, std::string_view bytes,
              std::string* error) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError(error, "cannot write '" + target.string() + "': " + std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            SetError(error, "cannot write '" + target.string() + "': " + std::strerror(errno));
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    // On the disk before the rename, so a crash afterwards cannot leave an empty file under the final name.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        SetError(error, "cannot write '" + target.string() + "': " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Renames temp to target unless target exists; EEXIST in errno when it does.
bool RenameNoReplace(const std::filesystem::path& temp, const std::filesystem::path& target) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without the flag: a hard link also fails when the name is taken.
    if (::link(temp.c_str(), target.c_str()) != 0) return false;
    ::unlink(temp.c_str());
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
    const std::filesystem::path temp = TemporaryNameFor(path);
    if (!WriteNew(temp, path, bytes, error)) return false;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        SetError(error, "cannot rename to '" + path.string() + "': " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::filesystem::path WriteFileUnique(const std::filesystem::path& folder, const std::string& stem,
                                      const std::string& extension, std::string_view bytes,
                                      std::string* error) {
    const std::filesystem::path first = folder / (stem + extension);
    const std::filesystem::path temp = TemporaryNameFor(first);
    if (!WriteNew(temp, first, bytes, error)) return {};
    for (int n = 1; n <= MAX_UNIQUE_TRIES; ++n) {
        const std::filesystem::path target =
            folder / (n == 1 ? stem + extension : stem + "-" + std::to_string(n) + extension);
        if (RenameNoReplace(temp, target)) return target;
        if (errno != EEXIST) {
            SetError(error, "cannot save '" + target.string() + "': " + std::strerror(errno));
            ::unlink(temp.c_str());
            return {};
        }
    }
    SetError(error, "no free name for '" + stem + extension + "' in '" + folder.string() + "'");
    ::unlink(temp.c_str());
    return {};
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SetError(error, "cannot open '" + path.string() + "'");
        return false;
    }
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) {
        SetError(error, "cannot read '" + path.string() + "'");
        return false;
    }
    bytes = std::move(out).str();
    return true;
}

}  // namespace engine
