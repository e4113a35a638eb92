// The telemetry archive: every WOD record and every frame received, kept raw
// (never converted), each once, with where it came from. The store is this
// interface, so that the embedded database and a shared database server can
// stand behind the same callers; the SQL of an implementation stays portable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/channel_key.h"
#include "core/shared_state.h"

namespace pindaro {

// What a source is: a file imported, by its content, or a live link.
enum class ArchiveSourceKind { Wod, Capture, FrameArchive, Live };
std::string_view ArchiveSourceKindText(ArchiveSourceKind kind);
std::optional<ArchiveSourceKind> ArchiveSourceKindOf(std::string_view text);

struct ArchiveError {
  std::string text;   // what went wrong, in words, naming the archive
  bool busy = false;  // another program held the archive: it may do later
};

// What adding one record or frame did.
enum class ArchiveAdded {
  Added,     // kept now
  Kept,      // already kept, exactly so: nothing added (a frame: its receipt is recorded)
  Conflict,  // a WOD record of a time already kept with other counts: kept as both
};

// A source as listed: what it is and the span of what it brought.
struct ArchiveSourceSummary {
  std::int64_t id = 0;  // what records and frames name it by
  ArchiveSourceKind kind = ArchiveSourceKind::Wod;
  std::string name;                   // the file's path, or the live source's name
  std::int64_t addedMs = 0;           // when it was first archived (ms since 1970 UTC)
  std::optional<std::int64_t> first;  // its earliest record or frame time (s since 1970 UTC)
  std::optional<std::int64_t> last;   // its latest
  std::int64_t count = 0;             // WOD records it added, or frames it delivered
};

// A span of time in seconds since 1970 UTC, both ends included; an end not
// given is open.
struct ArchiveSpan {
  std::optional<std::int64_t> from;
  std::optional<std::int64_t> to;
};

// A kept WOD record as read back. The views hold only during the callback
// that is handed it.
struct ArchiveWodRecord {
  std::int64_t time = 0;  // s since 1970 UTC
  ByteView channels;      // the file's channel list, one id a byte
  ByteView counts;        // two bytes a channel, low byte first, in list order
  std::int64_t source = 0;
};

// A kept frame as read back; the bytes hold only during the callback.
struct ArchiveFrame {
  std::int64_t id = 0;
  ByteView bytes;                          // the AX.25 frame as received
  std::optional<std::int64_t> frameTime;   // its own time (s), when it holds one
  std::optional<std::int64_t> receivedMs;  // its earliest receipt's receive time, where known
  // Where it stands in time (ms since 1970 UTC): its own time, else its
  // earliest receive time. A frame with neither has no place and is never read.
  std::int64_t placeMs = 0;
  std::int64_t source = 0;  // the source of its earliest receipt
};

// The widths of the aggregate buckets kept beside the data, in seconds, each
// bucket aligned to the Unix epoch: 30 minutes, 6 hours and 1 day. A year is
// 17,520 buckets of the finest, 1,460 of the middle and 365 of the widest,
// so that any span from a few days to decades is drawn from a few hundred to
// a few thousand of them; shorter spans read the samples. With a sample every
// few seconds, as WOD dumps hold them, the buckets add a few percent to the
// archive (the finest, a bucket per 30 minutes and channel, the most).
inline constexpr std::int64_t kArchiveBucketWidths[] = {1800, 21600, 86400};

// One channel's samples over one bucket, as raw counts: a WOD channel's
// unsigned (0..65535), a RUDAK channel's signed (-32768..32767).
struct ArchiveBucket {
  std::int64_t start = 0;  // s since 1970 UTC, a multiple of the width
  std::int32_t low = 0;
  std::int32_t high = 0;
  std::int64_t samples = 0;
  // WOD channel 28 alone, whose value also depends on the count two
  // positions later in its record: that count's lowest and highest.
  std::optional<std::int32_t> otherLow;
  std::optional<std::int32_t> otherHigh;
};

// A frame handed in with others of its source; the bytes must hold until the
// call returns.
struct ArchiveFrameIn {
  ByteView bytes;
  std::optional<std::int64_t> frameTime;
  std::optional<std::int64_t> receivedMs;
};

// Each callback returns false to end the reading early.
using WodRecordReader = std::function<bool(const ArchiveWodRecord&)>;
using FrameReader = std::function<bool(const ArchiveFrame&)>;
using BucketReader = std::function<bool(const ArchiveBucket&)>;

class ArchiveStore {
 public:
  virtual ~ArchiveStore() = default;
  ArchiveStore(const ArchiveStore&) = delete;
  ArchiveStore& operator=(const ArchiveStore&) = delete;

  // A batch is one transaction: everything added in it is kept, or nothing.
  virtual std::optional<ArchiveError> Begin() = 0;
  virtual std::optional<ArchiveError> Commit() = 0;
  // Drops everything added since Begin.
  virtual void Rollback() = 0;
  // Within a batch. The id of the source of that kind and name, added when new.
  virtual std::variant<std::int64_t, ArchiveError> Source(ArchiveSourceKind kind, const std::string& name,
                                                          std::int64_t nowMs) = 0;
  // A WOD record: its time (s since 1970 UTC), the file's channel list and
  // the record's raw counts as read (two bytes a channel, low byte first).
  virtual std::variant<ArchiveAdded, ArchiveError> AddWodRecord(std::int64_t source, std::int64_t time,
                                                                ByteView channels, ByteView counts) = 0;
  // A frame: the AX.25 bytes as received (addresses and body), its own time
  // when it holds one, and when the source received it where known. A frame
  // already kept gets only the receipt.
  virtual std::variant<ArchiveAdded, ArchiveError> AddFrame(std::int64_t source, ByteView frame,
                                                            std::optional<std::int64_t> frameTime,
                                                            std::optional<std::int64_t> receivedMs) = 0;
  // Many frames of one source, as AddFrame each in turn: `added` gets what
  // each did. A store may judge and write them together.
  virtual std::optional<ArchiveError> AddFrames(std::int64_t source, std::span<const ArchiveFrameIn> frames,
                                                std::vector<ArchiveAdded>& added) {
    added.clear();
    for (const ArchiveFrameIn& f : frames) {
      auto one = AddFrame(source, f.bytes, f.frameTime, f.receivedMs);
      if (auto* e = std::get_if<ArchiveError>(&one)) return *e;
      added.push_back(std::get<ArchiveAdded>(one));
    }
    return std::nullopt;
  }
  // The digest of the file a source last brought whole, when it has: the
  // same file again brings nothing new. Empty when it never has.
  virtual std::variant<ByteString, ArchiveError> WholeDigest(ArchiveSourceKind kind, const std::string& name) = 0;
  // Within a batch: the source's file is archived whole, of this digest (a
  // batch that is not committed leaves the one before).
  virtual std::optional<ArchiveError> SetWholeDigest(std::int64_t source, ByteView digest) = 0;
  // Every source, in the order they were first archived.
  virtual std::variant<std::vector<ArchiveSourceSummary>, ArchiveError> Sources() = 0;
  // The source of that id (what a record or frame read back names).
  virtual std::variant<ArchiveSourceSummary, ArchiveError> SourceOf(std::int64_t id) = 0;

  // The reads stream: the archive is never held in memory whole.
  // The kept WOD records of a time within `span`, in time order (records of
  // one time in a fixed order: by channel list, then counts). A conflict is
  // two records of one time.
  virtual std::optional<ArchiveError> ReadWodRecords(const ArchiveSpan& span, const WodRecordReader& reader) = 0;
  // The kept frames placed within `span` (from its first second's start to
  // its last second's end), in the order of their place, then of arrival.
  virtual std::optional<ArchiveError> ReadFrames(const ArchiveSpan& span, const FrameReader& reader) = 0;
  // The buckets of `width` (one of kArchiveBucketWidths) of channel `key`
  // that meet `span`, in time order; only buckets with samples exist.
  virtual std::optional<ArchiveError> ReadBuckets(ChannelKey key, std::int64_t width, const ArchiveSpan& span,
                                                  const BucketReader& reader) = 0;

 protected:
  ArchiveStore() = default;
};

}  // namespace pindaro
