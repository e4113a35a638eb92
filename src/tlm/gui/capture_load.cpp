#include "tlm/gui/capture_load.h"

namespace pindaro {

CaptureLoad::CaptureLoad(std::string path, Handlers handlers, QObject* parent)
    : QObject(parent), path_(std::move(path)), queue_(std::move(handlers), [this] {
        // The reading thread has nothing left to do but return.
        if (thread_.joinable()) thread_.join();
      }) {}

CaptureLoad::~CaptureLoad() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void CaptureLoad::Start() {
  queue_.Start();
  thread_ = std::thread(&CaptureLoad::Read, this);
}

// A batch a block, so that the windows' own events run between blocks however
// fast the disk is.
void CaptureLoad::Read() {
  CaptureResult result = ReadCaptureFile(path_, [this](CaptureProgress& p) {
    queue_.Push(CaptureBatch{std::move(p.newLines), p.bytesRead, p.stored});
    return !cancel_;
  });
  queue_.Finish(std::move(result));
}

}  // namespace pindaro
