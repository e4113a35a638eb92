// The telemetry archive: every WOD record and every frame received, kept raw
// (never converted), each once, with where it came from. The store is this
// interface, so that the embedded database and a shared database server can
// stand behind the same callers; the SQL of an implementation stays portable.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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
  ArchiveSourceKind kind = ArchiveSourceKind::Wod;
  std::string name;                   // the file's path, or the live source's name
  std::int64_t addedMs = 0;           // when it was first archived (ms since 1970 UTC)
  std::optional<std::int64_t> first;  // its earliest record or frame time (s since 1970 UTC)
  std::optional<std::int64_t> last;   // its latest
  std::int64_t count = 0;             // WOD records it added, or frames it delivered
};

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
  // The digest of the file a source last brought whole, when it has: the
  // same file again brings nothing new. Empty when it never has.
  virtual std::variant<ByteString, ArchiveError> WholeDigest(ArchiveSourceKind kind, const std::string& name) = 0;
  // Within a batch: the source's file is archived whole, of this digest (a
  // batch that is not committed leaves the one before).
  virtual std::optional<ArchiveError> SetWholeDigest(std::int64_t source, ByteView digest) = 0;
  // Every source, in the order they were first archived.
  virtual std::variant<std::vector<ArchiveSourceSummary>, ArchiveError> Sources() = 0;

 protected:
  ArchiveStore() = default;
};

}  // namespace pindaro
