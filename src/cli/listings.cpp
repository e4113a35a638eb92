#include "cli/listings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/report.h"
#include "core/text.h"
#include "tlm/capture_dump.h"
#include "tlm/capture_reader.h"

namespace pindaro::cli {
namespace {

// Standard output, written a block of lines at a time with write(2) itself:
// a full disk or a closed descriptor is known at the block it hits, with its
// reason, rather than lost in a stream's buffer.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}

  void Line(std::string_view text) {
    pending_ += text;
    pending_ += '\n';
  }

  // Writes what is pending; false once a write has failed (`error()` says why).
  bool Flush() {
    if (error_ != 0) return false;
    for (std::size_t at = 0; at < pending_.size();) {
      const ssize_t put = ::write(fd_, pending_.data() + at, pending_.size() - at);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        error_ = put < 0 ? errno : EIO;
        break;
      }
      at += static_cast<std::size_t>(put);
    }
    // The next block's lines start afresh, whatever this one held.
    std::string().swap(pending_);
    return error_ == 0;
  }

  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
  std::string pending_;
};

// Nothing of the file could be read: it did not open, or its first read
// failed (a folder). Its counts would only say nothing was there.
bool NothingRead(const CaptureError& e) {
  return e.kind == CaptureErrorKind::OpenFailed || (e.kind == CaptureErrorKind::ReadFailed && e.byteOffset == 0);
}

}  // namespace

// Each block's lines are printed and let go before the next is read, so a
// capture of any size (or an endless stream) is listed in bounded memory.
// Frames read before a fault are listed, then the counts, then the fault.
int ListCaptures(const std::string& command, const std::vector<std::string>& files) {
  const bool dump = command == "dump";
  Output out(STDOUT_FILENO);
  int status = 0;
  for (const std::string& file : files) {
    CaptureFile frames;
    std::int64_t stored = 0;
    const auto error = StreamCaptureFile(file, frames, [&](const CaptureFile& f, std::int64_t) {
      if (dump) {
        for (std::size_t k = 0; k < f.records.size(); ++k)
          out.Line(CaptureDumpLine(++stored, f.sources[k], f.records[k]));
      } else {
        for (const std::string& line : f.lines) out.Line(ListingText(line));
        stored += f.Stored();
      }
      return out.Flush();
    });
    if (out.error() != 0) {
      // Nothing more can be listed: the other files are left alone.
      Report("standard output", std::strerror(out.error()));
      return 1;
    }
    if (error && NothingRead(*error)) {
      Report(file, error->reason);
      status = 1;
      continue;
    }
    const std::string counts = "pindaro-cli: " + ReadableExcerpt(file, std::string::npos) + ": " +
                               std::to_string(frames.framesRead) + " frames read, " + std::to_string(stored) +
                               " stored, " + std::to_string(frames.malformed) + " malformed\n";
    std::fwrite(counts.data(), 1, counts.size(), stderr);
    if (error) {
      Report(file, error->reason);
      status = 1;
    }
  }
  return status;
}

}  // namespace pindaro::cli
