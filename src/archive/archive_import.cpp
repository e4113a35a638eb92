#include "archive/archive_import.h"

#include <utility>
#include <variant>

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

std::optional<std::string> AddWodFile(ArchiveStore& store, std::int64_t source, const WodFile& file,
                                      ImportCounts& counts, const std::function<bool()>& stopped) {
  const std::int64_t start = StartSeconds(file.header);
  const ByteView channels(file.header.channelIds.data(), file.header.channelIds.size());
  for (std::size_t k = 0; k < file.records.size(); ++k) {
    if (stopped && k % 4096 == 0 && stopped()) return kStopped;
    const std::int64_t time = start + static_cast<std::int64_t>(k) * file.header.collInterval;
    auto added = store.AddWodRecord(source, time, channels, file.records[k]);
    if (auto* e = std::get_if<ArchiveError>(&added)) return e->text;
    Count(counts, std::get<ArchiveAdded>(added));
  }
  return std::nullopt;
}

// Adds every frame the decoder closes; the first archive error stops it.
class ArchiveSink final : public FrameSink {
 public:
  ArchiveSink(ArchiveStore& store, std::int64_t source, ImportCounts& counts,
              const std::function<void(std::int64_t)>& onBadLine)
      : store_(store), source_(source), counts_(counts), onBadLine_(onBadLine) {}

  void OnFrame(const ClosedFrame& frame) override {
    if (error_) return;
    std::optional<std::int64_t> time;
    if (frame.stored) time = FrameSeconds(frame.payload);
    auto added = store_.AddFrame(source_, frame.frame, time, frame.receivedMs);
    if (auto* e = std::get_if<ArchiveError>(&added))
      error_ = e->text;
    else
      Count(counts_, std::get<ArchiveAdded>(added));
  }
  void OnMalformed(MalformedFrame /*why*/) override { ++counts_.refused; }
  void OnBadLine(std::int64_t line) override {
    if (onBadLine_) onBadLine_(line);
  }
  const std::optional<std::string>& error() const { return error_; }

 private:
  ArchiveStore& store_;
  std::int64_t source_;
  ImportCounts& counts_;
  const std::function<void(std::int64_t)>& onBadLine_;
  std::optional<std::string> error_;
};

std::optional<std::string> AddFrames(ArchiveStore& store, std::int64_t source, const std::string& path,
                                     ImportCounts& counts, const std::function<void(std::int64_t)>& onBadLine,
                                     const std::function<bool()>& stopped) {
  ArchiveSink sink(store, source, counts, onBadLine);
  bool halted = false;
  const auto read = StreamCaptureFile(path, sink, [&](std::int64_t) {
    halted = stopped && stopped();
    return !sink.error() && !halted;
  });
  if (sink.error()) return sink.error();
  if (halted) return kStopped;
  if (read) return read->Message().text;
  return std::nullopt;
}

// Reads and adds the file within the open batch.
std::optional<std::string> AddFile(ArchiveStore& store, const std::string& path, std::int64_t nowMs,
                                   const std::function<void(std::int64_t)>& onBadLine,
                                   const std::function<bool()>& stopped, ImportCounts& counts) {
  // Anything not known as a capture is read as a WOD file, whose reader says
  // what is wrong with it.
  const SniffResult sniff = SniffDataFilePath(path);
  counts.frames = sniff.kind == DataFileKind::Capture;
  std::optional<WodFile> wod;
  if (!counts.frames) {
    WodReadProgress progress;
    progress.cancelled = stopped;
    auto read = ReadWodFile(path, progress);
    if (auto* e = std::get_if<WodError>(&read)) return e->reason;
    wod = std::get<WodFile>(std::move(read));
  }
  const ArchiveSourceKind kind = !counts.frames  ? ArchiveSourceKind::Wod
                                 : sniff.archive ? ArchiveSourceKind::FrameArchive
                                                 : ArchiveSourceKind::Capture;
  auto source = store.Source(kind, path, nowMs);
  if (auto* e = std::get_if<ArchiveError>(&source)) return e->text;
  const std::int64_t id = std::get<std::int64_t>(source);
  return wod ? AddWodFile(store, id, *wod, counts, stopped) : AddFrames(store, id, path, counts, onBadLine, stopped);
}

}  // namespace

ImportResult ImportDataFile(ArchiveStore& store, const std::string& path, std::int64_t nowMs,
                            const std::function<void(std::int64_t line)>& onBadLine,
                            const std::function<bool()>& stopped) {
  ImportResult result;
  if (auto e = store.Begin()) {
    result.error = e->text;
    return result;
  }
  result.error = AddFile(store, path, nowMs, onBadLine, stopped, result.counts);
  if (!result.error) {
    if (auto e = store.Commit()) result.error = e->text;
  }
  if (result.error) {
    store.Rollback();
    const bool frames = result.counts.frames;
    result.counts = ImportCounts{};
    result.counts.frames = frames;
  }
  return result;
}

}  // namespace pindaro
