#include "platform/Files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "platform/Text.h"

namespace tessaline::platform {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Where a write to `path` should land: the file a symbolic link points at, so the link stays.
std::string WriteTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    }
    return path;
}

// The temporary file's name beside the target, ".<name>.XXXXXX", with the name cut
// (between characters) so that the whole stays within the folder's limit on name length.
// The random part is kept whole.
std::string TemporaryName(const std::string& dir, std::string_view name) {
    constexpr std::string_view kRandom = ".XXXXXX";
    long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    const size_t room = static_cast<size_t>(limit) - 1 - kRandom.size();
    size_t keep = 0;
    while (keep < name.size()) {
        const size_t next = keep + CharLengthAt(name, keep);
        if (next > room) break;
        keep = next;
    }
    std::string temp = IncludeTrailingPathDelimiter(dir);
    temp += '.';
    temp += name.substr(0, keep);
    temp += kRandom;
    return temp;
}

// A folder that refuses new files: the only case in which the existing file is rewritten
// where it lies.
bool RefusesNewFiles(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Rewrites `target` itself: for a folder that lets the user change the file but not create
// one beside it. Room for the new bytes is reserved first, so a full disk leaves the file
// as it was; a failure in the writing itself leaves it damaged, so this is only the second way.
bool WriteFileInPlace(const std::string& target, std::string_view bytes) {
    ScopedFd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    const auto size = static_cast<off_t>(bytes.size());
    if (size > 0 && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return false;
    const bool ok = WriteAll(fd.get(), bytes) && ::ftruncate(fd.get(), size) == 0 && ::fsync(fd.get()) == 0;
    const int why = errno;
    const bool closed = fd.Close();
    if (!ok) errno = why;
    return ok && closed;
}

}  // namespace

bool ScopedFd::Close() {
    if (FFd < 0) return true;
    const int rc = ::close(FFd);
    FFd = -1;
    return rc == 0;
}

bool IsOpenableInputFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenInputFile(const std::string& path) {
    struct stat st;
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = ENOENT;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENOENT;
        return -1;
    }
    // Reads of a regular file do not block anyway; the flag goes so they behave as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

ptrdiff_t ReadFull(int fd, char* to, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::read(fd, to + filled, size - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return static_cast<ptrdiff_t>(filled);
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    ScopedFd fd(OpenInputFile(path));
    if (fd.get() < 0) return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return false;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, int* error) {
    AtomicFileWriter writer;
    const bool ok = writer.Open(path) && writer.Write(bytes) && writer.Commit();
    if (error) *error = writer.Error();
    return ok;
}

AtomicFileWriter::AtomicFileWriter(MakeTemporaryFile makeTemporary)
    : FMakeTemporary(makeTemporary ? makeTemporary : &::mkstemp) {}

AtomicFileWriter::~AtomicFileWriter() {
    Abandon();
}

void AtomicFileWriter::Abandon() {
    if (FFd >= 0) {
        ::close(FFd);
        ::unlink(FTemp.c_str());
    }
    FFd = -1;
    FOk = FInPlace = false;
    FPending.clear();
}

bool AtomicFileWriter::Fail(int error) {
    FError = error != 0 ? error : EIO;
    Abandon();
    return false;
}

bool AtomicFileWriter::Open(const std::string& path) {
    Abandon();
    FError = 0;
    if (path.empty()) return Fail(ENOENT);
    FTarget = WriteTarget(path);
    FDir = ExtractFileDir(FTarget);
    if (FDir.empty()) FDir.assign(1, '.');

    // An existing file keeps its permission bits; a new one gets rw-r--r--.
    FMode = 0644;
    struct stat st;
    const bool exists = ::stat(FTarget.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) return Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        // A file the user may not write is left alone, although the folder would let the
        // rename replace it.
        if (::faccessat(AT_FDCWD, FTarget.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
        FMode = st.st_mode & 07777;
    }

    FTemp = TemporaryName(FDir, ExtractFileName(FTarget));
    FFd = FMakeTemporary(FTemp.data());
    if (FFd < 0) {
        const int why = errno;
        if (!exists || !RefusesNewFiles(why)) return Fail(why);
        // No file can be made beside it: the existing file is rewritten in place at Commit(),
        // with everything gathered first so that only a failing write can damage it.
        FInPlace = true;
    }
    FOk = true;
    FPending.reserve(kWriteChunk + kWriteChunk / 4);
    return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
    if (!FOk) return false;
    if (FInPlace || FPending.size() + bytes.size() < kWriteChunk) {
        FPending.append(bytes);
        return true;
    }
    // A large piece goes out directly after what was gathered.
    if (!WriteAll(FFd, FPending) || !WriteAll(FFd, bytes)) return Fail(errno);
    FPending.clear();
    return true;
}

bool AtomicFileWriter::FlushOut(bool whenFull) {
    if (!FOk) return false;
    if (FInPlace || (whenFull && FPending.size() < kWriteChunk)) return true;
    if (!WriteAll(FFd, FPending)) return Fail(errno);
    FPending.clear();
    return true;
}

bool AtomicFileWriter::Commit() {
    if (!FOk) return Fail(FError);
    if (FInPlace) {
        const bool ok = WriteFileInPlace(FTarget, FPending);
        const int why = errno;
        Abandon();
        return ok || Fail(why);
    }
    if (!Flush(false)) return false;
    if (::fchmod(FFd, FMode) != 0 || ::fsync(FFd) != 0) return Fail(errno);
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0 || ::rename(FTemp.c_str(), FTarget.c_str()) != 0) {
        const int why = errno;
        ::unlink(FTemp.c_str());
        return Fail(why);
    }
    FOk = false;
    FPending.clear();
    // Make the rename itself durable; the data is already safe if this fails.
    ScopedFd dirFd(::open(FDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
    return true;
}

bool FileExists(const std::string& path) {
    return IsOpenableInputFile(path);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) {
    return !path.empty() && !DirectoryExists(path) && ::unlink(path.c_str()) == 0;
}

// ---------------------------------------------------------------- names

std::string ExtractFilePath(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExtractFileDir(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // The root and a doubled delimiter keep their last "/".
    if (slash == 0 || path[slash - 1] == '/') return std::string(path.substr(0, slash + 1));
    return std::string(path.substr(0, slash));
}

std::string ExtractFileName(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtractFileExt(std::string_view path) {
    size_t mark = path.find_last_of("./");
    if (mark == std::string_view::npos || path[mark] != '.') return {};
    return std::string(path.substr(mark));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    size_t mark = path.find_last_of("./");
    size_t cut = mark != std::string_view::npos && path[mark] == '.' ? mark : path.size();
    return std::string(path.substr(0, cut)) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

void AdviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr size_t kHugePage = size_t{2} << 20;
    if (size < 2 * kHugePage) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace tessaline::platform
