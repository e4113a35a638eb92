#include "cli/record.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <variant>

#include "cli/report.h"
#include "core/file_handle.h"
#include "core/text.h"
#include "tlm/kiss_recorder.h"

namespace pindaro::cli {
namespace {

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

}  // namespace

int Record(const std::string& sourceText, const std::string& file, bool once) {
  auto parsed = ParseKissSource(sourceText);
  if (const auto* why = std::get_if<std::string>(&parsed)) {
    Report(sourceText, *why);
    return 2;
  }
  const KissSource& source = std::get<KissSource>(parsed);

  // The file first: nothing is heard that could not be kept.
  bool created = false;
  const FileHandle out(OpenCaptureForAppend(file, &created));
  if (out.get() < 0) {
    Report(file, std::strerror(errno));
    return 1;
  }
  const FileHandle stop = StopSignals();
  if (stop.get() < 0) {
    Report(sourceText, std::string("cannot wait for signals: ") + std::strerror(errno));
    return 1;
  }

  // Whoever reads the listing may stop reading (a pipe into head, a closed
  // terminal); the recording goes on without it.
  ::signal(SIGPIPE, SIG_IGN);
  bool listing = true;
  RecordEvents events;
  events.onFrame = [&listing](const std::string& line, const std::string* time) {
    if (!listing) return;
    // Calls come over the air: a control byte in one is shown, not obeyed.
    std::string text = ReadableExcerpt(line, std::string::npos);
    if (time != nullptr) text += "\t" + *time;
    text += '\n';
    listing = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  };
  events.onNotice = [&](const std::string& notice) {
    Report(sourceText, notice == "connected" ? "connected; recording to " + file : notice);
  };

  const RecordResult r = RecordKiss(source, out.get(), stop.get(), once, events);
  if (r.end == RecordEnd::OpenFailed) {
    // Nothing was heard: a file made for the recording goes again.
    if (created) ::unlink(file.c_str());
    Report(sourceText, r.reason);
    return 1;
  }
  if (r.end == RecordEnd::LinkEnded) Report(sourceText, r.reason);
  Report(file, std::to_string(r.bytes) + " bytes received, " + std::to_string(r.framesRead) + " frames read, " +
                      std::to_string(r.stored) + " stored, " + std::to_string(r.malformed) + " malformed");
  if (r.end == RecordEnd::FileFailed) {
    Report(file, r.reason);
    return 1;
  }
  return r.end == RecordEnd::LinkEnded && r.linkError ? 1 : 0;
}

}  // namespace pindaro::cli
