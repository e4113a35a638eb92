/*
 * Decides a data file's kind from its head. JudgeHead tests for a WOD header first, then scans the
 * lines before any FEND for an archive line, then falls back to a FEND for KISS. It answers
 * NeedMore while more bytes could change the verdict. SniffDataFilePath reads until JudgeHead
 * stops asking, and KindOfHead folds the verdict into the three kinds callers use.
 */
#include "core/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/file_handle.h"

namespace pindaro {
namespace {

constexpr std::size_t kWodHeaderBytes = 11;

bool WodHeader(ByteView head) {
  // head[9] and head[10] are bytes 10 and 11 as the rule in file_kind.h counts them.
  return head.size() >= kWodHeaderBytes && head[9] == 0 && head[10] >= 1 && head[10] <= 100;
}

// The first byte of the line after the one that ends at `end`.
std::size_t NextLine(std::string_view text, std::size_t end) {
  if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return end + 2;
  return end + 1;
}

}  // namespace

HeadKind JudgeHead(ByteView head, bool whole) {
  if (head.size() < kWodHeaderBytes && !whole) return HeadKind::NeedMore;
  if (WodHeader(head)) return HeadKind::Wod;
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  const std::size_t looked = std::min(text.size(), kSniffBytes);
  // Lines are scanned only up to the first FEND within kSniffBytes.
  const std::size_t fend = text.substr(0, looked).find('\xC0');
  const std::size_t limit = std::min(looked, fend);
  for (std::size_t at = 0; at < limit;) {
    const auto from = text.begin() + static_cast<std::ptrdiff_t>(at);
    const auto end = static_cast<std::size_t>(std::find_if(from, text.end(), IsArchiveLineEnd) - text.begin());
    // Only a line that begins with its year is read on to its end.
    if (text[at] < '0' || text[at] > '9') {
      // A line that does not start with a digit is never parsed; the scan stops when its end lies
      // at or past the limit.
      if (end >= limit) break;
    } else {
      // A digit-led line that runs off an incomplete head may still parse, so more bytes are asked
      // for, unless the line is already too long to be a frame.
      if (end == text.size() && !whole && end - at <= kMaxArchiveLineBytes) return HeadKind::NeedMore;
      if (end - at <= kMaxArchiveLineBytes && ParseArchiveLine(text.substr(at, end - at))) return HeadKind::Archive;
    }
    at = NextLine(text, end);
  }
  if (fend != std::string_view::npos) return HeadKind::Kiss;
  // A short head that is not the whole file may still hold a FEND later.
  if (!whole && text.size() < kSniffBytes) return HeadKind::NeedMore;
  return HeadKind::Unknown;
}

DataFileKind KindOfHead(HeadKind head) {
  switch (head) {
    case HeadKind::Wod: return DataFileKind::Wod;
    case HeadKind::Kiss:
    case HeadKind::Archive: return DataFileKind::Capture;
    case HeadKind::NeedMore:
    case HeadKind::Unknown: break;
  }
  return DataFileKind::Unknown;
}

DataFileKind SniffDataFile(ByteView bytes) { return KindOfHead(JudgeHead(bytes, true)); }

SniffResult SniffDataFilePath(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return {DataFileKind::Unknown, std::strerror(errno)};
  struct stat st {};
  if (::fstat(file.get(), &st) == 0 && S_ISDIR(st.st_mode)) return {DataFileKind::Unknown, std::strerror(EISDIR)};
  // Most files tell by their first block; a long first line is read on.
  std::vector<std::uint8_t> head(kMaxHeadBytes);
  std::size_t filled = 0;
  HeadKind kind = HeadKind::NeedMore;
  while (kind == HeadKind::NeedMore) {
    // The first read fills the buffer to kSniffBytes, and each later read asks for the rest of the
    // buffer.
    const std::size_t want = filled < kSniffBytes ? kSniffBytes : head.size();
    const ssize_t got = ::read(file.get(), head.data() + filled, want - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {DataFileKind::Unknown, std::strerror(errno)};
    }
    filled += static_cast<std::size_t>(got);
    // A zero read means end of file. A full buffer is also treated as whole, so the loop cannot
    // ask forever.
    kind = JudgeHead(ByteView(head.data(), filled), got == 0 || filled == head.size());
  }
  return {KindOfHead(kind), {}, kind == HeadKind::Archive};
}

}  // namespace pindaro
