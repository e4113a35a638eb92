/*
 * Builds the RUDAK CSV export as content for the shared export writer. RudakCsvContent writes the
 * heading at once, then hands the writer a callback over a RudakRows list; that list fixes, when
 * it is built, which loaded records become rows, and it formats any range of them on demand
 * straight into the buffer passed in, with MaxRowBytes bounding one row. Rows are formatted while
 * WriteExport runs, so a non-finite value thrown from WriteRow surfaces there. WriteRudakCsv turns
 * that, like any export error, into a message.
 */
#include "tlm/rudak_csv.h"

#include <array>
#include <charconv>
#include <memory>
#include <vector>

#include "calibration/conversion.h"
#include "core/text.h"
#include "export/export_messages.h"
#include "export/finite_values.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// "A05": the unit and two digits.
std::string ChannelName(RudakUnit unit, int channel) {
  std::string name(RudakUnitLetter(unit));
  // Two digits are written: channel 5 gives "A05" and channel 47 gives "A47".
  name += static_cast<char>('0' + channel / 10);
  name += static_cast<char>('0' + channel % 10);
  return name;
}

// The rows to write: the stored frames whose source is RUDAKA or RUDAKB.
class RudakRows {
 public:
  // The list is fixed here, once: a new load or a different range needs a new RudakRows. With a
  // range, a frame with no time of its own is left out, and both ends are included, so first 100
  // and last 200 keep a frame timed 200.
  RudakRows(const SharedState& state, std::optional<TimeRange> times) : state_(state) {
    const std::int32_t n = state.loaded.gRecordCount();
    for (std::int32_t k = 0; k < n; ++k) {
      if (!FrameUnit(state.loaded, k)) continue;
      if (times) {
        const std::optional<std::int32_t> at = FrameSeconds(state.loaded.Record(k));
        if (!at || *at < times->first || *at > times->last) continue;
      }
      frames_.push_back(k);
    }
  }

  std::int32_t count() const { return static_cast<std::int32_t>(frames_.size()); }

  // The frame number (10 digits), its source (6), its time, its receive time
  // and the value of every channel with its comma, and the line end.
  static std::size_t MaxRowBytes() {
    constexpr std::size_t kChannels = Calibration::kRudakARows + Calibration::kRudakBRows;
    // 11 holds a 10-digit frame number and its comma, 7 the 6-character source and its comma,
    // kMaxIsoUtc + 1 the frame time and its comma. The received time gets 4 bytes beyond
    // kMaxIsoUtc. Each channel gets its leading comma plus its longest value form.
    return 11 + 7 + kMaxIsoUtc + 1 + kMaxIsoUtc + 4 + kChannels * (kMaxStrForm + 1) + kCrLf.size();
  }

  char* Write(char* out, std::int32_t from, std::int32_t to) const {
    // from and to index frames_, not record numbers, and to is excluded; out needs room for (to -
    // from) * MaxRowBytes(), and the end of what was written is returned.
    for (std::int32_t i = from; i < to; ++i) out = WriteRow(out, frames_[static_cast<std::size_t>(i)]);
    return out;
  }

 private:
  char* WriteRow(char* p, std::int32_t k) const {
    const ByteView payload = state_.loaded.Record(k);
    const RudakUnit unit = *FrameUnit(state_.loaded, k);
    // Frame numbers are 1-based, so record 0 is written as 1; the error below counts the same way.
    p = std::to_chars(p, p + 11, static_cast<std::int64_t>(k) + 1).ptr;
    *p++ = ',';
    const std::string_view source = FrameSource(state_.loaded, k);
    p = std::copy(source.begin(), source.end(), p);
    *p++ = ',';
    // A missing frame time or receive time leaves its field empty, so the column count never
    // changes.
    if (const auto seconds = FrameSeconds(payload)) p = WriteIsoUtc(p, *seconds);
    *p++ = ',';
    if (const auto received = state_.loaded.gReceived.At(k)) p = WriteIsoUtcMs(p, *received);

    // Each row has columns for both units. A frame of unit B leaves every A column empty, and a
    // channel absent from the frame leaves an empty field rather than a 0.
    const LastTriplets last(payload, unit);
    for (const RudakUnit column : {RudakUnit::A, RudakUnit::B}) {
      const int columns = Calibration::RudakRows(column);
      for (int c = 0; c < columns; ++c) {
        *p++ = ',';
        const std::size_t at = column == unit ? last.Of(c) : 0;
        if (at == 0) continue;
        // A triplet is channel, high byte, low byte, so the low byte sits at at + 2 and the high
        // byte at at + 1.
        const RudakChannelValue value = RudakValueOf(state_.calibration, unit, c, payload[at + 2], payload[at + 1]);
        // Throwing abandons the row partway through the buffer; WriteRudakCsv catches the error
        // around WriteExport.
        if (!value.Finite())
          throw NonFiniteValueError(NonFiniteValue{.recordWord = "frame",
                                                   .record = std::int64_t{k} + 1,
                                                   .channel = ChannelName(unit, c),
                                                   .raw = value.raw,
                                                   .value = value.value});
        const std::string text = RudakValueText(value);
        p = std::copy(text.begin(), text.end(), p);
      }
    }
    return std::copy(kCrLf.begin(), kCrLf.end(), p);
  }

  const SharedState& state_;
  std::vector<std::int32_t> frames_;
};

}  // namespace

std::string RudakCsvPath(const std::string& capturePath) { return capturePath + ".csv"; }

std::string RudakColumnName(const Calibration& calibration, RudakUnit unit, int channel) {
  std::string name = ChannelName(unit, channel);
  // Dereferenced without a check: the channel must have a row in the unit's table, and the callers
  // here pass only channels below Calibration::RudakRows(unit).
  const RudakCoeffRecord& row = *RudakTableRow(calibration, unit, channel);
  if (!row.Loaded) return name + " raw";
  // Description and units are added each on its own, so either one may be absent from the name.
  if (!row.Description.empty()) name += " " + row.Description;
  if (!row.Units.empty()) name += " (" + row.Units + ")";
  return name;
}

ExportContent RudakCsvContent(const SharedState& state, std::optional<TimeRange> times) {
  ExportContent content;
  content.heading = "frame,source,time_utc,received_utc";
  for (const RudakUnit unit : {RudakUnit::A, RudakUnit::B}) {
    for (int c = 0; c < Calibration::RudakRows(unit); ++c) {
      content.heading += ',';
      // Column names carry calibration-file text, so they go through AppendCsvField for quoting;
      // the fixed names above need none.
      AppendCsvField(content.heading, RudakColumnName(state.calibration, unit, c));
    }
  }
  content.heading += kCrLf;
  // Shared: a copy of the content makes no second list.
  auto rows = std::make_shared<const RudakRows>(state, times);
  // The count is taken now, while the rows are formatted later by the callback, which is why state
  // must stay unchanged until writing ends.
  content.recordCount = rows->count();
  content.maxRecordBytes = RudakRows::MaxRowBytes();
  content.records = [rows](char* out, std::int32_t from, std::int32_t to) { return rows->Write(out, from, to); };
  return content;
}

std::optional<UserMessage> RudakCsvRefusal(const SharedState& state) {
  // No data comes first, then the wrong kind: a load that is not TLM gets the no-capture text. A
  // TLM load with no RUDAK frames passes and writes only the heading.
  if (!state.loaded.gDataLoaded || state.loaded.gLoadedKind == DataKind::None) {
    return UserMessage{std::string(kNoDataText), std::string(kNoDataTitle), MessageIcon::None};
  }
  if (state.loaded.gLoadedKind != DataKind::Tlm) {
    return UserMessage{std::string(kNoCaptureText), std::string(kNoDataTitle), MessageIcon::None};
  }
  return std::nullopt;
}

std::optional<UserMessage> WriteRudakCsv(const SharedState& state, const std::string& output, const ExportHooks& hooks,
                                         std::optional<TimeRange> times) {
  if (auto refusal = RudakCsvRefusal(state)) return refusal;
  std::optional<ExportError> error;
  try {
    // The throw can come from inside WriteExport, since the records callback formats the rows
    // there.
    error = WriteExport(output, RudakCsvContent(state, times), hooks);
  } catch (const NonFiniteValueError& e) {
    return NonFiniteValueMessage(e.where(), kTlmWriteErrorTitle);
  }
  if (!error) return std::nullopt;
  return ExportFailureMessage(*error, kTlmWriteErrorTitle);
}

}  // namespace pindaro
