#include "tlm/gui/live_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tlm/frame_samples.h"
#include "tlm/rudak_frames.h"

namespace pindaro {
namespace {

std::optional<std::int64_t> OwnTime(ByteView payload) {
  const std::optional<std::int32_t> seconds = FrameSeconds(payload);
  if (!seconds) return std::nullopt;
  return *seconds;
}

}  // namespace

// The recorder's frames and notices, gathered for the next batch. The counts
// run on from batch to batch: each carries those since the link was opened.
class LiveLink::Collector final : public FrameSink {
 public:
  explicit Collector(WorkerQueue<LiveBatch, RecordResult>& queue) : queue_(queue) {}

  void OnFrame(const ClosedFrame& frame) override {
    counts_.Count(frame);
    queue_.Gather([&](LiveBatch& b) {
      b.counts = counts_;
      b.lines.Append(frame.line);
      b.heard.Add(frame.frame, frame.stored ? OwnTime(frame.payload) : std::nullopt, frame.receivedMs);
      if (frame.stored) {
        b.received.Add(static_cast<std::int64_t>(b.sources.size()), frame.receivedMs);
        b.frames.Append(frame.payload);
        b.sources.Append(frame.source);
        b.samples.Append(SamplesOfFrame(frame.source, frame.payload));
      }
    });
  }

  void OnMalformed(MalformedFrame) override {
    counts_.CountMalformed();
    queue_.Gather([&](LiveBatch& b) { b.counts = counts_; });
  }

  void Notice(const RecordNotice& notice) {
    queue_.Gather([&](LiveBatch& b) {
      b.counts = counts_;
      b.notices.push_back(notice);
    });
  }

 private:
  WorkerQueue<LiveBatch, RecordResult>& queue_;
  FrameCounts counts_;
};

LiveLink::LiveLink(KissSource source, CaptureSink file, Handlers handlers, const RecordPacing& pacing, QObject* parent)
    : QObject(parent),
      source_(std::move(source)),
      file_(std::move(file)),
      pacing_(pacing),
      // Batches at most every 50 ms: a flood of frames reaches the windows as
      // a few large batches, never as one event a frame.
      queue_(
          std::move(handlers),
          [this] {
            if (thread_.joinable()) thread_.join();
          },
          50) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    stopRead_ = FileHandle(ends[0]);
    stopWrite_ = FileHandle(ends[1]);
  } else {
    stopError_ = errno;
  }
}

LiveLink::~LiveLink() {
  Stop();
  if (thread_.joinable()) thread_.join();
  // Ended with the program (Exit, the close box, a signal) before its end was
  // delivered: the recording is over all the same, and a file made for a
  // pass that brought nothing goes as it would after Stop Listening.
  if (!queue_.finished()) file_.RemoveIfUnused();
}

void LiveLink::Start() {
  queue_.Start();
  // A recording that could not be stopped is never begun: Stop and Exit must
  // always end it.
  if (stopRead_.get() < 0) {
    RecordResult refused;
    refused.end = RecordEnd::OpenFailed;
    refused.reason = std::string("cannot make the means to stop the link: ") + std::strerror(stopError_);
    queue_.Finish(std::move(refused));
    return;
  }
  thread_ = std::thread(&LiveLink::Record, this);
}

void LiveLink::Stop() {
  if (stopWrite_.get() < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t put = ::write(stopWrite_.get(), &byte, 1);
}

void LiveLink::Record() {
  Collector collect(queue_);
  RecordEvents events;
  events.frames = &collect;
  events.onNotice = [&collect](const RecordNotice& notice) { collect.Notice(notice); };
  queue_.Finish(RecordKiss(source_, file_, stopRead_.get(), /*once=*/false, events, pacing_));
}

}  // namespace pindaro
