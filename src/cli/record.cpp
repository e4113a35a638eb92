#include "cli/record.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <variant>

#include "archive/archive_writer.h"
#include "archive/pending_imports.h"
#include "archive/sqlite_archive.h"
#include "cli/record_output.h"
#include "cli/report.h"
#include "core/file_handle.h"
#include "core/text.h"
#include "tlm/kiss_recorder.h"
#include "tlm/rudak_frames.h"

namespace pindaro::cli {
namespace {

// Lines of the listing kept waiting for a reader that has stopped reading.
constexpr std::size_t kListingBound = std::size_t{1} << 20;
constexpr std::size_t kNoticeBound = std::size_t{64} << 10;
// At the end, output that has not moved for this long is given up: the data
// is on the disk by then, and a terminal under Ctrl-S may stay so for good.
constexpr int kOutputPatienceMs = 2000;

// The signals that end a recording arrive as readable bytes on one
// descriptor, so the recorder waits for them and the link in one place and
// never stops between writing a piece and syncing it. A signal the caller
// ignores (as under nohup) stays ignored.
FileHandle StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  return FileHandle(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
}

// The signal that ended the recording is taken off the descriptor, so that
// only a further one cuts the last of the output short.
void TakeSignals(int stopFd) {
  signalfd_siginfo info;
  while (::read(stopFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
}

std::string DroppedText(std::int64_t lines) {
  return "not read in time; " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " of the listing dropped";
}

// Every frame, once it is on the disk, goes to the archive as well, under
// the capture's absolute path. What fails there is said and remembered for
// the exit status; the recording goes on, as the capture keeps everything.
class ArchiveFrames final : public FrameSink {
 public:
  ArchiveFrames(const std::string& archive, const std::string& capture) : capture_(Absolute(capture)) {
    ArchiveWriter::Events events{.unavailable = [this](const std::string& why) { Fail("archive", why); },
                                 .failed = [this](const std::string& why) { Fail("archive", why); },
                                 .behind = [](const std::string& what) { Report("archive", what); }};
    writer_ = std::make_unique<ArchiveWriter>([archive] { return OpenSqliteArchive(archive); }, std::move(events),
                                              ArchiveWriter::Clocks{},
                                              ArchiveWriter::Limits{.pendingList = PendingListOf(archive)});
  }
  void OnFrame(const ClosedFrame& frame) override {
    std::optional<std::int64_t> time;
    if (frame.stored) {
      if (const auto seconds = FrameSeconds(frame.payload)) time = *seconds;
    }
    writer_->AddFrame(capture_, frame.frame, time, frame.receivedMs);
  }
  void OnMalformed(MalformedFrame /*why*/) override {}
  // Everything heard is written before the counts are said.
  bool Finish() {
    writer_->PassEnded(capture_);
    writer_->WaitIdle();
    writer_.reset();
    const std::lock_guard<std::mutex> hold(lock_);
    return !failed_;
  }

 private:
  static std::string Absolute(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
  }
  void Fail(const std::string& subject, const std::string& why) {
    const std::lock_guard<std::mutex> hold(lock_);
    failed_ = true;
    Report(subject, why);
  }

  std::string capture_;
  std::mutex lock_;
  bool failed_ = false;
  std::unique_ptr<ArchiveWriter> writer_;
};

}  // namespace

int Record(const std::string& sourceText, const std::string& file, bool once, bool receiveTimes,
           const std::optional<std::string>& archive) {
  auto parsed = ParseKissSource(sourceText);
  if (const auto* why = std::get_if<std::string>(&parsed)) {
    Report(sourceText, *why);
    return 2;
  }
  KissSource& source = std::get<KissSource>(parsed);
  source.markReceiveTimes = receiveTimes;

  // The signals before the file: a stop from here on is the recorder's to
  // handle, and a file made for the recording is never left behind by one.
  const FileHandle stop = StopSignals();
  if (stop.get() < 0) {
    Report(sourceText, std::string("cannot wait for signals: ") + std::strerror(errno));
    return 1;
  }
  // Whoever reads the listing may stop reading (a pipe into head, a closed
  // terminal); the recording goes on without it.
  ::signal(SIGPIPE, SIG_IGN);
  PendingOutput out(STDOUT_FILENO, kListingBound);
  PendingOutput err(STDERR_FILENO, kNoticeBound);
  const auto say = [&err](const std::string& subject, const std::string& reason) {
    err.Put(ReportLine(subject, reason));
  };
  const auto end = [&](int status) {
    err.Drain(stop.get(), kOutputPatienceMs);
    return status;
  };

  // The file first: nothing is heard that could not be kept.
  auto opened = CaptureSink::Open(file);
  if (const auto* failure = std::get_if<CaptureOpenError>(&opened)) {
    say(file, failure->reason);
    return end(1);
  }
  CaptureSink& sink = std::get<CaptureSink>(opened);

  RecordEvents events;
  events.onFrame = [&](const std::string& line, const std::string* time) {
    // Calls come over the air: a control byte in one is shown, not obeyed.
    std::string text = ReadableExcerpt(line, std::string::npos);
    if (time != nullptr) text += "\t" + *time;
    text += '\n';
    out.Put(std::move(text));
    if (const std::int64_t dropped = out.DroppedOnceCaughtUp(); dropped > 0)
      say("standard output", DroppedText(dropped));
  };
  events.onNotice = [&](const RecordNotice& notice) {
    switch (notice.kind) {
      case RecordNotice::Kind::Connected: say(sourceText, "connected; recording to " + file); break;
      case RecordNotice::Kind::FileMadeAgain: say(file, notice.Text()); break;
      default: say(sourceText, notice.Text()); break;
    }
  };

  std::optional<ArchiveFrames> kept;
  if (archive) {
    kept.emplace(*archive, file);
    events.frames = &*kept;
  }
  const RecordResult r = RecordKiss(source, sink, stop.get(), once, events);
  TakeSignals(stop.get());
  const bool archived = !kept || kept->Finish();
  // A file made for the recording that got no byte goes again.
  sink.RemoveIfUnused();
  if (r.end == RecordEnd::OpenFailed) {
    say(sourceText, r.reason);
    return end(1);
  }
  if (r.end == RecordEnd::LinkEnded) say(sourceText, r.reason);
  // The listing goes out before the counts that close it, as far as it can.
  out.Drain(stop.get(), kOutputPatienceMs);
  if (const std::int64_t dropped = out.Close(); dropped > 0) say("standard output", DroppedText(dropped));
  // A reader that went away (a pipe into head) ended the listing on purpose;
  // any other failure lost lines the caller asked for.
  const int outError = out.Error();
  const bool outFailed = outError != 0 && outError != EPIPE;
  if (outFailed) say("standard output", std::strerror(outError));
  say(file, std::to_string(r.bytes) + " bytes received, " + std::to_string(r.framesRead) + " frames read, " +
                std::to_string(r.stored) + " stored, " + std::to_string(r.malformed) + " malformed");
  if (r.end == RecordEnd::FileFailed) {
    say(file, r.reason);
    return end(1);
  }
  return end((r.end == RecordEnd::LinkEnded && r.linkError) || outFailed || !archived ? 1 : 0);
}

}  // namespace pindaro::cli
