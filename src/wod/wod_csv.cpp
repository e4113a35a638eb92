/*
 * Builds the comma-delimited WOD export as an ExportContent and writes it to a file. AppendHead
 * produces the header block and column titles from the loaded file and the calibration
 * descriptions. A shared CsvLinePlan renders the record lines on demand, and a CRLF ends the file.
 * WriteWodCsv first checks WodCsvRefusal, then hands the content to WriteExport. A
 * NonFiniteValueError thrown while records are being rendered is turned into the user message
 * there.
 */
#include "wod/wod_csv.h"

#include <algorithm>
#include <memory>

#include "core/text.h"
#include "export/finite_values.h"
#include "wod/csv_lines.h"

namespace pindaro {
namespace {

constexpr std::string_view kCrLf = "\r\n";

int ChannelPositions(const SharedState& s) {
  // gNumChannels may lie outside 0..kMaxChannels; clamping keeps the per-position loops within the
  // id and hex tables.
  return std::clamp<int>(s.loaded.gNumChannels, 0, LoadedData::kMaxChannels);
}

const std::string& DescriptionOf(const SharedState& s, int id) {
  static const std::string kNone;
  // An id with no coefficient row gets an empty description, so its column title is a bare comma.
  return (id >= 0 && id < Calibration::kCoeffRows) ? s.calibration.gCoeff[static_cast<std::size_t>(id)].Description
                                                   : kNone;
}

// Lines 1 to 13: the header block and the column titles.
void AppendHead(const SharedState& s, std::string& out) {
  const int n = ChannelPositions(s);
  out += "Filename:\r\n";
  out += s.loaded.gInputFileName;
  out += "\r\n\r\nStart Time\r\n";
  AppendDateMDY(out, s.loaded.gStartTime);
  out += "\r\nCollection Interval\r\n";
  out += PlainForm(static_cast<double>(s.loaded.gCollInterval));
  // The interval line ends in a lone CR: readers of these files expect it.
  out += "\rNumber of Channels\r\n";
  out += PlainForm(static_cast<double>(s.loaded.gNumChannels));
  out += "\r\nChannel: ";
  for (int p = 1; p <= n; ++p) {
    out += ',';
    // Each channel's hex name is preceded by a comma, giving e.g. "Channel: ,1C,3F".
    out += s.loaded.gChannelHex[static_cast<std::size_t>(p)];
  }
  out += "\r\n \r\n\r\nEcho Time";
  for (int p = 1; p <= n; ++p) {
    const std::string& d = DescriptionOf(s, s.loaded.gChannelIds[static_cast<std::size_t>(p)]);
    // A description opening with a sign is set off by a space: "+5V" becomes ", +5V".
    out += (!d.empty() && (d[0] == '+' || d[0] == '-')) ? ", " : ",";
    out += d;
  }
  out += kCrLf;
}

}  // namespace

std::string WodCsvPath(const std::string& wodPath) { return wodPath + ".csv"; }

ExportContent WodCsvContent(const SharedState& state) {
  ExportContent content;
  AppendHead(state, content.heading);
  content.recordCount = state.loaded.gRecordCount();
  // Shared: a copy of the content makes no second plan.
  auto plan = std::make_shared<const CsvLinePlan>(state);
  content.maxRecordBytes = plan->MaxLineBytes();
  // The lambda holds the plan, so the plan lives as long as any copy of the content.
  content.records = [plan](char* out, std::int32_t from, std::int32_t to) { return plan->WriteLines(out, from, to); };
  content.ending = kCrLf;
  return content;
}

std::string WodCsvText(const SharedState& state) { return ExportText(WodCsvContent(state)); }

std::optional<UserMessage> WodCsvRefusal(const SharedState& state) {
  if (!state.loaded.gDataLoaded) {
    return UserMessage{std::string(kNoDataText), std::string(kNoDataTitle), MessageIcon::None};
  }
  // The store may hold TLM frames, which the WOD channel layout would misread.
  if (state.loaded.gLoadedKind != DataKind::Wod) {
    return UserMessage{std::string(kNoWodText), std::string(kNoDataTitle), MessageIcon::None};
  }
  return std::nullopt;
}

std::optional<UserMessage> WriteWodCsv(const SharedState& state, const std::string& output, const WodCsvHooks& hooks) {
  // The refusal comes first, so no content or plan is built for a store that holds no WOD records.
  if (auto refusal = WodCsvRefusal(state)) return refusal;
  std::optional<ExportError> error;
  try {
    error = WriteExport(output, WodCsvContent(state), hooks);
  } catch (const NonFiniteValueError& e) {
    // Records are rendered inside WriteExport, so this is where a value that is not a finite
    // number surfaces.
    return NonFiniteValueMessage(e.where(), kWriteErrorTitle);
  }
  if (!error) return std::nullopt;
  return ExportFailureMessage(*error, kWriteErrorTitle);
}

std::optional<UserMessage> WriteWodCsv(const SharedState& state, const std::string& output,
                                       const std::function<void(std::int32_t)>& onRecord) {
  // This overload wraps a bare per-record callback and leaves the temp-file hook empty.
  return WriteWodCsv(state, output, WodCsvHooks{.onRecord = onRecord, .onTempFile = {}});
}

}  // namespace pindaro
