#include "wod/wod_csv.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <thread>
#include <vector>

#include "calibration/conversion.h"
#include "core/text.h"
#include "wod/csv_lines.h"
#include "wod/export_file.h"

namespace pindaro {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// Text is handed to the file in blocks of about this size.
constexpr std::size_t kBlock = std::size_t{1} << 20;

int ChannelPositions(const SharedState& s) {
  return std::clamp<int>(s.gNumChannels, 0, SharedState::kMaxChannels);
}

const std::string& DescriptionOf(const SharedState& s, int id) {
  static const std::string kNone;
  return (id >= 0 && id < SharedState::kCoeffRows) ? s.gCoeff[static_cast<std::size_t>(id)].Description
                                                   : kNone;
}

// Lines 1 to 13: the header block and the column titles.
void AppendHead(const SharedState& s, std::string& out) {
  const int n = ChannelPositions(s);
  out += "Filename:\r\n";
  out += s.gInputFileName;
  out += "\r\n\r\nStart Time\r\n";
  AppendDateMDY(out, s.gStartTime);
  out += "\r\nCollection Interval\r\n";
  out += PlainForm(static_cast<double>(s.gCollInterval));
  // The interval line ends in a lone CR: readers of these files expect it.
  out += "\rNumber of Channels\r\n";
  out += PlainForm(static_cast<double>(s.gNumChannels));
  out += "\r\nChannel: ";
  for (int p = 1; p <= n; ++p) {
    out += ',';
    out += s.gChannelHex[static_cast<std::size_t>(p)];
  }
  out += "\r\n \r\n\r\nEcho Time";
  for (int p = 1; p <= n; ++p) {
    const std::string& d = DescriptionOf(s, s.gChannelIds[static_cast<std::size_t>(p)]);
    out += (!d.empty() && (d[0] == '+' || d[0] == '-')) ? ", " : ",";
    out += d;
  }
  out += kCrLf;
}

// Records per block: room for 16 MB at the longest line, some 3 MB of real
// text, enough that handing blocks between threads costs nothing next to
// formatting them. Only the pages written are ever touched.
std::int32_t BlockRecords(const CsvLinePlan& plan) {
  return static_cast<std::int32_t>(std::clamp<std::size_t>(kBlock * 16 / plan.MaxLineBytes(), 16, 65536));
}

UserMessage WriteFailed(const std::string& output, int err) {
  return UserMessage{"Unable to write the file " + output + ":\n" + std::strerror(err) + ".",
                     std::string(kWriteErrorTitle), MessageIcon::Error};
}

}  // namespace

std::string WodCsvText(const SharedState& state) {
  std::string out;
  AppendHead(state, out);
  const CsvLinePlan plan(state);
  CsvBlock block;
  const std::int32_t step = BlockRecords(plan);
  for (std::int32_t k = 0; k < state.gRecordCount; k += step) {
    block.Format(plan, k, std::min(state.gRecordCount, k + step));
    out.append(block.data.get(), block.size);
  }
  out += kCrLf;
  return out;
}

std::optional<UserMessage> WriteWodCsv(const SharedState& state, FileDialogSettings& cdDataFile,
                                       const WodCsvHooks& hooks) {
  if (!state.gDataLoaded) {
    return UserMessage{std::string(kNoDataText), std::string(kNoDataTitle), MessageIcon::None};
  }
  // The store may hold TLM frames, which the WOD channel layout would misread.
  if (state.gLoadedKind != DataKind::Wod) {
    return UserMessage{std::string(kNoWodText), std::string(kNoDataTitle), MessageIcon::None};
  }

  const std::string output = state.gInputFileName + ".csv";
  cdDataFile.filter = "Text Files (*.CSV)|*.CSV";
  cdDataFile.fileName = output;

  ExportFile file(hooks.onTempFile);
  if (!file.Open(output)) {
    return UserMessage{std::string(kOpenOutputText), std::string(kWriteErrorTitle),
                       MessageIcon::Error};
  }
  std::string head;
  AppendHead(state, head);
  if (const int err = file.Write(head)) return WriteFailed(output, err);

  // Blocks of lines are formatted ahead on every core while this thread
  // writes the finished ones in order; their buffers go round and round.
  const CsvLinePlan plan(state);
  const std::int32_t count = state.gRecordCount;
  const std::int32_t step = BlockRecords(plan);
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  const std::size_t ahead = count > step ? 2 * cores : 1;
  std::vector<CsvBlock> spare(ahead);
  std::deque<std::future<CsvBlock>> pending;
  std::int32_t next = 0;
  auto startBlocks = [&] {
    while (next < count && pending.size() < ahead && !spare.empty()) {
      CsvBlock block = std::move(spare.back());
      spare.pop_back();
      const std::int32_t from = next;
      next = std::min(count, next + step);
      pending.push_back(std::async(std::launch::async, [&plan, from, to = next, b = std::move(block)]() mutable {
        b.Format(plan, from, to);
        return std::move(b);
      }));
    }
  };
  startBlocks();
  int err = 0;
  while (!pending.empty()) {
    CsvBlock block = pending.front().get();
    pending.pop_front();
    if (err == 0) err = file.Write(std::string_view(block.data.get(), block.size));
    if (err == 0 && hooks.onRecord) {
      for (std::int32_t k = block.from; k < block.to; ++k) hooks.onRecord(k + 1);
    }
    spare.push_back(std::move(block));
    // After a failed write the blocks under way are let finish, and no more begin.
    if (err == 0) startBlocks();
  }
  if (err == 0) err = file.Write(kCrLf);
  if (err != 0) return WriteFailed(output, err);
  if (const int e = file.Commit()) return WriteFailed(output, e);
  return std::nullopt;
}

std::optional<UserMessage> WriteWodCsv(const SharedState& state, FileDialogSettings& cdDataFile,
                                       const std::function<void(std::int32_t)>& onRecord) {
  return WriteWodCsv(state, cdDataFile, WodCsvHooks{.onRecord = onRecord, .onTempFile = {}});
}

}  // namespace pindaro
