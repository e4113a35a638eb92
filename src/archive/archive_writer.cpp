#include "archive/archive_writer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "archive/archive_import.h"

namespace pindaro {
namespace {

std::int64_t SystemMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A source is named by its absolute path, wherever the program was started.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

// How much the writer's thread yields to the others of the process.
constexpr int kNiceness = 10;

// Frames written between looks at the clock.
constexpr std::size_t kFramesBetweenLooks = 1024;

}  // namespace

ArchiveWriter::ArchiveWriter(OpenFn open, Events events, Clocks clocks)
    : open_(std::move(open)),
      events_(std::move(events)),
      nowMs_(clocks.wallMs ? std::move(clocks.wallMs) : SystemMs),
      steadyMs_(clocks.steadyMs ? std::move(clocks.steadyMs) : SteadyMs) {
  thread_ = std::thread(&ArchiveWriter::Run, this);
}

ArchiveWriter::~ArchiveWriter() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ArchiveWriter::Heard(DataBatch& batch) {
  switch (batch.kind) {
    case DataBatch::Kind::WodFile:
    case DataBatch::Kind::CaptureFile: ImportFile(batch.path); return;
    case DataBatch::Kind::PassBegun: return;
    case DataBatch::Kind::PassFrames:
      if (!batch.heard.empty()) AddFrames(batch.path, std::move(batch.heard));
      return;
  }
}

void ArchiveWriter::ImportFile(const std::string& path) { Push(Job{.frames = false, .path = Absolute(path), .heard = {}}); }

void ArchiveWriter::AddFrames(const std::string& source, HeardFrames frames) {
  Push(Job{.frames = true, .path = Absolute(source), .heard = std::move(frames)});
}

void ArchiveWriter::AddFrame(const std::string& source, ByteView frame, std::optional<std::int64_t> frameTime,
                             std::optional<std::int64_t> receivedMs) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (jobs_.empty() || !jobs_.back().frames || jobs_.back().path != source)
      jobs_.push_back(Job{.frames = true, .path = source, .heard = {}});
    jobs_.back().heard.Add(frame, frameTime, receivedMs);
  }
  wake_.notify_all();
}

void ArchiveWriter::Push(Job job) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void ArchiveWriter::WaitIdle() {
  std::unique_lock<std::mutex> hold(lock_);
  idle_.wait(hold, [this] { return jobs_.empty() && !busy_; });
}

void ArchiveWriter::Run() {
  // Keeping is background work: on a busy machine the windows and the
  // recording come first, and the archive catches up when they let it.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNiceness);
  auto opened = open_();
  if (auto* e = std::get_if<ArchiveError>(&opened)) {
    if (events_.unavailable) events_.unavailable(e->text);
  } else {
    store_ = std::get<std::unique_ptr<ArchiveStore>>(std::move(opened));
  }
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) break;  // stopped, and nothing is left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    const bool stopping = stop_;
    hold.unlock();
    // Without an archive what comes is let go; once the program ends, the
    // frames heard are still kept, but no file import is begun.
    if (store_ && job.frames)
      WriteFrames(std::move(job));
    else if (store_ && !stopping)
      Import(job);
    hold.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
  idle_.notify_all();
}

void ArchiveWriter::Import(const Job& job) {
  const ImportResult result = ImportDataFile(*store_, job.path, nowMs_(), {}, [this] {
    const std::lock_guard<std::mutex> hold(lock_);
    return stop_;
  });
  if (result.error && events_.failed) {
    bool stopped = false;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      stopped = stop_;
    }
    if (!stopped) events_.failed(job.path + " was not archived: " + *result.error);
  }
}

void ArchiveWriter::WriteFrames(Job first) {
  std::optional<std::string> error;
  if (auto e = store_->Begin()) error = e->text;
  std::int64_t batchStart = steadyMs_();
  std::optional<Job> job(std::move(first));
  while (!error && job) {
    error = AddHeard(*job, batchStart);
    job.reset();
    if (!error && steadyMs_() - batchStart >= kCommitEveryMs) {
      error = CommitAndBegin();
      batchStart = steadyMs_();
    }
    // The batches that came meanwhile join the transaction.
    const std::lock_guard<std::mutex> hold(lock_);
    if (!error && !jobs_.empty() && jobs_.front().frames) {
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
  }
  if (!error) {
    if (auto e = store_->Commit()) error = e->text;
  }
  if (error) {
    store_->Rollback();
    if (events_.failed) events_.failed("frames heard were not archived: " + *error);
  }
}

std::optional<std::string> ArchiveWriter::AddHeard(const Job& job, std::int64_t& batchStart) {
  auto source = store_->Source(ArchiveSourceKind::Live, job.path, nowMs_());
  if (auto* e = std::get_if<ArchiveError>(&source)) return e->text;
  const std::int64_t id = std::get<std::int64_t>(source);
  for (std::size_t k = 0; k < job.heard.size(); ++k) {
    auto added = store_->AddFrame(id, job.heard.frames[k], job.heard.frameTimes[k],
                                  job.heard.received.At(static_cast<std::int64_t>(k)));
    if (auto* e = std::get_if<ArchiveError>(&added)) return e->text;
    // A flood is kept a second at a time: what came is never held back longer.
    if ((k + 1) % kFramesBetweenLooks == 0 && steadyMs_() - batchStart >= kCommitEveryMs) {
      if (auto e = CommitAndBegin()) return e;
      batchStart = steadyMs_();
    }
  }
  return std::nullopt;
}

std::optional<std::string> ArchiveWriter::CommitAndBegin() {
  if (auto e = store_->Commit()) return e->text;
  if (auto e = store_->Begin()) return e->text;
  return std::nullopt;
}

}  // namespace pindaro
