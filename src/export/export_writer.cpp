#include "export/export_writer.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "export/export_file.h"

namespace pindaro {
namespace {

// Text is handed to the file in blocks of about this size.
constexpr std::size_t kBlock = std::size_t{1} << 20;

// Records per block: room for 16 MB at the longest record, some 3 MB of real
// text for the WOD lines, enough that handing blocks between threads costs
// nothing next to making them. Only the pages written are ever touched.
std::int32_t BlockRecords(const ExportContent& content) {
  return static_cast<std::int32_t>(
      std::clamp<std::size_t>(kBlock * 16 / std::max<std::size_t>(content.maxRecordBytes, 1), 16, 65536));
}

// A block of record text; its buffer is reused from block to block, so the
// export touches no fresh pages after its first blocks.
struct TextBlock {
  std::unique_ptr<char[]> data;
  std::size_t capacity = 0;
  std::size_t size = 0;
  std::int32_t from = 0, to = 0;

  void Make(const ExportContent& content, std::int32_t first, std::int32_t last) {
    const std::size_t need = static_cast<std::size_t>(last - first) * content.maxRecordBytes;
    if (capacity < need) {
      // Not value-initialised: the pages are written before they are read.
      data.reset(new char[need]);
      capacity = need;
    }
    from = first;
    to = last;
    size = static_cast<std::size_t>(content.records(data.get(), first, last) - data.get());
  }
  std::string_view Text() const { return {data.get(), size}; }
};

// Makes durable, on a thread of its own, what has been written so far, while
// the rest is still being made: otherwise the disk holds the writes in its
// cache and the closing fsync waits for the whole file at once. The closing
// fsync stays what makes the export durable.
class EarlyFlush {
 public:
  explicit EarlyFlush(int fd) : fd_(fd) {}
  ~EarlyFlush() { Stop(); }
  EarlyFlush(const EarlyFlush&) = delete;
  EarlyFlush& operator=(const EarlyFlush&) = delete;

  // `total` bytes are now written.
  void Written(std::uint64_t total) {
    if (total < kStep || fd_ < 0) return;
    // Small exports never get this far, and pay for no thread.
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    {
      const std::lock_guard lock(mutex_);
      written_ = total;
    }
    wake_.notify_one();
  }

  // 0, or the errno of the first sync that failed; once stopped.
  int error() const { return error_; }

  // Waits for a flush under way, so that the closing fsync has the disk to itself.
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  // Often enough that the disk keeps pace, seldom enough that the flushes
  // cost nothing next to the data.
  static constexpr std::uint64_t kStep = std::uint64_t{64} << 20;

  void Run() {
    std::unique_lock lock(mutex_);
    std::uint64_t flushed = 0;
    while (true) {
      wake_.wait(lock, [&] { return done_ || written_ - flushed >= kStep; });
      if (done_) return;
      flushed = written_;
      lock.unlock();
      // The system reports a failed write back once, to the first sync that
      // meets it: the closing fsync may then see none, so it is kept here.
      const int failed = ::fdatasync(fd_) == 0 ? 0 : errno;
      lock.lock();
      if (error_ == 0) error_ = failed;
    }
  }

  int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t written_ = 0;
  bool done_ = false;
  int error_ = 0;
  std::thread thread_;
};

// The end of the block that starts at `from`.
std::int32_t BlockEnd(std::int32_t from, std::int32_t step, std::int32_t count) {
  return from + std::min(step, count - from);
}

}  // namespace

std::string ExportText(const ExportContent& content) {
  std::string out = content.heading;
  TextBlock block;
  const std::int32_t step = BlockRecords(content);
  for (std::int32_t k = 0; k < content.recordCount; k = block.to) {
    block.Make(content, k, BlockEnd(k, step, content.recordCount));
    out += block.Text();
  }
  out += content.ending;
  return out;
}

std::optional<ExportError> WriteExport(const std::string& path, const ExportContent& content,
                                       const ExportHooks& hooks) {
  ExportFile file(hooks.onTempFile);
  if (!file.Open(path)) return ExportError{ExportErrorKind::Open, path, 0};
  const auto failed = [&path](int err) { return ExportError{ExportErrorKind::Write, path, err}; };
  if (const int err = file.Write(content.heading)) return failed(err);

  // Blocks of records are made ahead on every core while this thread writes
  // the finished ones in order; their buffers go round and round.
  const std::int32_t count = content.recordCount;
  const std::int32_t step = BlockRecords(content);
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  const std::size_t ahead = count > step ? 2 * cores : 1;
  std::vector<TextBlock> spare(ahead);
  std::deque<std::future<TextBlock>> pending;
  std::int32_t next = 0;
  auto startBlocks = [&] {
    while (next < count && pending.size() < ahead && !spare.empty()) {
      TextBlock block = std::move(spare.back());
      spare.pop_back();
      const std::int32_t from = next;
      next = BlockEnd(next, step, count);
      pending.push_back(std::async(std::launch::async, [&content, from, to = next, b = std::move(block)]() mutable {
        b.Make(content, from, to);
        return std::move(b);
      }));
    }
  };
  startBlocks();
  int err = 0;
  std::uint64_t written = content.heading.size();
  EarlyFlush flush(file.fd());
  while (!pending.empty()) {
    TextBlock block = pending.front().get();
    pending.pop_front();
    if (err == 0) err = file.Write(block.Text());
    if (err == 0) {
      written += block.size;
      flush.Written(written);
    }
    if (err == 0 && hooks.onRecord) {
      for (std::int32_t k = block.from; k < block.to; ++k) hooks.onRecord(k + 1);
    }
    spare.push_back(std::move(block));
    // After a failed write the blocks under way are let finish, and no more begin.
    if (err == 0) startBlocks();
  }
  flush.Stop();
  if (err == 0) err = flush.error();
  if (err == 0) err = file.Write(content.ending);
  if (err != 0) return failed(err);
  if (const int e = file.Commit()) return failed(e);
  return std::nullopt;
}

}  // namespace pindaro
