#include "core/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/archive_line.h"
#include "core/file_handle.h"

namespace pindaro {
namespace {

constexpr std::size_t kWodHeaderBytes = 11;

bool WodHeader(ByteView head) {
  return head.size() >= kWodHeaderBytes && head[9] == 0 && head[10] >= 1 && head[10] <= 100;
}

}  // namespace

DataFileKind SniffDataFile(ByteView head) {
  if (head.empty()) return DataFileKind::Unknown;
  if (WodHeader(head)) return DataFileKind::Wod;
  const ByteView sniffed = head.first(std::min(head.size(), kSniffBytes));
  if (std::find(sniffed.begin(), sniffed.end(), std::uint8_t{0xC0}) != sniffed.end()) return DataFileKind::Capture;
  // A frame archive holds the same frames as text.
  if (LooksLikeArchive(std::string_view(reinterpret_cast<const char*>(sniffed.data()), sniffed.size()),
                       head.size() < kSniffBytes))
    return DataFileKind::Capture;
  return DataFileKind::Unknown;
}

SniffResult SniffDataFilePath(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return {DataFileKind::Unknown, std::strerror(errno)};
  struct stat st {};
  if (::fstat(file.get(), &st) == 0 && S_ISDIR(st.st_mode)) return {DataFileKind::Unknown, std::strerror(EISDIR)};
  std::uint8_t head[kSniffBytes];
  std::size_t filled = 0;
  while (filled < sizeof head) {
    const ssize_t got = ::read(file.get(), head + filled, sizeof head - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {DataFileKind::Unknown, std::strerror(errno)};
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return {SniffDataFile(ByteView(head, filled)), {}};
}

}  // namespace pindaro
