#include "wod/gui/wod_load.h"

namespace pindaro {
namespace {

// Repainting a count costs far more than reading its records: the screen
// follows at about 30 frames a second.
constexpr int kPaceMs = 33;

}  // namespace

WodLoad::WodLoad(std::string path, Handlers handlers, QObject* parent)
    : QObject(parent),
      path_(std::move(path)),
      queue_(
          std::move(handlers),
          [this] {
            // The reading thread has nothing left to do but return.
            if (thread_.joinable()) thread_.join();
          },
          kPaceMs) {}

WodLoad::~WodLoad() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void WodLoad::Start() {
  queue_.Start();
  thread_ = std::thread(&WodLoad::Read, this);
}

void WodLoad::Read() {
  WodReadProgress progress;
  // The header goes at once, in a batch of its own: the window shows it while
  // the records are read.
  progress.onHeader = [this](const WodHeader& h) { queue_.Push(WodBatch{h, std::nullopt}); };
  progress.onRecords = [this](std::int32_t count) { queue_.Gather([count](WodBatch& b) { b.records = count; }); };
  progress.cancelled = [this] { return cancel_.load(); };
  WodReadResult result = ReadWodFile(path_, progress);
  queue_.Finish(std::move(result));
}

}  // namespace pindaro
