#include "tlm/gui/capture_load.h"

#include <QMetaObject>

namespace pindaro {

CaptureLoad::CaptureLoad(std::string path, Handlers handlers, QObject* parent)
    : QObject(parent), path_(std::move(path)), handlers_(std::move(handlers)) {}

CaptureLoad::~CaptureLoad() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void CaptureLoad::Start() { thread_ = std::thread(&CaptureLoad::Read, this); }

void CaptureLoad::Read() {
  CaptureResult result = ReadCaptureFile(path_, [this](CaptureProgress& p) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      batches_.push_back(CaptureBatch{std::move(p.newLines), p.bytesRead, p.stored});
      Post();
    }
    return !cancel_;
  });
  const std::lock_guard<std::mutex> hold(lock_);
  result_ = std::move(result);
  Post();
}

void CaptureLoad::Post() {
  if (posted_) return;
  posted_ = true;
  QMetaObject::invokeMethod(this, &CaptureLoad::Deliver, Qt::QueuedConnection);
}

// One batch per event, so that the windows' own events run between batches
// however fast the disk is; the end comes once every batch has been handed on.
void CaptureLoad::Deliver() {
  std::optional<CaptureBatch> batch;
  std::optional<CaptureResult> result;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    posted_ = false;
    if (!batches_.empty()) {
      batch = std::move(batches_.front());
      batches_.pop_front();
    } else if (result_) {
      result = std::move(result_);
      result_.reset();
    }
    if (!batches_.empty() || result_) Post();
  }
  // The handler runs from a copy, and nothing of the load is touched after
  // it: a nested event loop inside it may delete the load.
  if (batch) {
    const auto handler = handlers_.batch;
    if (handler) handler(*batch);
  } else if (result) {
    // The reading thread has nothing left to do but return.
    if (thread_.joinable()) thread_.join();
    const auto handler = handlers_.done;
    if (handler) handler(*result);
  }
}

}  // namespace pindaro
