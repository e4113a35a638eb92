#include "tlm/capture_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "core/file_handle.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {
namespace {

// Large enough that read calls and progress reports cost nothing next to the
// frames, small enough that a window lets its events run many times a second.
constexpr std::size_t kBlock = std::size_t{1} << 20;

bool InAddressRange(std::uint8_t code) { return code >= 48 && code <= 90; }

void AppendAddressChars(std::string& out, ByteView bytes) {
  for (const std::uint8_t b : bytes) {
    const std::uint8_t code = Ax25Char(b);
    if (InAddressRange(code)) out += static_cast<char>(code);
  }
}

std::string AtOffset(std::int64_t offset) {
  return " (byte offset " + std::to_string(offset) + ")";
}

// Feeds one block and reports. Returns the error that stops the read, if any.
class CaptureRun {
 public:
  CaptureRun(CaptureResult& result, const CaptureProgressFn& progress, std::string path)
      : result_(result), progress_(progress), path_(std::move(path)), decoder_(result.file) {}

  std::optional<CaptureError> Feed(ByteView block) {
    try {
      decoder_.Feed(block);
    } catch (const std::bad_alloc&) {
      return Error(CaptureErrorKind::TooLarge, "not enough memory for the frames");
    }
    offset_ += static_cast<std::int64_t>(block.size());
    if (result_.file.Stored() > std::numeric_limits<std::int32_t>::max()) {
      return Error(CaptureErrorKind::TooLarge, "the file holds more than 2147483647 stored frames");
    }
    return Report();
  }

  std::optional<CaptureError> Report() {
    if (!progress_) return std::nullopt;
    const CaptureFile& f = result_.file;
    const std::span<const std::string> lines(f.lines);
    const CaptureProgress p{offset_, f.framesRead, f.Stored(), lines.subspan(reported_)};
    reported_ = lines.size();
    if (progress_(p)) return std::nullopt;
    return Error(CaptureErrorKind::Cancelled, "reading was cancelled");
  }

  CaptureError Error(CaptureErrorKind kind, const std::string& what) const {
    return CaptureError{kind, offset_, path_, what + AtOffset(offset_)};
  }

  std::int64_t offset() const { return offset_; }

 private:
  CaptureResult& result_;
  const CaptureProgressFn& progress_;
  std::string path_;
  KissDecoder decoder_;
  std::int64_t offset_ = 0;
  std::size_t reported_ = 0;
};

}  // namespace

std::string DestinationText(ByteView destination7) {
  std::string text;
  AppendAddressChars(text, destination7);
  return text;
}

std::string SourceText(ByteView source7) {
  std::string text;
  if (source7.empty()) return text;
  const std::uint8_t first = Ax25Char(source7[0]);
  if (first != 0) text += static_cast<char>(first);
  AppendAddressChars(text, source7.subspan(1));
  return text;
}

UserMessage CaptureError::Message() const {
  return UserMessage{"Cannot read the TLM capture file " + path + ":\n" + reason + ".",
                     std::string(kCaptureErrorTitle), MessageIcon::Error};
}

CaptureResult ReadCaptureFile(const std::string& path, const CaptureProgressFn& progress) {
  CaptureResult result;
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    result.error = CaptureError{CaptureErrorKind::OpenFailed, 0, path, std::strerror(errno)};
    return result;
  }
  CaptureRun run(result, progress, path);
  // A small file gets a buffer of its size: a whole block for every little
  // capture would cost more than reading it.
  std::size_t bufferSize = kBlock;
  struct stat st {};
  if (::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<std::uint64_t>(st.st_size) < kBlock) {
    bufferSize = static_cast<std::size_t>(st.st_size) + 1;
  }
  ByteString buffer(bufferSize);
  for (;;) {
    // Fill the whole block (short reads of pipes included), so the file and
    // memory readers see the same blocks.
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      const ssize_t got = ::read(file.get(), buffer.data() + filled, buffer.size() - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        const int code = errno;
        if (auto e = run.Feed(ByteView(buffer.data(), filled))) {
          result.error = std::move(e);
        } else {
          result.error = run.Error(CaptureErrorKind::ReadFailed,
                                   std::string("read error: ") + std::strerror(code));
        }
        return result;
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (filled == 0) break;
    if (auto e = run.Feed(ByteView(buffer.data(), filled))) {
      result.error = std::move(e);
      return result;
    }
    if (filled < buffer.size()) break;
  }
  if (run.offset() == 0) result.error = run.Report();
  return result;
}

CaptureResult ParseCaptureBytes(ByteView bytes, const CaptureProgressFn& progress) {
  CaptureResult result;
  CaptureRun run(result, progress, std::string());
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
    if (auto e = run.Feed(bytes.subspan(at, std::min(kBlock, bytes.size() - at)))) {
      result.error = std::move(e);
      return result;
    }
  }
  if (bytes.empty()) result.error = run.Report();
  return result;
}

void CommitCaptureFile(SharedState& state, CaptureFile&& file, const std::string& path) {
  state.gInputFileName = path;
  state.gRecordCount = static_cast<std::int32_t>(file.sources.size());
  state.gRecords = std::move(file.records);
  state.gRecordSource = std::move(file.sources);
  state.gDataLoaded = true;
  state.gLoadedKind = DataKind::Tlm;
}

}  // namespace pindaro
