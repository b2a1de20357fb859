// Files: reading bytes, writing atomically, names and folders.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::platform {

// ---- Opening a path from outside
// A path the user chose, or one read from a file or the environment, is opened only when
// it names a regular file or a symbolic link to one. Anything else (a FIFO, a device, a
// socket, a folder) counts as a missing file and is not opened at all: a FIFO would hold
// the program until another process writes to it, and a device may never end.

// The look before opening: true when `path` names a regular file (links followed). For a
// caller that hands the path to a library that opens it itself.
bool IsOpenableInputFile(const std::string& path);
// Opens `path` for reading by that rule: a descriptor (to be closed by the caller), or -1
// with errno set, ENOENT for anything that is not a regular file. What is found at the
// look is opened non-blocking and checked again on the open descriptor, so a FIFO put in
// its place in between cannot block either.
int OpenInputFile(const std::string& path);

// Owns a file descriptor and closes it on every path out (-1: none).
class ScopedFd {
  public:
    explicit ScopedFd(int fd) : FFd(fd) {}
    ~ScopedFd() { Close(); }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return FFd; }
    // Closes it now; false when close reports an error.
    bool Close();
    // Closes the one held and holds `fd` instead.
    void Reset(int fd) {
        Close();
        FFd = fd;
    }

  private:
    int FFd;
};

// Reads from `fd` into [to, to + size) until it is full or the file ends, an interrupted
// read tried again: the bytes read (fewer than `size` only at the end of the file), or -1 on
// an error.
ptrdiff_t ReadFull(int fd, char* to, size_t size);

// The bytes of a regular file as they are (opened by OpenInputFile); text is loaded and
// decoded by TextFile.
bool ReadFileBytes(const std::string& path, std::string& bytes);

// Writes to a temporary file in the same folder, then renames it over `path`, so the old
// file stays whole until the new one is complete. A file the user may not write (made
// read-only) is refused, not replaced. Only when the folder refuses new files (no right to
// create one there, a read-only disk) is an existing writable `path` rewritten in place;
// any other failure to make the temporary file (a full disk, no free inode) leaves `path`
// alone. Returns false on failure, with its errno value in `error` when given; `path` is
// then as it was, unless an in-place write itself failed half way.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, int* error = nullptr);

// The same, for text that comes in pieces: Write() gathers them and writes in large
// chunks, Commit() makes the file take the place of `path`. Without a successful
// Commit() the temporary file is removed and `path` stays as it was. A process killed
// half way leaves the old file (or, after the rename, the new one) and at most its
// temporary file ".<name>.XXXXXX" beside it.
class AtomicFileWriter {
  public:
    // How the temporary file is made, with mkstemp's contract: `pattern` ends in XXXXXX,
    // which it fills in; a descriptor, or -1 with errno set. Tests make it fail.
    using MakeTemporaryFile = int (*)(char* pattern);

    explicit AtomicFileWriter(MakeTemporaryFile makeTemporary = nullptr);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(const std::string& path);
    // False once any write failed; later calls then do nothing.
    bool Write(std::string_view bytes);
    // Bytes not yet written, to append to directly (then call Flush()).
    std::string& Pending() { return FPending; }
    // Writes what gathered once a chunk is full (whenFull), or all of it. The usual call,
    // after each piece, finds the chunk not full yet and costs a comparison.
    bool Flush(bool whenFull = true) {
        if (whenFull && FOk && (FInPlace || FPending.size() < kWriteChunk)) return true;
        return FlushOut(whenFull);
    }
    bool Commit();
    // Why the last step failed: an errno value; 0 while none has.
    int Error() const { return FError; }

  private:
    // What gathers before a write: small enough to stay in the second-level cache between
    // the writer filling it and the kernel copying it, large enough that calls are few.
    static constexpr size_t kWriteChunk = size_t{256} << 10;

    bool FlushOut(bool whenFull);
    void Abandon();
    bool Fail(int error);

    MakeTemporaryFile FMakeTemporary;
    int FFd = -1;
    bool FOk = false;
    bool FInPlace = false;  // rewriting the target itself
    int FError = 0;
    mode_t FMode = 0644;
    std::string FTarget, FDir, FTemp;
    std::string FPending;
};

bool FileExists(const std::string& path);  // regular file, links followed: IsOpenableInputFile
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);  // with parents
bool DeleteFile(const std::string& path);

// Name parts; "/" separates folders. ExtractFilePath keeps the trailing "/".
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileDir(std::string_view path);  // without the trailing "/"
std::string ExtractFileName(std::string_view path);
// From the last "." of the name part, the dot included; empty when there is none.
// ".qif" has the extension ".qif".
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);

// ---- Memory
// Asks for huge pages over the whole 2 MB pages inside a large block (4 MB and more) before
// it is first touched: a few page faults instead of thousands, which on these machines cost
// more than the bytes they bring (bench/speed_table.sh). Only a hint; ignored where
// unsupported.
void AdviseHugePages(void* data, size_t size);

}  // namespace tessaline::platform
