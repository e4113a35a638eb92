// The tidy form of a WOD file's export, for data tools: the heading on line 1,
// one line per record with its ISO 8601 UTC time and plain values, a chosen
// delimiter, and optionally raw counts, a subset of the channels and a time
// range. The written comma-delimited export stays as it is beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/messages.h"
#include "core/shared_state.h"
#include "export/export_writer.h"

namespace pindaro {

struct TidyOptions {
  char delimiter = ',';  // ',', ';' or '\t'
  bool raw = false;      // each value followed by its raw count
  // The channel ids to keep, as numbers; empty keeps every position. Each is
  // kept at the position its id names (WodChannelPosition), in file order.
  std::vector<int> channels{};
  // Unix seconds; the records whose time lies between them, both included.
  std::optional<std::int64_t> from{};
  std::optional<std::int64_t> to{};
  // Where a window names what it shows: the 1-based positions, in this order
  // (a position may come twice), in place of `channels`; and the records
  // first .. last (both included), within the time range.
  std::vector<int> positions{};
  std::optional<std::int64_t> firstRecord{};
  std::optional<std::int64_t> lastRecord{};
};

// "1C,1d, 3F" as channel ids, each item read as a channel key where a bare
// item is a WOD id in hex (one to four digits) and "WOD:28" names id 28 too;
// none when an item is empty or names no WOD channel, with the item in `bad`.
std::optional<std::vector<int>> ParseChannelIds(std::string_view list, std::string* bad = nullptr);

// FILE.tidy.csv, or FILE.tidy.tsv with tabs.
std::string TidyCsvPath(const std::string& wodPath, char delimiter);

// Seconds since 1970 of the loaded file's start (gStartTime, which the WOD
// reader takes from the header's whole seconds).
std::int64_t WodStartSeconds(const LoadedData& loaded);
// The same for a header's start time, a Date.
std::int64_t WodStartSeconds(double startTime);
// The time of record k: the start plus k intervals.
std::int64_t WodRecordSeconds(const LoadedData& loaded, std::int64_t k);

// The export's content, or what keeps the options from applying to the
// loaded file: an id it does not hold ("channel 3F is not in this file"). The
// content reads `state`, which must outlive it; its records throw a
// NonFiniteValueError (export/finite_values.h) at a value that is no finite
// number.
std::variant<ExportContent, std::string> TidyCsvContent(const SharedState& state, const TidyOptions& options);

// Told beside a tidy file whose times keep none of the WOD file's records: it
// is written all the same, with its heading alone, so that a script's next
// step finds the file.
inline constexpr std::string_view kTidyNoRecordText =
    "no record lies between the times given; the file holds its heading alone";
// The number of records the tidy file of `options` holds.
std::int32_t TidyKeptRecordCount(const SharedState& state, const TidyOptions& options);

// Refuses as the written export does (nothing loaded, not a WOD file), and
// an `output` that is the WOD file itself; then writes `output` whole or not
// at all, failing at a value that is no finite number as the written export
// does. The message to show on failure, titled as the written export's.
std::optional<UserMessage> WriteTidyCsv(const SharedState& state, const TidyOptions& options, const std::string& output,
                                        const ExportHooks& hooks = {});

}  // namespace pindaro
