#include "cli/listings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/report.h"
#include "cli/write_all.h"
#include "core/text.h"
#include "tlm/capture_dump.h"
#include "tlm/capture_reader.h"
#include "tlm/frame_sink.h"

namespace pindaro::cli {
namespace {

// The frames of one file, printed as they close: each is a line waiting in
// the output until the block it came in has been read.
class ListingPrinter final : public FrameSink {
 public:
  ListingPrinter(Output& out, Listing listing, std::string file)
      : out_(out), listing_(listing), file_(std::move(file)) {}

  void OnFrame(const ClosedFrame& frame) override {
    counts_.Count(frame);
    if (listing_ == Listing::Frames) {
      out_.Line(ListingText(frame.line));
    } else if (frame.stored) {
      if (listing_ == Listing::DumpReceived)
        AppendCaptureDumpLine(out_.Pending(), counts_.stored, frame.source, frame.payload, frame.receivedMs);
      else
        AppendCaptureDumpLine(out_.Pending(), counts_.stored, frame.source, frame.payload);
      out_.Pending() += '\n';
    }
  }

  void OnMalformed(MalformedFrame) override { counts_.CountMalformed(); }
  void OnBadLine(std::int64_t line) override { ReportBadArchiveLine(file_, line); }

  const FrameCounts& counts() const { return counts_; }

 private:
  Output& out_;
  Listing listing_;
  std::string file_;
  FrameCounts counts_;
};

}  // namespace

// Each block's lines are printed before the next is read, and nothing of a
// frame is kept once its line is written, so a capture of any size (or an
// endless stream) is listed in bounded memory. Frames read before a fault are
// listed, then the counts, then the fault.
int ListCaptures(Listing listing, const std::vector<std::string>& files) {
  Output out(STDOUT_FILENO);
  int status = 0;
  for (const std::string& file : files) {
    ListingPrinter printer(out, listing, file);
    const auto error = StreamCaptureFile(file, printer, [&out](std::int64_t) { return out.Flush(); });
    if (out.error() != 0) {
      // Nothing more can be listed: the other files are left alone.
      Report("standard output", std::strerror(out.error()));
      return 1;
    }
    if (error && error->NothingRead()) {
      Report(file, error->reason);
      status = 1;
      continue;
    }
    const FrameCounts& counts = printer.counts();
    const std::string line = "pindaro-cli: " + ReadableExcerpt(file, std::string::npos) + ": " +
                             std::to_string(counts.framesRead) + " frames read, " + std::to_string(counts.stored) +
                             " stored, " + std::to_string(counts.malformed) + " malformed\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (error) {
      Report(file, error->reason);
      status = 1;
    }
  }
  return status;
}

}  // namespace pindaro::cli
