#include "export/export_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <utility>

namespace pindaro {
namespace {

// Linux gives up on a chain of links at the same length.
constexpr int kMaxLinks = 40;
constexpr std::string_view kTempPrefix = ".pindaro-";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The file a chain of symbolic links ends at, which need not exist yet (the
// export then creates it); nothing for a chain that loops or cannot be read.
std::optional<std::string> FinalTarget(std::string path) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string to(PATH_MAX, '\0');
    const ssize_t got = ::readlink(path.c_str(), to.data(), to.size());
    if (got <= 0 || static_cast<std::size_t>(got) == to.size()) return std::nullopt;
    to.resize(static_cast<std::size_t>(got));
    // A relative link is read from the folder that holds the link.
    path = to.front() == '/' ? to : InFolder(FolderOf(path), to);
  }
  return std::nullopt;
}

// The process umask, read without changing it (changing it, even briefly, would
// race with any other thread that creates files).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// Short and fixed in length, so that it fits in any folder whatever the length
// of the export's own name; hidden, so that a folder listing does not show it
// in the moment it exists.
std::string TempName() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string name(kTempPrefix);
  for (int i = 0; i < 6; ++i) name += kChars[pick(random)];
  return name;
}

std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

ExportFile::~ExportFile() { Abandon(); }

void ExportFile::Abandon() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    SetTempPath({});
  }
}

bool ExportFile::Open(const std::string& path) {
  const std::optional<std::string> target = FinalTarget(path);
  if (!target) return false;
  target_ = *target;
  folder_ = FolderOf(target_);

  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists) {
    // A folder, a device or a pipe is not an export to replace.
    if (!S_ISREG(old.st_mode)) return false;
    // A read-only export is the user's way of keeping it. Root passes every
    // access check, so a file without any write bit counts as read-only too.
    if ((old.st_mode & 0222) == 0) return false;
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return false;
  }
  const mode_t mode = exists ? (old.st_mode & 07777) : (0644 & ~CurrentUmask());

  int err = OpenUnnamed();
  // Filesystems and kernels without O_TMPFILE say so in one of these ways.
  if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL) err = OpenNamed();
  if (err == 0) {
    // The temporary file starts private; it gets the mode of the export it
    // replaces, or that of a newly created file.
    if (::fchmod(fd_, mode) == 0) return true;
    Abandon();
    return false;
  }
  // The folder takes no new file, but the export itself may be written: the
  // best that folder allows, though the old content cannot be kept meanwhile.
  if (exists && (err == EACCES || err == EPERM || err == EROFS)) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    inPlace_ = fd_ >= 0;
    return inPlace_;
  }
  return false;
}

int ExportFile::OpenUnnamed() {
#ifdef O_TMPFILE
  const int fd = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  // It is linked in through /proc at the end; without /proc it never could be.
  struct stat st {};
  if (::stat(ProcFdPath(fd).c_str(), &st) != 0) {
    ::close(fd);
    return EOPNOTSUPP;
  }
  fd_ = fd;
  unnamed_ = true;
  return 0;
#else
  return EOPNOTSUPP;
#endif
}

int ExportFile::OpenNamed() {
  std::string name = InFolder(folder_, std::string(kTempPrefix) + "XXXXXX");
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  fd_ = fd;
  SetTempPath(std::move(name));
  return 0;
}

// linkat cannot replace a file, so the unnamed file gets a fresh name first and
// is renamed over the export like a named one.
int ExportFile::LinkUnnamed() {
  const std::string proc = ProcFdPath(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = InFolder(folder_, TempName());
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      SetTempPath(std::move(name));
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int ExportFile::Write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = ::write(fd_, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(put));
    written_ += static_cast<std::uint64_t>(put);
  }
  // The disk starts on what is written while the rest is still being made,
  // so that the closing fsync waits for the last few megabytes only. Where
  // this is not offered, the fsync does it all.
  constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;
  if (written_ - flushedTo_ >= kWritebackStep) {
    ::sync_file_range(fd_, static_cast<off_t>(flushedTo_), static_cast<off_t>(written_ - flushedTo_),
                      SYNC_FILE_RANGE_WRITE);
    flushedTo_ = written_;
  }
  return 0;
}

int ExportFile::Commit() {
  // On the disk before the rename, so that a crash cannot leave an empty
  // export in place of the old one.
  if (::fsync(fd_) != 0) return errno;
  if (unnamed_) {
    if (const int err = LinkUnnamed()) return err;
  }
  if (::close(std::exchange(fd_, -1)) != 0) return errno;
  if (inPlace_) return 0;
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return errno;
  SetTempPath({});
  return 0;
}

void ExportFile::SetTempPath(std::string path) {
  tempPath_ = std::move(path);
  if (onTempFile_) onTempFile_(tempPath_);
}

}  // namespace pindaro
