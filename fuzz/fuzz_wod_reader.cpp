// The WOD reader on any bytes: from memory, and from a file of the same bytes
// (a memory file, so the disk is never touched). Both must give the layout the
// header promises, or the same fault at a place inside the input.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

#include "fuzz_checks.h"
#include "wod/wod_reader.h"

namespace pindaro {
namespace {

// The fixed header ahead of the channel list; byte 9 must be zero and byte 10 gives the channel
// count n (1 to 100) for any input the reader accepts.
constexpr std::size_t kHeaderSize = 11;

std::string AsFile(ByteView bytes) { return fuzz::AsMemoryFile(bytes.data(), bytes.size()); }

// For a successful read, checks that the input has a full header and n channel bytes, and that the
// records are its remaining bytes cut into 2n-byte pieces. For example, n = 3 in a 30-byte input
// gives (30 - 11 - 3) / 6 = 2 records, with the last 4 bytes dropped.
void CheckFile(ByteView in, const WodFile& f, bool headerSeen, std::int32_t reported) {
  FUZZ_CHECK(in.size() >= kHeaderSize, std::to_string(in.size()));
  const std::size_t n = in[10];
  FUZZ_CHECK(in[9] == 0 && n >= 1 && n <= 100, std::to_string(n));
  FUZZ_CHECK(in.size() >= kHeaderSize + n, std::to_string(in.size()));
  FUZZ_CHECK(headerSeen, "");
  // The last count given to the progress callback must match the file's own record count.
  FUZZ_CHECK(reported == f.recordCount(), std::to_string(reported));
  FUZZ_CHECK(f.header.numChannels == static_cast<std::int16_t>(n), std::to_string(f.header.numChannels));
  FUZZ_CHECK(std::ranges::equal(f.header.headerBytes, in.first(kHeaderSize)), "");
  FUZZ_CHECK(std::ranges::equal(f.header.channelIds, in.subspan(kHeaderSize, n)), "");

  const std::size_t length = 2 * n;
  const std::size_t expected = (in.size() - kHeaderSize - n) / length;
  FUZZ_CHECK(f.recordCount() >= 0 && static_cast<std::size_t>(f.recordCount()) == expected,
             std::to_string(f.recordCount()) + " records, expected " + std::to_string(expected));
  FUZZ_CHECK(f.records.size() == expected, std::to_string(f.records.size()));
  for (std::size_t k = 0; k < expected; ++k) {
    const ByteView r = f.records[k];
    FUZZ_CHECK(r.size() == length, "record " + std::to_string(k));
    FUZZ_CHECK(std::ranges::equal(r, in.subspan(kHeaderSize + n + k * length, length)), "record " + std::to_string(k));
  }
  // The record list also answers at index `expected`, one past the last record, and the answer
  // there must be empty.
  FUZZ_CHECK(f.records[expected].empty(), "");
}

void CheckError(ByteView in, const WodError& e) {
  FUZZ_CHECK(e.kind >= WodErrorKind::OpenFailed && e.kind <= WodErrorKind::TooLarge,
             std::to_string(static_cast<int>(e.kind)));
  // The offset may equal the input's size, for a fault found at the very end.
  FUZZ_CHECK(e.byteOffset >= 0 && static_cast<std::uint64_t>(e.byteOffset) <= in.size(),
             std::to_string(e.byteOffset) + " in " + std::to_string(in.size()) + " bytes");
  FUZZ_CHECK(!e.reason.empty(), "");
}

}  // namespace
}  // namespace pindaro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pindaro;
  const ByteView in(data, size);
  bool headerSeen = false;
  // -1 stands for a count that was never reported.
  std::int32_t reported = -1;
  WodReadProgress progress;
  progress.onHeader = [&](const WodHeader&) { headerSeen = true; };
  progress.onRecords = [&](std::int32_t k) { reported = k; };
  const auto fromBytes = ParseWodBytes(in, progress);
  if (const auto* e = std::get_if<WodError>(&fromBytes)) {
    CheckError(in, *e);
    // A failed read must not have announced a header first.
    FUZZ_CHECK(!headerSeen, "");
  } else {
    CheckFile(in, std::get<WodFile>(fromBytes), headerSeen, reported);
  }

  // The same bytes go through the path-based reader.
  const auto fromFile = ReadWodFile(AsFile(in));
  FUZZ_CHECK(fromFile.index() == fromBytes.index(), "the file and memory readers disagree");
  if (const auto* e = std::get_if<WodError>(&fromFile)) {
    const WodError& b = std::get<WodError>(fromBytes);
    FUZZ_CHECK(e->kind == b.kind && e->byteOffset == b.byteOffset && e->reason == b.reason,
               e->reason + " / " + b.reason);
  } else {
    const WodFile& f = std::get<WodFile>(fromFile);
    // The file reader is given no progress callbacks, so its two progress checks are passed values
    // that always hold.
    CheckFile(in, f, true, f.recordCount());
  }
  return 0;
}
