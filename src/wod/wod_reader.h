// WOD ("Whole Orbit Data") files: an 11-byte header, one channel id byte per
// channel, then records of two bytes (low, high) per channel.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/messages.h"
#include "core/shared_state.h"

namespace pindaro {

inline constexpr std::string_view kWodErrorTitle = "WOD File Read Error";

// Header values as the header bytes give them.
struct WodHeader {
  ByteString headerBytes;  // the 11 header bytes
  double startTime = 0;    // Date
  std::int16_t collInterval = 0;
  std::int16_t numChannels = 0;
  ByteString channelIds;  // one id per position 1..n (index 0 = position 1)
};

// A complete, validated WOD file, not yet in the shared state: 1 to
// LoadedData::kMaxChannels channels, records of two bytes a channel.
struct WodFile {
  WodHeader header;
  RecordStore records;
  std::int32_t recordCount() const { return static_cast<std::int32_t>(records.size()); }
};

enum class WodErrorKind {
  OpenFailed,         // cannot be opened
  ReadFailed,         // an I/O error while reading
  TruncatedHeader,    // ends inside its 11 header bytes
  HighCountByte,      // header byte 10 is not zero
  BadChannelCount,    // channel count outside 1..100
  TruncatedChannels,  // ends inside its channel list
  TooLarge,           // more records than a 32-bit count or memory holds
  Cancelled,          // the reader was asked to stop
};

struct WodError {
  WodErrorKind kind;
  std::int64_t byteOffset = 0;  // 0-based offset in the file where the fault lies
  std::string path;
  std::string reason;           // what is wrong, in words
  UserMessage Message() const;  // text names the file and the reason
};

struct WodReadProgress {
  // Header and channel list read and valid; records follow.
  std::function<void(const WodHeader&)> onHeader;
  // Records read so far (called now and then, and once at the end).
  std::function<void(std::int32_t)> onRecords;
  // Asked after each block of records: true ends the read there, with a
  // Cancelled error (a file no one waits for any more need not be read).
  std::function<bool()> cancelled;
};

std::variant<WodFile, WodError> ReadWodFile(const std::string& path, const WodReadProgress& progress = {});

// The same reading for a single pass over a file of any size, where nothing
// is kept: the header once it is read and valid, then the whole records a few
// megabytes at a time, with the number of the first one (from 0). Returning
// false from `onRecords` ends the read there, without an error. An incomplete
// last record is dropped; there is no limit on the number of records.
struct WodStream {
  std::function<void(const WodHeader&)> onHeader;
  std::function<bool(ByteView records, std::int64_t first)> onRecords;
};
std::optional<WodError> StreamWodFile(const std::string& path, const WodStream& stream);

// The same reading of a WOD file's bytes held in memory (the records are
// copied out). Errors carry an empty path; progress reports the header and,
// once, the record count.
std::variant<WodFile, WodError> ParseWodBytes(ByteView bytes, const WodReadProgress& progress = {});

// Puts a read file into the shared state: header values, channel list, records,
// count, input file name, gDataLoaded, and the loaded kind.
void CommitWodFile(LoadedData& loaded, WodFile&& file, const std::string& path);

}  // namespace pindaro
