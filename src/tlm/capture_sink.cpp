#include "tlm/capture_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/file_kind.h"

namespace pindaro {
namespace {

constexpr char kLocked[] = "another recording is writing this file";
constexpr char kRemoved[] = "the file was removed during the recording";

// A new name must survive a power cut as well as the bytes.
void SyncFolderOf(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::absolute(path, ec).parent_path();
  if (ec) return;
  FileHandle dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether PATH still names the file open as `fd`.
bool StillNamed(int fd, const std::string& path) {
  struct stat mine {
  }, named{};
  return ::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &named) == 0 && SameFile(mine, named);
}

enum class Lock { Taken, Busy, Stale };

// The lock goes with the open file, so it ends with the process however that
// ends. A recording that gave the file up (removing it) before this one got
// the lock leaves this one holding a file with no name: Stale, open again.
Lock TakeLock(int fd, const std::string& path) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  // A file system without locks (some network mounts) is recorded to unguarded.
  if (rc != 0 && errno == EWOULDBLOCK) return Lock::Busy;
  return StillNamed(fd, path) ? Lock::Taken : Lock::Stale;
}

CaptureOpenError OpenError(CaptureOpenErrorKind kind, std::string reason) { return {kind, std::move(reason)}; }

}  // namespace

std::variant<CaptureSink, CaptureOpenError> CaptureSink::Open(const std::string& path) {
  // Non-blocking, so that a FIFO without a reader is refused at once rather
  // than waited for; Append waits for a full one where a stop can reach it.
  const int flags = O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  for (int attempt = 0; attempt < 10; ++attempt) {
    // Read access too, for making the file again should it be removed; but
    // opened for reading a FIFO would be its own reader.
    struct stat before {};
    const bool regular = ::stat(path.c_str(), &before) != 0 || S_ISREG(before.st_mode);
    FileHandle fd(::open(path.c_str(), flags | (regular ? O_RDWR : O_WRONLY)));
    if (fd.get() < 0 && regular && errno == EACCES) fd.reset(::open(path.c_str(), flags | O_WRONLY));
    bool created = false;
    if (fd.get() < 0 && errno == ENOENT) {
      fd.reset(::open(path.c_str(), flags | O_RDWR | O_CREAT | O_EXCL, 0666));
      if (fd.get() < 0 && errno == EEXIST) continue;  // made by someone else meanwhile: open that
      created = fd.get() >= 0;
    }
    if (fd.get() < 0) {
      if (errno == ENXIO) return OpenError(CaptureOpenErrorKind::NoReader, "no process is reading this FIFO");
      return OpenError(CaptureOpenErrorKind::CannotOpen, std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return OpenError(CaptureOpenErrorKind::CannotOpen, std::strerror(errno));
    if (S_ISFIFO(st.st_mode) && regular) continue;  // a FIFO took the name meanwhile
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
      // Appending KISS bytes to another kind of file would spoil it: a WOD
      // file would then read as thousands of bogus records.
      const SniffResult sniff = SniffDataFilePath(path);
      if (sniff.kind == DataFileKind::Wod)
        return OpenError(CaptureOpenErrorKind::NotACapture,
                         "this is a WOD file, not a capture; nothing was added to it");
      // A frame archive would read the KISS bytes after it as bad lines.
      if (sniff.archive)
        return OpenError(CaptureOpenErrorKind::NotACapture,
                         "this is a frame archive, not a KISS capture; nothing was added to it");
      if (sniff.kind != DataFileKind::Capture)
        return OpenError(CaptureOpenErrorKind::NotACapture,
                         "this file holds something other than a KISS capture; nothing was added to it");
    }
    if (S_ISREG(st.st_mode)) {
      const Lock lock = TakeLock(fd.get(), path);
      // Even a file this run made is left alone then: the other recording has it.
      if (lock == Lock::Busy) return OpenError(CaptureOpenErrorKind::Locked, kLocked);
      if (lock == Lock::Stale) continue;
    }
    if (created) SyncFolderOf(path);
    return CaptureSink(path, std::move(fd), created);
  }
  return OpenError(CaptureOpenErrorKind::CannotOpen, std::strerror(EEXIST));
}

CaptureSink::Put CaptureSink::Append(ByteView bytes, int stopFd) {
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t put = ::write(fd_.get(), bytes.data() + at, bytes.size() - at);
    if (put >= 0) {
      at += static_cast<std::size_t>(put);
      appended_ += put;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Fail(std::strerror(errno));
      return Put::Failed;
    }
    pollfd waits[2] = {{fd_.get(), POLLOUT, 0}, {stopFd, POLLIN, 0}};
    int ready;
    do {
      ready = ::poll(waits, stopFd >= 0 ? 2 : 1, -1);
    } while (ready < 0 && errno == EINTR);
    if (stopFd >= 0 && (waits[1].revents & POLLIN)) return Put::Stopped;
  }
  return Put::Done;
}

CaptureSink::Sync CaptureSink::MakeDurable() {
  // A pipe or a terminal given as the file cannot be synced, and need not be.
  if (::fdatasync(fd_.get()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
    Fail(std::strerror(errno));
    return Sync::Failed;
  }
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) {
    Fail(std::strerror(errno));
    return Sync::Failed;
  }
  if (!S_ISREG(st.st_mode) || st.st_nlink > 0) return Sync::Synced;
  return MakeAgain(st.st_size) ? Sync::MadeAgain : Sync::Failed;
}

// The open descriptor still holds every byte of a removed file: they are
// copied into a new file at the same path, which is then written instead.
bool CaptureSink::MakeAgain(off_t size) {
  const std::string cannot = std::string(kRemoved) + " and cannot be made again: ";
  if ((::fcntl(fd_.get(), F_GETFL) & O_ACCMODE) == O_WRONLY) return Fail(cannot + "it cannot be read back");
  FileHandle fresh(
      ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666));
  if (fresh.get() < 0) return Fail(cannot + std::strerror(errno));
  switch (TakeLock(fresh.get(), path_)) {
    case Lock::Taken: break;
    case Lock::Busy: return Fail(std::string(kRemoved) + "; " + kLocked);
    case Lock::Stale: return Fail(cannot + std::strerror(ENOENT));
  }
  std::vector<std::uint8_t> buffer(std::size_t{64} << 10);
  off_t copied = 0;
  while (copied < size) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<off_t>(size - copied, static_cast<off_t>(buffer.size())));
    const ssize_t got = ::pread(fd_.get(), buffer.data(), want, copied);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail(cannot + std::strerror(errno));
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const ssize_t put = ::write(fresh.get(), buffer.data() + at, static_cast<std::size_t>(got - at));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return Fail(cannot + std::strerror(errno));
      at += put;
    }
    copied += got;
  }
  if (::fsync(fresh.get()) != 0) return Fail(cannot + std::strerror(errno));
  SyncFolderOf(path_);
  fd_ = std::move(fresh);
  madeAgainWith_ = copied;
  return true;
}

ByteString CaptureSink::Tail(std::size_t most) const {
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode) || (::fcntl(fd_.get(), F_GETFL) & O_ACCMODE) == O_WRONLY)
    return {};
  const auto size = static_cast<std::size_t>(st.st_size);
  const std::size_t want = std::min(most, size);
  ByteString tail(want);
  std::size_t have = 0;
  while (have < want) {
    const ssize_t got = ::pread(fd_.get(), tail.data() + have, want - have, static_cast<off_t>(size - want + have));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {};
    have += static_cast<std::size_t>(got);
  }
  return tail;
}

bool CaptureSink::RemoveIfUnused() {
  if (!created_ || fd_.get() < 0 || appended_ != 0) return false;
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0 || st.st_size != 0) return false;
  // Only while this file still has the name, and with the lock still held, so
  // that another recording's file is never the one removed.
  if (!StillNamed(fd_.get(), path_)) return false;
  return ::unlink(path_.c_str()) == 0;
}

bool CaptureSink::Fail(std::string reason) {
  error_ = std::move(reason);
  return false;
}

}  // namespace pindaro
