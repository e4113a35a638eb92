#include "tlm/kiss_recorder.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "tlm/capture_bytes.h"
#include "tlm/capture_dump.h"
#include "tlm/frame_decoder.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {
namespace {

constexpr std::size_t kPiece = std::size_t{64} << 10;

std::string PauseText(int ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

// Waits `ms`, or less when `stopFd` (-1 for none) becomes readable; true then.
bool WaitStop(int stopFd, int ms) {
  pollfd p{stopFd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, stopFd >= 0 ? 1 : 0, ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (p.revents & POLLIN);
}

RecordNotice Simple(RecordNotice::Kind kind) {
  RecordNotice n;
  n.kind = kind;
  return n;
}

// The decoder's frames are reported as they close, and kept no further: a
// recording may run for days.
class Recorder final : public FrameSink {
 public:
  Recorder(CaptureSink& file, int stopFd, const RecordEvents& events, const KissSource& source,
           std::function<std::int64_t()> clockMs)
      : file_(file),
        stopFd_(stopFd),
        events_(events),
        source_(KissFrames(*this)),
        bytes_(source.kind == KissSource::Kind::Agw, source.markReceiveTimes),
        clockMs_(std::move(clockMs)),
        networked_(source.Networked()) {
    // An escaped frame takes twice its length at most: a FEND further back
    // than that ends no frame that is still to close.
    end_.Saw(file.Tail(2 * kMaxFrameBytes + 2));
  }

  // Drained: nothing left to read for now; More: the link held more than one
  // turn takes, so that a flood still lets a stop be seen; Stopped: the file
  // took no more bytes until a stop came; Broken: the link sent what its kind
  // of port never sends (`broken` says what).
  enum class Read { Drained, More, Closed, Failed, FileFailed, Stopped, Broken };

  // Takes what the link holds now, up to a megabyte. `error` is set for Failed.
  Read TakeAvailable(int fd, int& error) {
    for (int turn = 0; turn < 16;) {
      const ssize_t got = ::read(fd, buffer_, sizeof buffer_);
      if (got > 0) {
        const Read r = TakePiece(fd, ByteView(buffer_, static_cast<std::size_t>(got)), error);
        if (r != Read::More) return r;
        ++turn;
        continue;
      }
      if (got == 0) return Read::Closed;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return Read::Drained;
      error = errno;
      return Read::Failed;
    }
    return Read::More;
  }

  // A frame the link left unfinished (or an earlier recording left at the
  // end of the file) is closed off as cut, so that the next link's bytes
  // never join it. False when the file took no more.
  bool CloseOff() {
    if (fileFailed_) return false;
    const ByteString closing = end_.CloseOff();
    if (closing.empty()) return true;
    const Read r = Take(closing);
    return r == Read::More;
  }

  // Syncs, checks that the file still has its name, and fills in the counts.
  RecordResult& Finish() {
    if (!fileFailed_) Sync();
    if (fileFailed_ && result_.end != RecordEnd::FileFailed) {
      result_.end = RecordEnd::FileFailed;
      result_.reason = file_.error();
    }
    result_.bytes = file_.appended();
    result_.framesRead = counts_.framesRead;
    result_.malformed = counts_.malformed;
    result_.stored = counts_.stored;
    return result_;
  }

  RecordResult& Fail(RecordEnd end, std::string reason) {
    result_.end = end;
    result_.reason = std::move(reason);
    return Finish();
  }

  RecordResult& FailFile() { return Fail(RecordEnd::FileFailed, file_.error()); }

  // Frames that came through whole: a malformed one does not show a working link.
  std::int64_t wholeFrames() const { return counts_.framesRead - counts_.malformed; }
  // A new link: nothing half read of the last one belongs to it.
  void Restart() {
    bytes_.Restart();
    announced_ = false;
  }
  const std::string& broken() const { return broken_; }
  bool connected() const { return result_.connected; }
  bool announced() const { return announced_; }
  // The link is known to work: told once per link, before its first frame.
  void Announce() {
    announced_ = true;
    Notice(Simple(result_.connected ? RecordNotice::Kind::ConnectedAgain : RecordNotice::Kind::Connected));
    result_.connected = true;
  }
  bool Networked() const { return networked_; }
  bool AwaitingAnswer() const { return bytes_.AwaitingAnswer(); }

  void Notice(const RecordNotice& notice) const {
    if (events_.onNotice) events_.onNotice(notice);
  }

 private:
  Read TakePiece(int fd, ByteView piece, int& error) {
    if (bytes_.Unchanged()) return Take(piece);
    translated_.clear();
    // The whole messages before bytes no AGW port sends are kept all the same.
    const bool spoken = bytes_.Take(piece, Now(), translated_, broken_);
    if (!announced_ && !bytes_.AwaitingAnswer()) Announce();
    const Read r = translated_.empty() ? Read::More : Take(translated_);
    if (r != Read::More) return r;
    if (!spoken) return Read::Broken;
    if (const ByteString request = bytes_.TakeRequest(); !request.empty()) {
      // A few dozen bytes on a socket that has sent nothing else: the
      // buffer takes them whole.
      if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        error = errno != 0 ? errno : EIO;
        return Read::Failed;
      }
    }
    return Read::More;
  }

  // Written and, at a frame end, synced before the frames are decoded, so a
  // frame is reported only once it is on the disk.
  Read Take(ByteView piece) {
    const std::int64_t before = file_.appended();
    switch (file_.Append(piece, stopFd_)) {
      case CaptureSink::Put::Done: break;
      case CaptureSink::Put::Stopped: TakeWritten(piece, before); return Read::Stopped;
      case CaptureSink::Put::Failed:
        // The bytes of the piece that reached the file before it failed (a
        // full disk takes part of a piece) are decoded too: the windows show
        // every frame the file holds. No sync first: on the disk that failed
        // it would only replace the reason.
        TakeWritten(piece, before);
        fileFailed_ = true;
        return Read::FileFailed;
    }
    end_.Saw(piece);
    if (std::memchr(piece.data(), kFend, piece.size()) != nullptr && !Sync()) return Read::FileFailed;
    source_->Feed(piece);
    return Read::More;
  }

  void TakeWritten(ByteView piece, std::int64_t before) {
    const auto written = static_cast<std::size_t>(file_.appended() - before);
    if (written == 0) return;
    end_.Saw(piece.first(std::min(written, piece.size())));
    source_->Feed(piece.first(std::min(written, piece.size())));
  }

  bool Sync() {
    switch (file_.MakeDurable()) {
      case CaptureSink::Sync::Synced: break;
      case CaptureSink::Sync::MadeAgain: {
        RecordNotice notice;
        notice.kind = RecordNotice::Kind::FileMadeAgain;
        notice.bytes = file_.madeAgainWith();
        Notice(notice);
        break;
      }
      case CaptureSink::Sync::Failed: fileFailed_ = true; return false;
    }
    if (events_.onSynced) events_.onSynced(file_.appended());
    return true;
  }

  std::int64_t Now() const {
    if (clockMs_) return clockMs_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  void OnFrame(const ClosedFrame& frame) override {
    counts_.Count(frame);
    if (events_.frames != nullptr) events_.frames->OnFrame(frame);
    if (!events_.onFrame) return;
    const std::string line(frame.line);
    if (frame.stored) {
      const std::string time = FrameTimeText(frame.payload);
      events_.onFrame(line, &time);
    } else {
      events_.onFrame(line, nullptr);
    }
  }

  void OnMalformed(MalformedFrame why) override {
    counts_.CountMalformed();
    if (events_.frames != nullptr) events_.frames->OnMalformed(why);
  }

  CaptureSink& file_;
  int stopFd_;
  const RecordEvents& events_;
  std::unique_ptr<FrameDecoder> source_;
  CaptureBytes bytes_;
  KissStreamEnd end_;  // of the file, as far as it has been written
  bool announced_ = false;  // this link
  std::function<std::int64_t()> clockMs_;
  bool networked_;
  ByteString translated_;  // a piece as the capture keeps it, when not as it came
  std::string broken_;
  FrameCounts counts_;
  bool fileFailed_ = false;
  RecordResult result_;
  std::uint8_t buffer_[kPiece];
};

// How one link ended.
struct LinkEnd {
  enum class Kind { Stopped, FileFailed, Dropped };
  Kind kind = Kind::Dropped;
  std::string reason;  // Dropped: in words
  bool error = false;  // Dropped by an error rather than an orderly close
};

LinkEnd Ended(LinkEnd::Kind kind) { return {kind, {}, false}; }
LinkEnd Dropped(std::string reason, bool error) { return {LinkEnd::Kind::Dropped, std::move(reason), error}; }

std::string NoAnswerText(int ms) { return "the AGW port did not answer the version request in " + PauseText(ms); }

// The link is announced once it is known to work (an AGW port once it has
// answered the version request, which it must within `answerMs`) and read
// until it ends.
LinkEnd Serve(Recorder& recorder, int fd, int stopFd, int answerMs) {
  const auto begun = std::chrono::steady_clock::now();
  if (!recorder.AwaitingAnswer()) recorder.Announce();
  for (;;) {
    int waitMs = -1;
    if (!recorder.announced()) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
      if (waited.count() >= answerMs) return Dropped(NoAnswerText(answerMs), true);
      waitMs = answerMs - static_cast<int>(waited.count());
    }
    pollfd waits[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    int ready;
    do {
      ready = ::poll(waits, stopFd >= 0 ? 2 : 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    if (stopFd >= 0 && (waits[1].revents & POLLIN)) {
      // Bytes the link already holds were received: they go to the file too.
      if (recorder.TakeAvailable(fd, error) == Recorder::Read::FileFailed) return Ended(LinkEnd::Kind::FileFailed);
      return Ended(LinkEnd::Kind::Stopped);
    }
    if (waits[0].revents == 0) continue;
    const Recorder::Read read = recorder.TakeAvailable(fd, error);
    if (read == Recorder::Read::FileFailed) return Ended(LinkEnd::Kind::FileFailed);
    if (read == Recorder::Read::Stopped) return Ended(LinkEnd::Kind::Stopped);
    if (read == Recorder::Read::More) continue;
    // A hang-up with nothing left to read is a drop, however the read ended.
    if (read == Recorder::Read::Drained && !(waits[0].revents & (POLLHUP | POLLERR))) continue;
    if (read == Recorder::Read::Failed) return Dropped(std::strerror(error), true);
    if (read == Recorder::Read::Broken) return Dropped(recorder.broken(), true);
    return Dropped(recorder.Networked() ? "connection closed by the other end" : "the line hung up", false);
  }
}

}  // namespace

std::string RecordNotice::Text() const {
  switch (kind) {
    case Kind::Connected: return "connected";
    case Kind::ConnectedAgain: return "connected again";
    case Kind::AwaitingAnswer: return "connected; waiting for the AGW port to answer the version request";
    case Kind::Retrying: return reason + "; trying again in " + PauseText(pauseMs);
    case Kind::FileMadeAgain:
      return "the file was removed during the recording; made again with the " + std::to_string(bytes) +
             " bytes it held";
  }
  return reason;
}

RecordResult RecordKiss(const KissSource& source, CaptureSink& file, int stopFd, bool once, const RecordEvents& events,
                        const RecordPacing& pacing) {
  const auto recorder = std::make_unique<Recorder>(file, stopFd, events, source, pacing.clockMs);

  LinkOpen link = OpenKissSource(source, stopFd, pacing.connectTimeoutMs, pacing.lookup);
  if (link.stopped) return recorder->Finish();
  if (link.fd.get() < 0) return recorder->Fail(RecordEnd::OpenFailed, link.reason);

  const int firstPause = std::max(pacing.firstPauseMs, 1);
  const int maxPause = std::max(pacing.maxPauseMs, firstPause);
  // A peer that takes the connection and drops it at once is not a link
  // that works: the pause starts over only after a whole frame came through.
  int pause = firstPause;
  std::int64_t framesAtConnect = 0;
  for (;;) {
    recorder->Restart();
    if (!recorder->CloseOff()) return recorder->FailFile();
    if (recorder->AwaitingAnswer()) recorder->Notice(Simple(RecordNotice::Kind::AwaitingAnswer));
    const LinkEnd end = Serve(*recorder, link.fd.get(), stopFd, pacing.agwAnswerTimeoutMs);
    link.fd.reset();
    if (end.kind == LinkEnd::Kind::FileFailed) return recorder->FailFile();
    if (!recorder->CloseOff()) return recorder->FailFile();
    if (end.kind == LinkEnd::Kind::Stopped) return recorder->Finish();
    // An AGW port that never answered was never a link that worked.
    if (!recorder->connected()) return recorder->Fail(RecordEnd::OpenFailed, end.reason);
    if (once) {
      RecordResult& r = recorder->Fail(RecordEnd::LinkEnded, end.reason);
      r.linkError = end.error;
      return r;
    }
    if (recorder->wholeFrames() > framesAtConnect) pause = firstPause;
    std::string reason = end.reason;
    for (;;) {
      RecordNotice retrying = Simple(RecordNotice::Kind::Retrying);
      retrying.reason = reason;
      retrying.pauseMs = pause;
      recorder->Notice(retrying);
      const bool stop = WaitStop(stopFd, pause);
      pause = pause > maxPause / 2 ? maxPause : pause * 2;
      if (stop) return recorder->Finish();
      link = OpenKissSource(source, stopFd, pacing.connectTimeoutMs, pacing.lookup);
      if (link.stopped) return recorder->Finish();
      if (link.fd.get() >= 0) break;
      reason = link.reason;
    }
    framesAtConnect = recorder->wholeFrames();
  }
}

}  // namespace pindaro
