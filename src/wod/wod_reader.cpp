#include "wod/wod_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "core/file_handle.h"
#include "core/text.h"

namespace pindaro {
namespace {

constexpr std::size_t kHeaderSize = 11;
// Large enough that the per-call cost vanishes, small enough that the progress
// counter moves several times a second on a slow disk.
constexpr std::size_t kChunk = std::size_t{4} << 20;

WodError MakeError(WodErrorKind kind, std::int64_t offset, const std::string& path, std::string reason) {
  return WodError{kind, offset, path, std::move(reason)};
}

std::string AtOffset(std::int64_t offset) { return " (byte offset " + std::to_string(offset) + ")"; }

// Reads up to `size` bytes, retrying short reads, until the buffer is full or the
// file ends. Returns the number read, or -1 with errno set.
std::int64_t ReadFully(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, data + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

// Sizes the record buffer. Large buffers ask for transparent huge pages first:
// with 4 KB pages, faulting in and walking hundreds of megabytes costs more than
// reading the file (several times more under virtualisation).
void SizeBuffer(ByteString& bytes, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (size >= 4 * kHuge && bytes.capacity() < size) {
    bytes.reserve(size);
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + size) & ~(kHuge - 1);
    // The aligned address as an offset into the buffer, so the pointer keeps its provenance.
    if (last > first) ::madvise(bytes.data() + (first - begin), last - first, MADV_HUGEPAGE);
  }
#endif
  bytes.resize(size);
}

// The header values exactly as their hex-literal texts give them.
WodHeader DecodeHeader(ByteView b) {
  WodHeader h;
  h.headerBytes.assign(b.begin(), b.end());
  const std::string startHex = TwoDigitHex(b[3]) + TwoDigitHex(b[2]) + TwoDigitHex(b[1]) + TwoDigitHex(b[0]);
  h.startTime = UnixToDate(HexLiteralValue(startHex));
  h.collInterval = static_cast<std::int16_t>(HexLiteralValue(TwoDigitHex(b[9]) + TwoDigitHex(b[8])));
  h.numChannels = static_cast<std::int16_t>(HexLiteralValue(TwoDigitHex(b[9]) + TwoDigitHex(b[10])));
  return h;
}

// The file reader and the byte parser see the header and the channel list in
// the same pieces, so both judge them here and fail alike.

// `head` holds the first bytes of the source, all of them when there are fewer
// than 11.
std::variant<WodHeader, WodError> CheckHeader(ByteView head, const std::string& path) {
  const auto got = static_cast<std::int64_t>(head.size());
  if (head.size() < kHeaderSize) {
    return MakeError(WodErrorKind::TruncatedHeader, got, path,
                     "the file ends inside its 11-byte header after " + std::to_string(got) + " bytes" + AtOffset(got));
  }
  // A non-zero byte 10 makes the count 256 or more, or negative.
  if (head[9] != 0) {
    return MakeError(WodErrorKind::HighCountByte, 9, path,
                     "header byte 10 is " + std::to_string(head[9]) + ", not 0" + AtOffset(9));
  }
  WodHeader header = DecodeHeader(head.first(kHeaderSize));
  const int n = header.numChannels;
  if (n < 1 || n > LoadedData::kMaxChannels) {
    return MakeError(WodErrorKind::BadChannelCount, 10, path,
                     "the channel count is " + std::to_string(n) + ", not 1 to " +
                         std::to_string(LoadedData::kMaxChannels) + AtOffset(10));
  }
  return header;
}

// `ids` holds what the source has of the channel list, at most the count.
std::optional<WodError> TakeChannels(WodHeader& header, ByteView ids, const std::string& path) {
  const int n = header.numChannels;
  const auto got = static_cast<std::int64_t>(ids.size());
  if (got < n) {
    const std::int64_t end = static_cast<std::int64_t>(kHeaderSize) + got;
    return MakeError(WodErrorKind::TruncatedChannels, end, path,
                     "the file is cut short: its header announces " + std::to_string(n) +
                         (n == 1 ? " channel" : " channels") + ", but only " + std::to_string(got) +
                         " of their channel numbers follow" + AtOffset(end));
  }
  header.channelIds.assign(ids.begin(), ids.end());
  return std::nullopt;
}

std::optional<WodError> CheckRecordCount(std::uint64_t records, std::int64_t dataStart, const std::string& path) {
  if (records <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  return MakeError(WodErrorKind::TooLarge, dataStart, path,
                   "the file holds " + std::to_string(records) + " records, more than 2147483647");
}

WodError ReadError(const std::string& path, std::int64_t offset) {
  return MakeError(WodErrorKind::ReadFailed, offset, path,
                   std::string("read error: ") + std::strerror(errno) + AtOffset(offset));
}

// The header and the channel list of the open file: at most 111 bytes, two reads.
std::variant<WodHeader, WodError> ReadHead(int fd, const std::string& path) {
  ByteString head(kHeaderSize);
  std::int64_t got = ReadFully(fd, head.data(), head.size());
  if (got < 0) return ReadError(path, 0);
  auto checked = CheckHeader(ByteView(head.data(), static_cast<std::size_t>(got)), path);
  if (auto* e = std::get_if<WodError>(&checked)) return std::move(*e);
  WodHeader header = std::get<WodHeader>(std::move(checked));
  ByteString ids(static_cast<std::size_t>(header.numChannels));
  got = ReadFully(fd, ids.data(), ids.size());
  if (got < 0) return ReadError(path, static_cast<std::int64_t>(kHeaderSize));
  if (auto e = TakeChannels(header, ByteView(ids.data(), static_cast<std::size_t>(got)), path)) return std::move(*e);
  return header;
}

}  // namespace

UserMessage WodError::Message() const {
  return UserMessage{"Cannot read the WOD file " + path + ":\n" + reason + ".", std::string(kWodErrorTitle),
                     MessageIcon::Error};
}

std::variant<WodFile, WodError> ReadWodFile(const std::string& path, const WodReadProgress& progress) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    return MakeError(WodErrorKind::OpenFailed, 0, path, std::strerror(errno));
  }
  const int fd = file.get();
  auto head = ReadHead(fd, path);
  if (auto* e = std::get_if<WodError>(&head)) return std::move(*e);
  WodHeader header = std::get<WodHeader>(std::move(head));
  const int n = header.numChannels;
  if (progress.onHeader) progress.onHeader(header);

  const std::int64_t dataStart = static_cast<std::int64_t>(kHeaderSize) + n;
  const std::size_t recordLength = 2 * static_cast<std::size_t>(n);

  // A regular file tells its size, so the records go into one buffer of exactly
  // their size and never move: memory stays at the file size. Other files (pipes,
  // devices) are read until they end, growing the buffer as they go.
  struct stat st {};
  const bool knownSize = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::uint64_t expected = 0;
  if (knownSize && st.st_size > dataStart) {
    const std::uint64_t records = static_cast<std::uint64_t>(st.st_size - dataStart) / recordLength;
    if (auto e = CheckRecordCount(records, dataStart, path)) return std::move(*e);
    expected = records * recordLength;
  }

  ByteString bytes;
  try {
    SizeBuffer(bytes, expected);
  } catch (const std::bad_alloc&) {
    return MakeError(WodErrorKind::TooLarge, dataStart, path,
                     "not enough memory for " + std::to_string(expected) + " bytes of records");
  }
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (knownSize) break;  // the trailing incomplete record is never needed
      try {
        bytes.resize(bytes.size() + kChunk);
      } catch (const std::bad_alloc&) {
        return MakeError(WodErrorKind::TooLarge, dataStart, path, "not enough memory for the records");
      }
    }
    const std::size_t want = std::min(kChunk, bytes.size() - filled);
    const std::int64_t got = ReadFully(fd, bytes.data() + filled, want);
    if (got < 0) return ReadError(path, dataStart + static_cast<std::int64_t>(filled));
    filled += static_cast<std::size_t>(got);
    const std::uint64_t soFar = filled / recordLength;
    if (soFar > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return MakeError(WodErrorKind::TooLarge, dataStart, path, "the file holds more than 2147483647 records");
    }
    if (progress.onRecords) progress.onRecords(static_cast<std::int32_t>(soFar));
    if (progress.cancelled && progress.cancelled())
      return MakeError(WodErrorKind::Cancelled, dataStart + static_cast<std::int64_t>(filled), path, "cancelled");
    if (static_cast<std::size_t>(got) < want) break;  // the file ended (or shrank) early
  }
  bytes.resize(filled);

  WodFile result;
  result.header = std::move(header);
  // FixedLength trims the incomplete tail in place: no second copy of the data.
  result.records = RecordStore::FixedLength(std::move(bytes), recordLength);
  if (progress.onRecords) progress.onRecords(result.recordCount());
  return result;
}

std::optional<WodError> StreamWodFile(const std::string& path, const WodStream& stream) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return MakeError(WodErrorKind::OpenFailed, 0, path, std::strerror(errno));
  auto head = ReadHead(file.get(), path);
  if (auto* e = std::get_if<WodError>(&head)) return std::move(*e);
  const WodHeader& header = std::get<WodHeader>(head);
  if (stream.onHeader) stream.onHeader(header);

  const std::int64_t dataStart = static_cast<std::int64_t>(kHeaderSize) + header.numChannels;
  const std::size_t recordLength = 2 * static_cast<std::size_t>(header.numChannels);
  // Whole records only: a full block ends at a record's end, so nothing is
  // carried from one block to the next.
  ByteString block(kChunk / recordLength * recordLength);
  std::int64_t records = 0;
  for (;;) {
    const std::int64_t got = ReadFully(file.get(), block.data(), block.size());
    if (got < 0) return ReadError(path, dataStart + records * static_cast<std::int64_t>(recordLength));
    const std::size_t whole = static_cast<std::size_t>(got) / recordLength;
    if (whole > 0 && stream.onRecords && !stream.onRecords(ByteView(block.data(), whole * recordLength), records))
      return std::nullopt;
    records += static_cast<std::int64_t>(whole);
    if (static_cast<std::size_t>(got) < block.size()) return std::nullopt;
  }
}

std::variant<WodFile, WodError> ParseWodBytes(ByteView bytes, const WodReadProgress& progress) {
  const std::string noPath;
  auto checked = CheckHeader(bytes.first(std::min(bytes.size(), kHeaderSize)), noPath);
  if (auto* e = std::get_if<WodError>(&checked)) return std::move(*e);
  WodHeader header = std::get<WodHeader>(std::move(checked));
  const auto n = static_cast<std::size_t>(header.numChannels);
  const ByteView rest = bytes.subspan(kHeaderSize);
  if (auto e = TakeChannels(header, rest.first(std::min(rest.size(), n)), noPath)) return std::move(*e);
  if (progress.onHeader) progress.onHeader(header);

  const std::size_t recordLength = 2 * n;
  const ByteView data = rest.subspan(n);
  const std::uint64_t records = data.size() / recordLength;
  if (auto e = CheckRecordCount(records, static_cast<std::int64_t>(kHeaderSize + n), noPath)) return std::move(*e);
  ByteString copy;
  try {
    copy.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(records * recordLength));
  } catch (const std::bad_alloc&) {
    return MakeError(WodErrorKind::TooLarge, static_cast<std::int64_t>(kHeaderSize + n), noPath,
                     "not enough memory for the records");
  }
  WodFile result;
  result.header = std::move(header);
  result.records = RecordStore::FixedLength(std::move(copy), recordLength);
  if (progress.onRecords) progress.onRecords(result.recordCount());
  return result;
}

void CommitWodFile(LoadedData& loaded, WodFile&& file, const std::string& path) {
  WodHeader& h = file.header;
  loaded.gHeaderBytes = std::move(h.headerBytes);
  loaded.gStartTime = h.startTime;
  loaded.gCollInterval = h.collInterval;
  loaded.gNumChannels = h.numChannels;
  // The reader held the channel count to 1..kMaxChannels.
  for (std::size_t p = 1; p <= h.channelIds.size(); ++p) {
    loaded.gChannelIds[p] = h.channelIds[p - 1];
    loaded.gChannelHex[p] = HexText(h.channelIds[p - 1]);
  }
  DataBatch batch;
  batch.kind = DataBatch::Kind::WodFile;
  batch.path = path;
  batch.records = std::move(file.records);
  TakeBatch(loaded, std::move(batch));
}

}  // namespace pindaro
