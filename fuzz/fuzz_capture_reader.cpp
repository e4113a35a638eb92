// The capture reader on any bytes: from memory, and from a file of the same
// bytes (a memory file, so the disk is never touched). Both must give the same
// frames; every count must add up; only telemetry frames may be stored.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_kind.h"
#include "fuzz_checks.h"
#include "tlm/capture_reader.h"
#include "tlm/rudak_csv.h"

namespace pindaro {
namespace {

std::string AsFile(ByteView bytes) { return fuzz::AsMemoryFile(bytes.data(), bytes.size()); }

void CheckFile(ByteView in, const CaptureFile& f) {
  // Every frame needs a FEND after it, so there are fewer frames than FENDs;
  // in a frame archive, a line of its own.
  const bool archive = JudgeHead(in, true) == HeadKind::Archive;
  const auto ends = archive ? std::count(in.begin(), in.end(), '\n') + std::count(in.begin(), in.end(), '\r') + 2
                            : std::count(in.begin(), in.end(), kFend);
  FUZZ_CHECK(f.framesRead == f.Listed() + f.malformed, std::to_string(f.framesRead) + " read, " +
                                                           std::to_string(f.Listed()) + " listed, " +
                                                           std::to_string(f.malformed) + " malformed");
  FUZZ_CHECK(f.framesRead <= std::max<std::int64_t>(ends - 1, 0), std::to_string(f.framesRead));
  FUZZ_CHECK(f.malformed >= 0 && f.Stored() <= f.Listed(), std::to_string(f.Stored()));
  FUZZ_CHECK(f.records.size() == f.sources.size(), std::to_string(f.records.size()));
  FUZZ_CHECK(f.records[f.records.size()].empty(), "");

  std::size_t storedBytes = 0;
  for (std::size_t k = 0; k < f.records.size(); ++k) {
    const ByteView r = f.records[k];
    FUZZ_CHECK(r.size() >= 2 && r[0] == 0x03 && r[1] == 0xF0, "record " + std::to_string(k));
    storedBytes += r.size();
  }
  // Escapes only shrink a frame, and each stored body came after 15 bytes.
  FUZZ_CHECK(storedBytes + 15 * f.records.size() <= in.size(), std::to_string(storedBytes));

  std::size_t tlmi = 0;
  for (const std::string& line : f.lines) {
    const std::size_t dash = line.find(" - ");
    FUZZ_CHECK(dash != std::string::npos && dash <= 7 && line.size() - dash - 3 <= 7, fuzz::Shown(line));
    for (std::size_t i = 0; i < dash; ++i) FUZZ_CHECK(line[i] >= '0' && line[i] <= 'Z', fuzz::Shown(line));
    if (line.compare(0, dash, "TLMI") == 0 && dash == 4) ++tlmi;
  }
  FUZZ_CHECK(f.records.size() <= tlmi, std::to_string(tlmi));
  for (std::size_t k = 0; k < f.sources.size(); ++k) {
    const std::string source(f.sources[k]);
    FUZZ_CHECK(source.size() <= 7 && source.find('\0') == std::string::npos, fuzz::Shown(source));
  }
}

bool SameFrames(const CaptureFile& a, const CaptureFile& b) {
  if (a.lines != b.lines || a.sources != b.sources || a.framesRead != b.framesRead || a.malformed != b.malformed ||
      a.records.size() != b.records.size())
    return false;
  for (std::size_t k = 0; k < a.records.size(); ++k) {
    if (!std::ranges::equal(a.records[k], b.records[k])) return false;
  }
  return true;
}

}  // namespace
}  // namespace pindaro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pindaro;
  const ByteView in(data, size);
  const CaptureResult fromBytes = ParseCaptureBytes(in);
  FUZZ_CHECK(fromBytes.ok(), fromBytes.error->reason);
  CheckFile(in, fromBytes.file);

  // Reported block by block, the same lines reach the callback and are not
  // kept; the frames are the same.
  std::int64_t lastOffset = -1;
  std::vector<std::string> lines;
  const CaptureResult reported = ParseCaptureBytes(in, [&](const CaptureProgress& p) {
    FUZZ_CHECK(p.bytesRead > lastOffset, std::to_string(p.bytesRead));
    lastOffset = p.bytesRead;
    for (std::size_t k = 0; k < p.newLines.size(); ++k) lines.emplace_back(p.newLines[k]);
    return true;
  });
  FUZZ_CHECK(reported.ok(), reported.error->reason);
  FUZZ_CHECK(lastOffset == static_cast<std::int64_t>(size), std::to_string(lastOffset));
  FUZZ_CHECK(lines == fromBytes.file.lines, std::to_string(lines.size()) + " lines reported");
  FUZZ_CHECK(reported.file.lines.empty(), std::to_string(reported.file.lines.size()));
  FUZZ_CHECK(
      reported.file.sources == fromBytes.file.sources && reported.file.records.size() == fromBytes.file.records.size(),
      "the reported read kept other frames");

  const CaptureResult fromFile = ReadCaptureFile(AsFile(in));
  FUZZ_CHECK(fromFile.ok(), fromFile.error->reason);
  FUZZ_CHECK(SameFrames(fromFile.file, fromBytes.file), "the file and memory readers disagree");

  // The frames' CSV: a heading and one line per RUDAK frame, every line with
  // the same 109 fields (no value or source needs quotes), within the room
  // the writer was promised.
  SharedState state;
  CaptureResult copy = ParseCaptureBytes(in);
  CommitCaptureFile(state.loaded, std::move(copy.file), "capture.kiss");
  const ExportContent content = RudakCsvContent(state);
  const std::string csv = ExportText(content);
  std::int64_t rudak = 0;
  for (std::size_t k = 0; k < state.loaded.gRecordSource.size(); ++k)
    if (state.loaded.gRecordSource[k] == "RUDAKA" || state.loaded.gRecordSource[k] == "RUDAKB") ++rudak;
  std::int64_t rows = 0;
  for (std::size_t at = content.heading.size(); at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at);
    FUZZ_CHECK(end != std::string::npos, "a row without its line end");
    const std::string_view row(csv.data() + at, end - at);
    FUZZ_CHECK(std::count(row.begin(), row.end(), ',') == 108, std::string(row.substr(0, 80)));
    FUZZ_CHECK(row.size() + 2 <= content.maxRecordBytes, std::to_string(row.size()));
    at = end + 2;
    ++rows;
  }
  FUZZ_CHECK(rows == rudak, std::to_string(rows) + " rows for " + std::to_string(rudak) + " frames");
  return 0;
}
