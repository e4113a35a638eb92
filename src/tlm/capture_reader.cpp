#include "tlm/capture_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "core/file_handle.h"
#include "tlm/frame_decoder.h"
#include "tlm/frame_samples.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {
namespace {

// Large enough that read calls and progress reports cost nothing next to the
// frames, small enough that a window lets its events run many times a second.
constexpr std::size_t kBlock = std::size_t{1} << 20;

std::string AtOffset(std::int64_t offset) { return " (byte offset " + std::to_string(offset) + ")"; }

// Feeds the blocks to the decoder, which hands the frames to `sink`, and calls
// `afterBlock` (when given) after each one with the bytes read so far. Returns
// the error that stops the read, if any. `kept`, when the frames are kept
// whole, is where the sink keeps them: their count must stay within a 32-bit
// count.
class BlockRun {
 public:
  using AfterBlock = std::function<bool(std::int64_t bytesRead)>;  // false: stop

  BlockRun(FrameSink& sink, std::string path, AfterBlock afterBlock, const CaptureFile* kept = nullptr)
      : kept_(kept), path_(std::move(path)), afterBlock_(std::move(afterBlock)), source_(CaptureFrames(sink)) {}

  // `last`: the input ends with this block, so what the decoder holds of an
  // unended line is handed over with it, in the same report.
  std::optional<CaptureError> Feed(ByteView block, bool last = false) {
    try {
      source_->Feed(block);
      if (last) {
        finished_ = true;
        source_->Finish();
      }
    } catch (const std::bad_alloc&) {
      return Error(CaptureErrorKind::TooLarge, "not enough memory for the frames");
    }
    offset_ += static_cast<std::int64_t>(block.size());
    if (kept_ != nullptr && kept_->Stored() > std::numeric_limits<std::int32_t>::max()) {
      return Error(CaptureErrorKind::TooLarge, "the file holds more than 2147483647 stored frames");
    }
    return Report();
  }

  // The input has ended: an archive's unended last line is a frame too, and
  // is reported as the blocks' frames are.
  std::optional<CaptureError> Finish() {
    bool more = false;
    try {
      if (!finished_) more = source_->Finish();
    } catch (const std::bad_alloc&) {
      return Error(CaptureErrorKind::TooLarge, "not enough memory for the frames");
    }
    finished_ = true;
    // An empty input is reported once too.
    return more || offset_ == 0 ? Report() : std::nullopt;
  }

  std::optional<CaptureError> Report() {
    if (!afterBlock_ || afterBlock_(offset_)) return std::nullopt;
    return Error(CaptureErrorKind::Cancelled, "reading was cancelled");
  }

  CaptureError Error(CaptureErrorKind kind, const std::string& what) const {
    return CaptureError{kind, offset_, path_, what + AtOffset(offset_)};
  }

  std::int64_t offset() const { return offset_; }

 private:
  const CaptureFile* kept_;
  std::string path_;
  AfterBlock afterBlock_;
  std::unique_ptr<FrameDecoder> source_;
  std::int64_t offset_ = 0;
  bool finished_ = false;  // the decoder was told the input ended
};

// The collector of a read: lines to the result, or to `pending` (and the
// numbers of bad archive lines to `badLines`) for the progress callback to take.
struct Collection {
  Collection(CaptureFile& file, bool reported)
      : sink(file, reported ? &pending : nullptr, reported ? &badLines : nullptr) {}
  LineList pending;
  std::vector<std::int64_t> badLines;
  CaptureCollector sink;
};

// The progress reports of a whole read: each one hands over the lines listed
// since the one before.
BlockRun::AfterBlock ProgressReports(const CaptureFile& file, Collection& collect, const CaptureProgressFn& progress) {
  if (!progress) return {};
  return [&file, &collect, &progress](std::int64_t bytesRead) {
    CaptureProgress p{bytesRead, file.framesRead, file.Stored(), collect.pending, collect.badLines};
    const bool go = progress(p);
    collect.pending.clear();
    collect.badLines.clear();
    return go;
  };
}

// Every stored frame is a part of the input, so the input's size bounds the
// store; each frame takes at least its addresses and a FEND. Reserving that
// once costs address space only, where growing by doubling would copy the
// store again and again and hold two copies at the moment of each copy.
void ReserveFor(CaptureFile& file, std::uint64_t inputBytes) {
  if (inputBytes == 0 || inputBytes > std::numeric_limits<std::size_t>::max()) return;
  const auto bytes = static_cast<std::size_t>(inputBytes);
  try {
    file.records.Reserve(bytes, bytes / (kMinFrameBytes + 1) + 1);
  } catch (const std::exception&) {
    // Without the room up front the store grows as it goes.
  }
}

CaptureError OpenError(const std::string& path) {
  return CaptureError{CaptureErrorKind::OpenFailed, 0, path, std::strerror(errno)};
}

// Reads the open file to its end in blocks.
std::optional<CaptureError> ReadBlocks(int fd, BlockRun& run) {
  // A small file gets a buffer of its size: a whole block for every little
  // capture would cost more than reading it.
  std::size_t bufferSize = kBlock;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<std::uint64_t>(st.st_size) < kBlock) {
    bufferSize = static_cast<std::size_t>(st.st_size) + 1;
  }
  ByteString buffer(bufferSize);
  for (;;) {
    // Fill the whole block (short reads of pipes included), so the file and
    // memory readers see the same blocks.
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        const int code = errno;
        if (auto e = run.Feed(ByteView(buffer.data(), filled))) return e;
        return run.Error(CaptureErrorKind::ReadFailed, std::string("read error: ") + std::strerror(code));
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (filled == 0) break;
    if (auto e = run.Feed(ByteView(buffer.data(), filled), filled < buffer.size())) return e;
    if (filled < buffer.size()) break;
  }
  return run.Finish();
}

}  // namespace

void CaptureCollector::OnFrame(const ClosedFrame& frame) {
  ++file_.framesRead;
  if (pending_ != nullptr) {
    pending_->Append(frame.line);
  } else {
    file_.lines.emplace_back(frame.line);
  }
  if (frame.stored) {
    file_.received.Add(file_.Stored(), frame.receivedMs);
    file_.records.Append(frame.payload);
    file_.sources.Append(frame.source);
    file_.samples.Append(SamplesOfFrame(frame.source, frame.payload));
  }
}

void CaptureCollector::OnBadLine(std::int64_t line) {
  if (badLines_ != nullptr) badLines_->push_back(line);
}

void CaptureCollector::OnMalformed(MalformedFrame) {
  ++file_.framesRead;
  ++file_.malformed;
}

UserMessage CaptureError::Message() const {
  return UserMessage{"Cannot read the TLM capture file " + path + ":\n" + reason + ".", std::string(kCaptureErrorTitle),
                     MessageIcon::Error};
}

CaptureResult ReadCaptureFile(const std::string& path, const CaptureProgressFn& progress) {
  CaptureResult result;
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    result.error = OpenError(path);
    return result;
  }
  struct stat st {};
  if (::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    ReserveFor(result.file, static_cast<std::uint64_t>(st.st_size));
  }
  Collection collect(result.file, static_cast<bool>(progress));
  BlockRun run(collect.sink, path, ProgressReports(result.file, collect, progress), &result.file);
  result.error = ReadBlocks(file.get(), run);
  return result;
}

std::optional<CaptureError> StreamCaptureFile(const std::string& path, FrameSink& sink,
                                              const CaptureBlockFn& afterBlock) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return OpenError(path);
  BlockRun run(sink, path, afterBlock);
  return ReadBlocks(file.get(), run);
}

CaptureResult ParseCaptureBytes(ByteView bytes, const CaptureProgressFn& progress) {
  CaptureResult result;
  ReserveFor(result.file, bytes.size());
  Collection collect(result.file, static_cast<bool>(progress));
  BlockRun run(collect.sink, std::string(), ProgressReports(result.file, collect, progress), &result.file);
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
    if (auto e = run.Feed(bytes.subspan(at, std::min(kBlock, bytes.size() - at)), at + kBlock >= bytes.size())) {
      result.error = std::move(e);
      return result;
    }
  }
  result.error = run.Finish();
  return result;
}

void CommitCaptureFile(LoadedData& loaded, CaptureFile&& file, const std::string& path) {
  DataBatch batch;
  batch.kind = DataBatch::Kind::CaptureFile;
  batch.path = path;
  batch.records = std::move(file.records);
  batch.sources = std::move(file.sources);
  batch.received = std::move(file.received);
  batch.samples = std::move(file.samples);
  TakeBatch(loaded, std::move(batch));
}

}  // namespace pindaro
