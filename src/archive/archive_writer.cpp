/*
 * Runs all archive writing on one background thread, fed by a job queue kept under `lock_`.
 * Callers on any thread push File, Frames or Pass jobs and wake the thread; Run takes one job at a
 * time and writes it outside the lock. Frames count against a byte bound, and a live source that
 * would overflow it is put behind: its queued frames are dropped and its pass is owed, so
 * PassEnded later queues an import of its capture instead. TakeOwed writes `owed_` to the pending
 * list whenever it differs from `said_`, and the list read at the next start is queued ahead of
 * everything else. Stop only sets a flag; the thread then commits what it holds, owes what was not
 * begun, writes the list and marks itself done, which also releases WaitIdle.
 */
#include "archive/archive_writer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "archive/archive_import.h"

namespace pindaro {
namespace {

// Wall time in ms since 1970 UTC, used when Clocks gives no wallMs.
std::int64_t SystemMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Used when Clocks gives no steadyMs; only differences of it are compared, so its origin does not
// matter.
std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A source is named by its absolute path, wherever the program was started.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // On failure the path is kept as given. Example: "./caps/../caps/p.cap" run from /data becomes
  // "/data/caps/p.cap", so one capture named two ways is one source and one entry in `behind_`.
  return ec ? path : absolute.lexically_normal().string();
}

// How much the writer's thread yields to the others of the process.
constexpr int kNiceness = 10;

// Frames written between looks at the clock.
constexpr std::size_t kFramesBetweenLooks = 1024;

}  // namespace

ArchiveWriter::ArchiveWriter(OpenFn open, Events events, Clocks clocks, Limits limits)
    : open_(std::move(open)),
      events_(std::move(events)),
      nowMs_(clocks.wallMs ? std::move(clocks.wallMs) : SystemMs),
      steadyMs_(clocks.steadyMs ? std::move(clocks.steadyMs) : SteadyMs),
      limits_(std::move(limits)) {
  // Started in the body, after every member the thread reads has been initialized.
  thread_ = std::thread(&ArchiveWriter::Run, this);
}

ArchiveWriter::ArchiveWriter(OpenFn open, Events events, Clocks clocks)
    : ArchiveWriter(std::move(open), std::move(events), std::move(clocks), Limits{}) {}

ArchiveWriter::~ArchiveWriter() {
  Stop();
  // The join waits for Run to settle the queue and write the owed list.
  thread_.join();
}

void ArchiveWriter::Stop() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock so the wait predicate in Run cannot miss it; a job in progress sees it
    // through Stopping and ends early.
    stop_ = true;
  }
  wake_.notify_all();
}

void ArchiveWriter::Heard(DataBatch& batch) {
  switch (batch.kind) {
    case DataBatch::Kind::WodFile:
    case DataBatch::Kind::CaptureFile: ImportFile(batch.path); return;
    case DataBatch::Kind::PassBegun: return;
    case DataBatch::Kind::PassFrames:
      // PassBegun needs nothing; the frames are moved out of the batch, and an empty one queues no
      // job.
      if (!batch.heard.empty()) AddFrames(batch.path, std::move(batch.heard));
      return;
    case DataBatch::Kind::PassEnded: PassEnded(batch.path); return;
  }
}

void ArchiveWriter::ImportFile(const std::string& path) { Push(Job{.work = Work::File, .path = Absolute(path)}); }

void ArchiveWriter::AddFrames(const std::string& source, HeardFrames frames) {
  std::string name = Absolute(source);
  // Each frame is charged kFrameCost beyond its bytes: 100 frames of 200 bytes count 20,000 + 100
  // × 48 = 24,800 against limits_.queueBytes.
  const std::size_t bytes = frames.frames.TotalBytes() + frames.size() * kFrameCost;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (Queue(name, bytes))
      jobs_.push_back(Job{.work = Work::Frames, .path = std::move(name), .heard = std::move(frames), .bytes = bytes});
  }
  wake_.notify_all();
}

void ArchiveWriter::AddFrame(const std::string& source, ByteView frame, std::optional<std::int64_t> frameTime,
                             std::optional<std::int64_t> receivedMs) {
  const std::size_t bytes = frame.size() + kFrameCost;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (Queue(source, bytes)) {
      // Joins the last job only while it is still waiting and holds frames of this same source; if
      // the thread took it or another source came between, a new job starts, so order across
      // sources is kept.
      if (jobs_.empty() || jobs_.back().work != Work::Frames || jobs_.back().path != source)
        jobs_.push_back(Job{.work = Work::Frames, .path = source});
      jobs_.back().heard.Add(frame, frameTime, receivedMs);
      jobs_.back().bytes += bytes;
    }
  }
  wake_.notify_all();
}

bool ArchiveWriter::Queue(const std::string& source, std::size_t bytes) {
  // Under the lock. Frames of a source already behind are refused without being charged; the first
  // batch that would pass the bound puts its source behind, e.g. 24,800 bytes arriving with 10,000
  // bytes of room left.
  if (std::ranges::find(behind_, source) != behind_.end()) return false;
  if (queuedBytes_ + bytes > limits_.queueBytes) {
    FallBehind(source);
    return false;
  }
  queuedBytes_ += bytes;
  return true;
}

// What is queued of the pass goes too: its capture holds it, and the memory
// is wanted now.
void ArchiveWriter::FallBehind(const std::string& source) {
  behind_.push_back(source);
  // Every waiting frame job of this source is dropped and uncharged; a job the thread has already
  // taken is still written.
  std::erase_if(jobs_, [&](const Job& job) {
    if (job.work != Work::Frames || job.path != source) return false;
    queuedBytes_ -= job.bytes;
    return true;
  });
  // Owed as a pass, so its capture is imported when it ends; toSay_ makes the behind event come
  // once, outside the lock.
  Owe({.pass = true, .path = source});
  toSay_.push_back(source);
}

void ArchiveWriter::Owe(PendingImport owed) {
  if (std::ranges::find(owed_, owed) == owed_.end()) owed_.push_back(std::move(owed));
}

void ArchiveWriter::Paid(const PendingImport& owed) { std::erase(owed_, owed); }

void ArchiveWriter::PassEnded(const std::string& source) {
  std::string name = Absolute(source);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto behind = std::ranges::find(behind_, name);
    // A pass that never fell behind needs no import: its frames went through the queue. The owed
    // entry stays until ImportPass pays it, so a stop before then leaves it listed.
    if (behind == behind_.end()) return;
    behind_.erase(behind);
    jobs_.push_back(Job{.work = Work::Pass, .path = std::move(name)});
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
  // done_ releases waiters once the thread has ended, even with jobs left.
  idle_.wait(hold, [this] { return done_ || Idle(); });
}

// busy_ covers both the job and the TakeOwed after it, so Idle holds only once the list has been
// written.
bool ArchiveWriter::Idle() const { return jobs_.empty() && !busy_ && toSay_.empty() && owed_ == said_; }

bool ArchiveWriter::Stopping() {
  const std::lock_guard<std::mutex> hold(lock_);
  return stop_;
}

// Says the passes newly behind, and writes the list of what is owed when it
// has changed; on the writer's thread, outside the lock.
void ArchiveWriter::TakeOwed() {
  std::vector<std::string> say;
  std::optional<std::vector<PendingImport>> list;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    say.swap(toSay_);
    // said_ is updated under the lock before the write, so a change made during the write is taken
    // up by the next call.
    if (owed_ != said_) list = said_ = owed_;
  }
  // Without a store nothing is said or written, yet toSay_ and said_ have caught up, so Idle holds
  // and Run does not wake again for them.
  if (!store_) return;
  for (const std::string& pass : say)
    if (events_.behind)
      events_.behind(
          "the pass " + pass +
          " comes faster than the archive keeps it: its frames are taken from its capture file when it ends");
  if (list && !limits_.pendingList.empty()) {
    if (auto e = WritePendingImports(limits_.pendingList, *list); e && events_.failed)
      events_.failed("the list of what the archive still lacks was not kept: " + *e);
  }
}

// At the stop, under the lock: whatever was not begun is owed.
void ArchiveWriter::Settle() {
  for (const Job& job : jobs_)
    if (job.work != Work::Pass) Owe({.pass = job.work == Work::Frames, .path = job.path});
  jobs_.clear();
  queuedBytes_ = 0;
}

void ArchiveWriter::Run() {
  // Keeping is background work: on a busy machine the windows and the
  // recording come first, and the archive catches up when they let it.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNiceness);
  auto opened = open_();
  // On failure store_ stays null: jobs are still taken from the queue and let go.
  if (auto* e = std::get_if<ArchiveError>(&opened)) {
    if (events_.unavailable) events_.unavailable(e->text);
  } else {
    store_ = std::get<std::unique_ptr<ArchiveStore>>(std::move(opened));
  }
  std::unique_lock<std::mutex> hold(lock_);
  if (store_ && !limits_.pendingList.empty()) {
    // What the last run owed comes first, in the order it was owed.
    owed_ = said_ = ReadPendingImports(limits_.pendingList);
    // Pushing in reverse to the front keeps the list's order ahead of anything queued since
    // construction: owed a, b, c is run as a, b, c, then the rest.
    for (auto owed = owed_.rbegin(); owed != owed_.rend(); ++owed)
      jobs_.push_front(Job{.work = owed->pass ? Work::Pass : Work::File, .path = owed->path});
  }
  // busy_ starts true, so a WaitIdle called before this point waits for the open and the list.
  busy_ = false;
  for (;;) {
    // Also wakes when only notices or the list are pending; then no job is taken and TakeOwed
    // alone runs.
    wake_.wait(hold, [this] { return stop_ || !Idle(); });
    if (stop_) break;
    std::optional<Job> job;
    busy_ = true;
    if (!jobs_.empty()) {
      job = std::move(jobs_.front());
      jobs_.pop_front();
      queuedBytes_ -= job->bytes;
    }
    // Released for the write, so callers can keep queuing meanwhile.
    hold.unlock();
    // Without an archive what comes is let go.
    if (store_ && job) {
      switch (job->work) {
        case Work::Frames: WriteFrames(std::move(*job)); break;
        case Work::File: Import(*job); break;
        case Work::Pass: ImportPass(*job); break;
      }
    }
    TakeOwed();
    hold.lock();
    busy_ = false;
    if (Idle()) idle_.notify_all();
  }
  if (store_) Settle();
  hold.unlock();
  TakeOwed();
  hold.lock();
  done_ = true;
  idle_.notify_all();
}

void ArchiveWriter::Import(const Job& job) {
  const ImportResult result = ImportDataFile(*store_, job.path, nowMs_(), {}, [this] { return Stopping(); });
  // An error seen while stopping is taken as the stop. The file stays owed on a stop or an archive
  // fault, to be tried at the next start; any other error pays it and is reported once.
  const bool stopped = result.error && Stopping();
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (stopped || result.archiveFault)
      Owe({.pass = false, .path = job.path});
    else
      Paid({.pass = false, .path = job.path});
  }
  if (result.error && !stopped && events_.failed) events_.failed(job.path + " was not archived: " + *result.error);
}

// A pass owed stays owed until its capture is in, or cannot be read.
void ArchiveWriter::ImportPass(const Job& job) {
  const ImportResult result = ImportPassCapture(*store_, job.path, nowMs_(), [this] { return Stopping(); });
  const bool stopped = result.error && Stopping();
  // A stop or an archive fault leaves the pass owed, so it is listed for the next start.
  if (!stopped && !result.archiveFault) {
    const std::lock_guard<std::mutex> hold(lock_);
    Paid({.pass = true, .path = job.path});
  }
  if (result.error && !stopped && events_.failed)
    events_.failed("the pass " + job.path + " was not archived: " + *result.error);
}

void ArchiveWriter::WriteFrames(Job first) {
  std::optional<std::string> error;
  if (auto e = store_->Begin()) error = e->text;
  std::int64_t batchStart = steadyMs_();
  // One transaction spans this job and every Frames job queued right behind it.
  std::optional<Job> job(std::move(first));
  while (!error && job) {
    bool cut = false;
    error = AddHeard(*job, batchStart, cut);
    job.reset();
    // A stop was seen inside AddHeard: what it wrote is committed below.
    if (cut) break;
    if (!error && steadyMs_() - batchStart >= kCommitEveryMs) {
      error = CommitAndBegin();
      batchStart = steadyMs_();
    }
    // The batches that came meanwhile join the transaction, unless the
    // writer is to stop: those are owed.
    const std::lock_guard<std::mutex> hold(lock_);
    // Only a Frames job joins; a File or Pass job waits for the next round of Run. The guard is
    // released at the end of each round.
    if (!error && !stop_ && !jobs_.empty() && jobs_.front().work == Work::Frames) {
      job = std::move(jobs_.front());
      jobs_.pop_front();
      queuedBytes_ -= job->bytes;
    }
  }
  if (!error) {
    if (auto e = store_->Commit()) error = e->text;
  }
  if (error) {
    // Drops everything since the last commit, and the loss is reported through failed.
    store_->Rollback();
    if (events_.failed) events_.failed("frames heard were not archived: " + *error);
  }
}

std::optional<std::string> ArchiveWriter::AddHeard(const Job& job, std::int64_t& batchStart, bool& cut) {
  // Each job's path is found or added as a Live source inside the open transaction.
  auto source = store_->Source(ArchiveSourceKind::Live, job.path, nowMs_());
  if (auto* e = std::get_if<ArchiveError>(&source)) return e->text;
  const std::int64_t id = std::get<std::int64_t>(source);
  std::vector<ArchiveFrameIn> frames;
  std::vector<ArchiveAdded> added;
  // Frames go to the store in chunks of kFramesBetweenLooks so that the stop and the clock are
  // checked between chunks: 2,500 frames go as 1,024, 1,024 and 452.
  for (std::size_t at = 0; at < job.heard.size(); at += kFramesBetweenLooks) {
    frames.clear();
    for (std::size_t k = at; k < std::min(job.heard.size(), at + kFramesBetweenLooks); ++k)
      frames.push_back(
          {job.heard.frames[k], job.heard.frameTimes[k], job.heard.received.At(static_cast<std::int64_t>(k))});
    if (auto e = store_->AddFrames(id, frames, added)) return e->text;
    // At a stop, what is written is committed and the rest of the pass is
    // owed: its capture holds it.
    if (Stopping()) {
      cut = true;
      // Only frames left unwritten make the pass owed: a stop after the first chunk of 2,500
      // leaves 1,476, while a stop after the last chunk owes nothing.
      if (at + frames.size() < job.heard.size()) {
        const std::lock_guard<std::mutex> hold(lock_);
        Owe({.pass = true, .path = job.path});
      }
      return std::nullopt;
    }
    // Passes that fall behind while a long job is being written are said and listed now, without
    // waiting for the job to end.
    TakeOwed();
    // A flood is kept a second at a time: what came is never held back longer.
    if (steadyMs_() - batchStart >= kCommitEveryMs) {
      if (auto e = CommitAndBegin()) return e;
      batchStart = steadyMs_();
    }
  }
  return std::nullopt;
}

std::optional<std::string> ArchiveWriter::CommitAndBegin() {
  if (auto e = store_->Commit()) return e->text;
  // Begins again at once, so the caller stays inside a transaction; a failed commit returns before
  // beginning.
  if (auto e = store_->Begin()) return e->text;
  return std::nullopt;
}

}  // namespace pindaro
