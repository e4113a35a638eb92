/*
 * Turns the loaded WOD file into a tidy table with one row per record: a "time_utc" column, then
 * one value column per chosen channel position and, on request, its raw count. TidyCsvContent
 * picks the positions, checks every asked-for id, builds the heading, narrows the records first by
 * time (KeptRecords) and then by index, and hands out a TidyRows that WriteExport calls to fill
 * its buffer block by block. WriteTidyCsv refuses first, when the output is the input file itself
 * or a channel is missing, and turns a non-finite value thrown mid-write into a message.
 */
#include "wod/tidy_csv.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "calibration/conversion.h"
#include "core/channel_key.h"
#include "core/text.h"
#include "export/finite_values.h"
#include "wod/value_texts.h"
#include "wod/wod_csv.h"

namespace pindaro {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// Five digits are enough for any two-byte count, so to_chars never runs past its limit.
constexpr std::size_t kMaxRawCount = 5;  // 65535

// The description, as the written heading row takes it, and its units. A
// channel without a row is named by its id, so that no column goes unnamed.
std::string ColumnName(const Calibration& calibration, int id) {
  const CoeffRecord* row = WodCoeffRow(calibration, id);
  if (!row) return "channel " + std::to_string(id);
  std::string name = row->Description;
  if (!row->Units.empty()) name += " (" + row->Units + ")";
  return name;
}

// Writes the rows of one export; it holds a reference to the state, so the state must outlive
// every Write call.
class TidyRows {
 public:
  TidyRows(const SharedState& state, std::vector<int> positions, std::int32_t first, char delimiter, bool raw)
      : state_(state),
        positions_(std::move(positions)),
        first_(first),
        start_(WodStartSeconds(state.loaded)),
        delimiter_(delimiter),
        raw_(raw) {
    // A channel without a coefficient row has no value to give, only its raw count.
    for (const int p : positions_)
      converted_.push_back(WodCoeffRow(state.calibration, state.loaded.gChannelIds[static_cast<std::size_t>(p)]) !=
                           nullptr);
  }

  // An upper bound on one row's bytes, which the caller uses to size its buffer; it holds when
  // every value stays within kMaxStrForm and the time within kMaxIsoUtc.
  std::size_t MaxRowBytes() const {
    return kMaxIsoUtc + positions_.size() * (1 + kMaxStrForm + 1 + (raw_ ? 1 + kMaxRawCount : 0)) + kCrLf.size();
  }

  char* Write(char* p, std::int32_t from, std::int32_t to) const {
    for (std::int32_t i = from; i < to; ++i) {
      // Widened so that first_ plus a row index cannot overflow 32 bits.
      const std::int64_t k = std::int64_t{first_} + i;
      const ByteView record = state_.loaded.Record(k);
      p = WriteIsoUtc(p, start_ + k * state_.loaded.gCollInterval);
      for (std::size_t j = 0; j < positions_.size(); ++j) {
        const int position = positions_[j];
        *p++ = delimiter_;
        if (converted_[j]) {
          const double v = ConvertWodPosition(state_, record, position);
          if (!std::isfinite(v)) throw NonFiniteValueError(WodNonFiniteValue(state_.loaded, k, position, v));
          p = WritePlainForm(p, v);
        }
        if (raw_) {
          const auto at = static_cast<std::size_t>(position);
          // Positions count from 1; the count is little-endian at bytes 2p-1 (low) and 2p (high),
          // so position 1 reads byte 2 times 256 plus byte 1.
          const unsigned count = ByteAt(record, 2 * at) * 256u + ByteAt(record, 2 * at - 1);
          *p++ = delimiter_;
          p = std::to_chars(p, p + kMaxRawCount, count).ptr;
        }
      }
      p = std::copy(kCrLf.begin(), kCrLf.end(), p);
    }
    return p;
  }

 private:
  const SharedState& state_;
  std::vector<int> positions_;
  std::vector<bool> converted_;  // per position: whether it has a coefficient row
  std::int32_t first_;
  std::int64_t start_;  // the file's start, in Unix seconds
  char delimiter_;
  bool raw_;
};

// The records whose time lies in [from, to]: one run, since the times move
// one way (or stand still with a zero interval).
void KeptRecords(const LoadedData& loaded, const TidyOptions& options, std::int32_t& first, std::int32_t& count) {
  const std::int64_t n = loaded.gRecordCount();
  const std::int64_t start = WodStartSeconds(loaded);
  const std::int64_t step = loaded.gCollInterval;
  const std::int64_t lo = options.from.value_or(INT64_MIN);
  const std::int64_t hi = options.to.value_or(INT64_MAX);
  std::int64_t a = 0;
  std::int64_t b = n;  // [a, b)
  const auto inside = [&](std::int64_t k) {
    const std::int64_t t = start + k * step;
    return t >= lo && t <= hi;
  };
  // With a zero interval every record carries the start time, so either all records are kept or
  // none are.
  if (step == 0 || n == 0) {
    if (n == 0 || !inside(0)) b = 0;
  } else {
    // The first record inside, then the first after it that is outside.
    const auto firstWhere = [&](auto pred, std::int64_t low, std::int64_t high) {
      while (low < high) {
        const std::int64_t mid = low + (high - low) / 2;
        if (pred(mid))
          high = mid;
        else
          low = mid + 1;
      }
      return low;
    };
    // With a positive interval a record lies before the range until it
    // reaches `lo`; with a negative one until it falls to `hi`.
    if (step > 0) {
      a = firstWhere([&](std::int64_t k) { return start + k * step >= lo; }, 0, n);
      // Example: start 1000, step 60, lo 1100, hi 1300 gives a = 2 (1120) and b = 6 (1360), so
      // records 2 to 5 are kept.
      b = firstWhere([&](std::int64_t k) { return start + k * step > hi; }, a, n);
    } else {
      a = firstWhere([&](std::int64_t k) { return start + k * step <= hi; }, 0, n);
      b = firstWhere([&](std::int64_t k) { return start + k * step < lo; }, a, n);
    }
  }
  first = static_cast<std::int32_t>(a);
  // The cast assumes the record count fits in 32 bits; a negative difference becomes no records.
  count = static_cast<std::int32_t>(std::max<std::int64_t>(b - a, 0));
}

}  // namespace

std::optional<std::vector<int>> ParseChannelIds(std::string_view list, std::string* bad) {
  std::vector<int> ids;
  while (true) {
    // Each comma-separated item is trimmed of spaces and must parse as a WOD hex id; the first
    // item that does not is reported through `bad` and nothing is returned. Repeated ids are kept.
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    const auto parsed = ParseChannelKey(item, ChannelKeyForms::WodHexId);
    const ChannelKey* key = std::get_if<ChannelKey>(&parsed);
    if (key == nullptr || key->source != LimitSource::Wod) {
      if (bad) *bad = std::string(item);
      return std::nullopt;
    }
    ids.push_back(key->channel);
    if (comma == std::string_view::npos) return ids;
    list.remove_prefix(comma + 1);
  }
}

std::string TidyCsvPath(const std::string& wodPath, char delimiter) {
  // The suffix goes after the full name: "x.wod" becomes "x.wod.tidy.csv", or "x.wod.tidy.tsv"
  // with a tab.
  return wodPath + (delimiter == '\t' ? ".tidy.tsv" : ".tidy.csv");
}

std::int64_t WodStartSeconds(const LoadedData& loaded) { return WodStartSeconds(loaded.gStartTime); }

std::int64_t WodStartSeconds(double startTime) {
  // A Date made from whole seconds gives them back exactly once rounded.
  const double seconds = (startTime - kUnixEpochDate) * 86400.0;
  return std::isfinite(seconds) ? std::llround(std::clamp(seconds, -9.0e15, 9.0e15)) : 0;
}

std::int64_t WodRecordSeconds(const LoadedData& loaded, std::int64_t k) {
  return WodStartSeconds(loaded) + k * loaded.gCollInterval;
}

std::variant<ExportContent, std::string> TidyCsvContent(const SharedState& state, const TidyOptions& options) {
  const int n = std::clamp<int>(state.loaded.gNumChannels, 0, LoadedData::kMaxChannels);
  std::vector<int> positions;
  // Explicit positions are kept in the order given, repeats included; those outside 1 to n are
  // dropped without a message.
  for (const int p : options.positions)
    if (p >= 1 && p <= n) positions.push_back(p);
  for (int p = 1; p <= n && options.positions.empty(); ++p) {
    const int id = state.loaded.gChannelIds[static_cast<std::size_t>(p)];
    // A chosen id is read where its id names it, as every reader by id does.
    if (options.channels.empty() || (std::ranges::find(options.channels, id) != options.channels.end() &&
                                     WodChannelPosition(state.loaded, id) == p))
      positions.push_back(p);
  }
  // Every asked-for id must appear at one of the kept positions, explicit ones included; otherwise
  // the export is refused with the id in hex.
  for (const int id : options.channels) {
    const bool held = std::ranges::any_of(
        positions, [&](int p) { return state.loaded.gChannelIds[static_cast<std::size_t>(p)] == id; });
    if (!held) return "channel " + HexText(static_cast<std::uint32_t>(id)) + " is not in this file";
  }

  ExportContent content;
  content.heading = "time_utc";
  for (const int p : positions) {
    const std::string name = ColumnName(state.calibration, state.loaded.gChannelIds[static_cast<std::size_t>(p)]);
    content.heading += options.delimiter;
    AppendCsvField(content.heading, name, options.delimiter);
    if (options.raw) {
      content.heading += options.delimiter;
      AppendCsvField(content.heading, name + " raw", options.delimiter);
    }
  }
  content.heading += kCrLf;
  std::int32_t first = 0;
  KeptRecords(state.loaded, options, first, content.recordCount);
  // Record indexes narrow the time range further. Example: kept 2 to 5, firstRecord 3, lastRecord
  // 10 gives 3 to 5, so 3 records; a firstRecord of 8 gives none.
  if (options.firstRecord || options.lastRecord) {
    const std::int64_t a = std::max<std::int64_t>(first, options.firstRecord.value_or(0));
    const std::int64_t b =
        std::min<std::int64_t>(std::int64_t{first} + content.recordCount - 1, options.lastRecord.value_or(INT64_MAX));
    first = static_cast<std::int32_t>(std::min<std::int64_t>(a, INT32_MAX));
    content.recordCount = static_cast<std::int32_t>(std::max<std::int64_t>(b - a + 1, 0));
  }
  // Shared so that the records callback keeps the rows alive after this returns.
  auto rows = std::make_shared<const TidyRows>(state, std::move(positions), first, options.delimiter, options.raw);
  content.maxRecordBytes = rows->MaxRowBytes();
  content.records = [rows](char* out, std::int32_t from, std::int32_t to) { return rows->Write(out, from, to); };
  return content;
}

std::int32_t TidyKeptRecordCount(const SharedState& state, const TidyOptions& options) {
  // Builds the whole content just for its count; a refusal counts as 0.
  const auto content = TidyCsvContent(state, options);
  const auto* kept = std::get_if<ExportContent>(&content);
  return kept ? kept->recordCount : 0;
}

std::optional<UserMessage> WriteTidyCsv(const SharedState& state, const TidyOptions& options, const std::string& output,
                                        const ExportHooks& hooks) {
  if (auto refusal = WodCsvRefusal(state)) return refusal;
  // A path a user chose may name the WOD file itself, under any of its names:
  // replacing it would lose what the export is made from.
  const std::string& input = state.loaded.gInputFileName;
  struct stat in {
  }, out{};
  // Comparing device and inode catches the same file under another path or a hard link; an output
  // that does not exist yet fails stat and passes.
  if (::stat(input.c_str(), &in) == 0 && ::stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
      in.st_ino == out.st_ino)
    return UserMessage{"The tidy file cannot replace the WOD file " + input + " it is made from.",
                       std::string(kWriteErrorTitle), MessageIcon::Error};
  auto content = TidyCsvContent(state, options);
  if (const std::string* why = std::get_if<std::string>(&content))
    return UserMessage{*why + ".", std::string(kWriteErrorTitle), MessageIcon::Error};
  std::optional<ExportError> error;
  // A non-finite value is found only while rows are written, so it arrives as an exception from
  // inside WriteExport.
  try {
    error = WriteExport(output, std::get<ExportContent>(content), hooks);
  } catch (const NonFiniteValueError& e) {
    return NonFiniteValueMessage(e.where(), kWriteErrorTitle);
  }
  if (!error) return std::nullopt;
  return ExportFailureMessage(*error, kWriteErrorTitle);
}

}  // namespace pindaro
