#include "tlm/gui/live_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <QMetaObject>
#include <cerrno>
#include <cstring>

namespace pindaro {

// The recorder's frames and notices, gathered for the next batch.
class LiveLink::Collector final : public FrameSink {
 public:
  explicit Collector(LiveLink& link) : link_(link) {}

  void OnFrame(const ClosedFrame& frame) override {
    const std::lock_guard<std::mutex> hold(link_.lock_);
    LiveBatch& b = link_.pending_;
    b.counts.Count(frame);
    b.lines.Append(frame.line);
    if (frame.stored) {
      b.frames.Append(frame.payload);
      b.sources.Append(frame.source);
    }
    link_.dirty_ = true;
  }

  void OnMalformed(MalformedFrame) override {
    const std::lock_guard<std::mutex> hold(link_.lock_);
    link_.pending_.counts.CountMalformed();
    link_.dirty_ = true;
  }

  void Notice(const RecordNotice& notice) {
    const std::lock_guard<std::mutex> hold(link_.lock_);
    link_.pending_.notices.push_back(notice);
    link_.dirty_ = true;
  }

 private:
  LiveLink& link_;
};

LiveLink::LiveLink(KissSource source, CaptureSink file, Handlers handlers, const RecordPacing& pacing, QObject* parent)
    : QObject(parent),
      source_(std::move(source)),
      file_(std::move(file)),
      handlers_(std::move(handlers)),
      pacing_(pacing) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    stopRead_ = FileHandle(ends[0]);
    stopWrite_ = FileHandle(ends[1]);
  } else {
    stopError_ = errno;
  }
  // Batches at most every 50 ms: a flood of frames reaches the windows as a
  // few large batches, never as one event a frame.
  pace_.setInterval(50);
  connect(&pace_, &QTimer::timeout, this, &LiveLink::Deliver);
}

LiveLink::~LiveLink() {
  Stop();
  if (thread_.joinable()) thread_.join();
  // Ended with the program (Exit, the close box, a signal) before its end was
  // delivered: the recording is over all the same, and a file made for a
  // pass that brought nothing goes as it would after Stop Listening.
  if (!finished_) file_.RemoveIfUnused();
}

void LiveLink::Start() {
  pace_.start();
  // A recording that could not be stopped is never begun: Stop and Exit must
  // always end it.
  if (stopRead_.get() < 0) {
    RecordResult refused;
    refused.end = RecordEnd::OpenFailed;
    refused.reason = std::string("cannot make the means to stop the link: ") + std::strerror(stopError_);
    result_ = std::move(refused);
    QMetaObject::invokeMethod(this, &LiveLink::Deliver, Qt::QueuedConnection);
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
  Collector collect(*this);
  RecordEvents events;
  events.frames = &collect;
  events.onNotice = [&collect](const RecordNotice& notice) { collect.Notice(notice); };
  RecordResult result = RecordKiss(source_, file_, stopRead_.get(), /*once=*/false, events, pacing_);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    result_ = std::move(result);
  }
  // The end need not wait for the next tick.
  QMetaObject::invokeMethod(this, &LiveLink::Deliver, Qt::QueuedConnection);
}

void LiveLink::Deliver() {
  if (finished_) return;
  std::optional<LiveBatch> batch;
  std::optional<RecordResult> result;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (dirty_) {
      batch.emplace(std::move(pending_));
      pending_ = LiveBatch{};
      // The counts run on: the next batch starts from these.
      pending_.counts = batch->counts;
      dirty_ = false;
      // The end comes in an event of its own, after this batch.
      if (result_) QMetaObject::invokeMethod(this, &LiveLink::Deliver, Qt::QueuedConnection);
    } else if (result_) {
      result = std::move(result_);
      result_.reset();
    }
  }
  // Handlers run from copies, and nothing of the link is touched after them:
  // a nested event loop inside one may delete the link.
  if (batch) {
    const auto handler = handlers_.batch;
    if (handler) handler(*batch);
  } else if (result) {
    finished_ = true;
    pace_.stop();
    if (thread_.joinable()) thread_.join();
    const auto handler = handlers_.done;
    if (handler) handler(*result);
  }
}

}  // namespace pindaro
