#include "archive/archive_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <variant>

#include "archive/content_digest.h"
#include "core/file_handle.h"
#include "core/file_kind.h"
#include "tlm/capture_reader.h"
#include "tlm/frame_sink.h"
#include "tlm/rudak_frames.h"
#include "wod/wod_reader.h"

namespace pindaro {

namespace {

void Count(ImportCounts& counts, ArchiveAdded added) {
  if (added == ArchiveAdded::Kept) {
    ++counts.kept;
    return;
  }
  ++counts.added;
  if (added == ArchiveAdded::Conflict) ++counts.conflicts;
}

// The start time of a WOD header, in seconds since 1970: bytes 1-4, signed
// 32-bit little-endian, as the reader takes it.
std::int64_t StartSeconds(const WodHeader& header) {
  const ByteString& h = header.headerBytes;
  const auto u = static_cast<std::uint32_t>(h[0]) | (static_cast<std::uint32_t>(h[1]) << 8) |
                 (static_cast<std::uint32_t>(h[2]) << 16) | (static_cast<std::uint32_t>(h[3]) << 24);
  return static_cast<std::int32_t>(u);
}

constexpr const char* kStopped = "the import was stopped";

// What a WOD file holds as the reader takes it (header, channel list, whole
// records), by its digest.
struct WodContent {
  ByteString digest;
  std::int64_t records = 0;
};

// The bytes read until `size` or the file's end; -1 on an error.
std::int64_t ReadFully(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, data + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

// Read as plain bytes, to know a file taken whole before without its rows;
// none when it cannot be read, or is no WOD file (its import says why).
std::optional<WodContent> DigestWodFile(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  std::array<std::uint8_t, 11> head{};
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || ReadFully(file.get(), head.data(), head.size()) != 11 ||
      head[9] != 0 || head[10] == 0)
    return std::nullopt;
  const std::int64_t start = 11 + head[10];
  const std::int64_t length = std::int64_t{2} * head[10];
  if (st.st_size < start) return std::nullopt;
  WodContent content;
  content.records = (st.st_size - start) / length;
  ContentDigest digest;
  digest.Add(head);
  ByteString block(std::size_t{1} << 20);
  for (std::int64_t left = start - 11 + content.records * length; left > 0;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    if (ReadFully(file.get(), block.data(), want) != static_cast<std::int64_t>(want)) return std::nullopt;
    digest.Add(ByteView(block.data(), want));
    left -= static_cast<std::int64_t>(want);
  }
  content.digest = digest.Finish();
  return content;
}

// Why a file was not archived, and whether the fault was the archive's.
struct Failure {
  std::string text;
  bool archive = false;
};
using Outcome = std::optional<Failure>;
Failure OfFile(std::string text) { return {std::move(text), false}; }
Failure OfArchive(const ArchiveError& e) { return {e.text, true}; }

// Streams the file's records into the batch, a few megabytes at a time,
// taking the digest of what it reads; the file's digest once it is all in.
Outcome AddWodFile(ArchiveStore& store, std::int64_t source, const std::string& path, ImportCounts& counts,
                   const std::function<bool()>& stopped) {
  ContentDigest digest;
  std::int64_t start = 0, interval = 0;
  ByteString channels;
  std::optional<ArchiveError> error;
  WodStream stream;
  stream.onHeader = [&](const WodHeader& header) {
    digest.Add(header.headerBytes);
    digest.Add(header.channelIds);
    start = StartSeconds(header);
    interval = header.collInterval;
    channels = header.channelIds;
  };
  bool halted = false;
  stream.onRecords = [&](ByteView records, std::int64_t first) {
    if (stopped && stopped()) {
      halted = true;
      return false;
    }
    digest.Add(records);
    const std::size_t length = 2 * channels.size();
    for (std::size_t at = 0; at < records.size(); at += length, ++first) {
      auto added = store.AddWodRecord(source, start + first * interval, channels, records.subspan(at, length));
      if (auto* e = std::get_if<ArchiveError>(&added)) {
        error = *e;
        return false;
      }
      Count(counts, std::get<ArchiveAdded>(added));
    }
    return true;
  };
  const std::optional<WodError> read = StreamWodFile(path, stream);
  if (error) return OfArchive(*error);
  if (halted) return OfFile(kStopped);
  if (read) return OfFile(read->reason);
  if (auto e = store.SetWholeDigest(source, digest.Finish())) return OfArchive(*e);
  return std::nullopt;
}

// Adds every frame the decoder closes, a thousand or so at a time (Flush
// adds the last); the first archive error stops it.
class ArchiveSink final : public FrameSink {
 public:
  ArchiveSink(ArchiveStore& store, std::int64_t source, ImportCounts& counts,
              const std::function<void(std::int64_t)>& onBadLine)
      : store_(store), source_(source), counts_(counts), onBadLine_(onBadLine) {}

  void OnFrame(const ClosedFrame& frame) override {
    if (error_) return;
    std::optional<std::int64_t> time;
    if (frame.stored) time = FrameSeconds(frame.payload);
    held_.push_back({bytes_.size(), frame.frame.size(), time, frame.receivedMs});
    bytes_.insert(bytes_.end(), frame.frame.begin(), frame.frame.end());
    if (held_.size() >= kHeldFrames) Flush();
  }
  void Flush() {
    if (error_ || held_.empty()) return;
    std::vector<ArchiveFrameIn> frames;
    frames.reserve(held_.size());
    for (const Held& h : held_) frames.push_back({ByteView(bytes_.data() + h.at, h.size), h.time, h.receivedMs});
    std::vector<ArchiveAdded> added;
    if (auto e = store_.AddFrames(source_, frames, added)) error_ = *e;
    for (const ArchiveAdded a : added) Count(counts_, a);
    held_.clear();
    bytes_.clear();
  }
  void OnMalformed(MalformedFrame /*why*/) override { ++counts_.refused; }
  void OnBadLine(std::int64_t line) override {
    if (onBadLine_) onBadLine_(line);
  }
  const std::optional<ArchiveError>& error() const { return error_; }

 private:
  ArchiveStore& store_;
  std::int64_t source_;
  ImportCounts& counts_;
  const std::function<void(std::int64_t)>& onBadLine_;
  std::optional<ArchiveError> error_;
  static constexpr std::size_t kHeldFrames = 1024;
  struct Held {
    std::size_t at, size;
    std::optional<std::int64_t> time, receivedMs;
  };
  std::vector<Held> held_;
  ByteString bytes_;
};

Outcome AddFrames(ArchiveStore& store, std::int64_t source, const std::string& path, ImportCounts& counts,
                  const std::function<void(std::int64_t)>& onBadLine, const std::function<bool()>& stopped) {
  ArchiveSink sink(store, source, counts, onBadLine);
  bool halted = false;
  const auto read = StreamCaptureFile(path, sink, [&](std::int64_t) {
    halted = stopped && stopped();
    return !sink.error() && !halted;
  });
  if (!halted && !read) sink.Flush();
  if (sink.error()) return OfArchive(*sink.error());
  if (halted) return OfFile(kStopped);
  if (read) return OfFile(read->Message().text);
  return std::nullopt;
}

// Reads and adds the file within the open batch.
Outcome AddFile(ArchiveStore& store, const std::string& path, std::int64_t nowMs,
                const std::function<void(std::int64_t)>& onBadLine, const std::function<bool()>& stopped,
                ImportCounts& counts) {
  // Anything not known as a capture is read as a WOD file, whose reader says
  // what is wrong with it.
  const SniffResult sniff = SniffDataFilePath(path);
  counts.frames = sniff.kind == DataFileKind::Capture;
  const ArchiveSourceKind kind = !counts.frames  ? ArchiveSourceKind::Wod
                                 : sniff.archive ? ArchiveSourceKind::FrameArchive
                                                 : ArchiveSourceKind::Capture;
  // Only a file taken whole before under this path is read for its digest
  // first: a new one is read once, its digest taken as its rows go in.
  if (kind == ArchiveSourceKind::Wod) {
    auto whole = store.WholeDigest(kind, path);
    if (auto* e = std::get_if<ArchiveError>(&whole)) return OfArchive(*e);
    const ByteString& kept = std::get<ByteString>(whole);
    if (!kept.empty()) {
      const std::optional<WodContent> content = DigestWodFile(path);
      if (content && content->digest == kept) {
        counts.kept = content->records;
        return std::nullopt;
      }
    }
  }
  auto source = store.Source(kind, path, nowMs);
  if (auto* e = std::get_if<ArchiveError>(&source)) return OfArchive(*e);
  const std::int64_t id = std::get<std::int64_t>(source);
  return kind == ArchiveSourceKind::Wod ? AddWodFile(store, id, path, counts, stopped)
                                        : AddFrames(store, id, path, counts, onBadLine, stopped);
}

}  // namespace

namespace {

// One transaction: what `add` brings is kept whole, or nothing of it.
ImportResult InOneBatch(ArchiveStore& store, const std::function<Outcome(ImportCounts&)>& add) {
  ImportResult result;
  if (auto e = store.Begin()) {
    result.error = e->text;
    result.archiveFault = true;
    return result;
  }
  Outcome failed = add(result.counts);
  if (!failed) {
    if (auto e = store.Commit()) failed = OfArchive(*e);
  }
  if (failed) {
    store.Rollback();
    const bool frames = result.counts.frames;
    result.counts = ImportCounts{};
    result.counts.frames = frames;
    result.error = std::move(failed->text);
    result.archiveFault = failed->archive;
  }
  return result;
}

}  // namespace

ImportResult ImportDataFile(ArchiveStore& store, const std::string& path, std::int64_t nowMs,
                            const std::function<void(std::int64_t line)>& onBadLine,
                            const std::function<bool()>& stopped) {
  return InOneBatch(store,
                    [&](ImportCounts& counts) { return AddFile(store, path, nowMs, onBadLine, stopped, counts); });
}

ImportResult ImportPassCapture(ArchiveStore& store, const std::string& path, std::int64_t nowMs,
                               const std::function<bool()>& stopped) {
  return InOneBatch(store, [&](ImportCounts& counts) -> Outcome {
    counts.frames = true;
    auto source = store.Source(ArchiveSourceKind::Live, path, nowMs);
    if (auto* e = std::get_if<ArchiveError>(&source)) return OfArchive(*e);
    return AddFrames(store, std::get<std::int64_t>(source), path, counts, {}, stopped);
  });
}

}  // namespace pindaro
