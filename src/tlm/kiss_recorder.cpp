#include "tlm/kiss_recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/file_handle.h"
#include "tlm/capture_dump.h"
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

class Recorder {
 public:
  Recorder(int fileFd, const RecordEvents& events)
      : fileFd_(fileFd), events_(events),
        decoder_(capture_, [this](std::size_t line, bool stored) { Listed(line, stored); }) {}

  // Drained: nothing left to read for now; More: the link held more than one
  // turn takes, so that a flood still lets a stop be seen.
  enum class Read { Drained, More, Closed, Failed, FileFailed };

  // Takes what the link holds now, up to a megabyte. `error` is set for Failed.
  Read TakeAvailable(int fd, int& error) {
    for (int turn = 0; turn < 16;) {
      const ssize_t got = ::read(fd, buffer_, sizeof buffer_);
      if (got > 0) {
        if (!Take(ByteView(buffer_, static_cast<std::size_t>(got)))) return Read::FileFailed;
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

  // Syncs what is not yet durable and fills in the counts.
  RecordResult& Finish() {
    if (unsynced_) Sync();
    if (fileFailed_ && result_.end != RecordEnd::FileFailed) {
      result_.end = RecordEnd::FileFailed;
      result_.reason = fileError_;
    }
    result_.framesRead = capture_.framesRead;
    result_.malformed = capture_.malformed;
    result_.stored = stored_;
    return result_;
  }

  RecordResult& Fail(RecordEnd end, std::string reason) {
    result_.end = end;
    result_.reason = std::move(reason);
    return Finish();
  }

  bool fileFailed() const { return fileFailed_; }
  const std::string& fileError() const { return fileError_; }

 private:
  // Written and, at a frame end, synced before the frames are decoded, so a
  // frame is reported only once it is on the disk.
  bool Take(ByteView piece) {
    for (std::size_t at = 0; at < piece.size();) {
      const ssize_t put = ::write(fileFd_, piece.data() + at, piece.size() - at);
      if (put < 0) {
        if (errno == EINTR) continue;
        return FileError(errno);
      }
      at += static_cast<std::size_t>(put);
      result_.bytes += put;
    }
    unsynced_ = true;
    if (std::memchr(piece.data(), kFend, piece.size()) != nullptr && !Sync()) return false;
    decoder_.Feed(piece);
    // What was reported is let go: a recording may run for days.
    capture_.lines.clear();
    capture_.records.clear();
    capture_.sources.clear();
    return true;
  }

  bool Sync() {
    unsynced_ = false;
    // A pipe or a terminal given as the file cannot be synced, and need not be.
    if (::fdatasync(fileFd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) return FileError(errno);
    return true;
  }

  bool FileError(int code) {
    fileFailed_ = true;
    fileError_ = std::strerror(code);
    return false;
  }

  void Listed(std::size_t line, bool stored) {
    if (stored) ++stored_;
    if (!events_.onFrame) return;
    if (stored) {
      const std::string time = FrameTimeText(capture_.records[capture_.records.size() - 1]);
      events_.onFrame(capture_.lines[line], &time);
    } else {
      events_.onFrame(capture_.lines[line], nullptr);
    }
  }

  int fileFd_;
  const RecordEvents& events_;
  CaptureFile capture_;
  KissDecoder decoder_;
  std::int64_t stored_ = 0;
  bool unsynced_ = false;
  bool fileFailed_ = false;
  std::string fileError_;
  RecordResult result_;
  std::uint8_t buffer_[kPiece];
};

}  // namespace

RecordResult RecordKiss(const KissSource& source, int fileFd, int stopFd, bool once, const RecordEvents& events,
                        const RecordPacing& pacing) {
  const auto recorder = std::make_unique<Recorder>(fileFd, events);
  const auto notice = [&](const std::string& text) {
    if (events.onNotice) events.onNotice(text);
  };

  LinkOpen link = OpenKissSource(source, stopFd, pacing.connectTimeoutMs);
  if (link.stopped) return recorder->Finish();
  if (link.fd.get() < 0) return recorder->Fail(RecordEnd::OpenFailed, link.reason);
  notice("connected");

  for (;;) {
    pollfd waits[2] = {{link.fd.get(), POLLIN, 0}, {stopFd, POLLIN, 0}};
    int ready;
    do {
      ready = ::poll(waits, stopFd >= 0 ? 2 : 1, -1);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    if (stopFd >= 0 && (waits[1].revents & POLLIN)) {
      // Bytes the link already holds were received: they go to the file too.
      recorder->TakeAvailable(link.fd.get(), error);
      if (recorder->fileFailed()) return recorder->Fail(RecordEnd::FileFailed, recorder->fileError());
      return recorder->Finish();
    }
    if (waits[0].revents == 0) continue;
    Recorder::Read read = recorder->TakeAvailable(link.fd.get(), error);
    if (read == Recorder::Read::FileFailed) return recorder->Fail(RecordEnd::FileFailed, recorder->fileError());
    if (read == Recorder::Read::More) continue;
    // A hang-up with nothing left to read is a drop, however the read ended.
    if (read == Recorder::Read::Drained && !(waits[0].revents & (POLLHUP | POLLERR))) continue;
    std::string reason;
    if (read == Recorder::Read::Failed) {
      reason = std::strerror(error);
    } else if (source.kind == KissSource::Kind::Tcp) {
      reason = "connection closed by the other end";
    } else {
      reason = "the line hung up";
    }
    link.fd.reset();
    if (once) {
      RecordResult& r = recorder->Fail(RecordEnd::LinkEnded, reason);
      r.linkError = read == Recorder::Read::Failed;
      return r;
    }
    int pause = std::max(pacing.firstPauseMs, 1);
    for (;;) {
      notice(reason + "; trying again in " + PauseText(pause));
      if (WaitStop(stopFd, pause)) return recorder->Finish();
      link = OpenKissSource(source, stopFd, pacing.connectTimeoutMs);
      if (link.stopped) return recorder->Finish();
      if (link.fd.get() >= 0) break;
      reason = link.reason;
      pause = std::min(pause * 2, std::max(pacing.maxPauseMs, pause));
    }
    notice("connected again");
  }
}

int OpenCaptureForAppend(const std::string& path, bool* created) {
  if (created != nullptr) *created = false;
  const int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int existing = ::open(path.c_str(), flags);
    if (existing >= 0 || errno != ENOENT) return existing;
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // made by someone else meanwhile: append to it
      return -1;
    }
    // The new name must survive a power cut as well as the bytes.
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::absolute(path, ec).parent_path();
    if (!ec) {
      FileHandle dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (dir.get() >= 0) ::fsync(dir.get());
    }
    if (created != nullptr) *created = true;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace pindaro
