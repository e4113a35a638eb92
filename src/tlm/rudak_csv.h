// The comma-delimited file of a capture's RUDAK frames: one row per stored
// frame from RUDAKA or RUDAKB, one column per channel of both units, each
// value as its panel row shows it (converted, or the raw count where no
// calibration file gave the channel).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/messages.h"
#include "core/shared_state.h"
#include "export/export_messages.h"
#include "export/export_writer.h"

namespace pindaro {

inline constexpr std::string_view kTlmWriteErrorTitle = "TLM Data Write Error";

// Beside the capture, its name with ".csv" added.
std::string RudakCsvPath(const std::string& capturePath);

// The heading row, then the rows. Lines end CR LF; fields are quoted as RFC
// 4180 has it. The content reads `state`, which must outlive it and stay
// unchanged while it is written. A value that is no finite number stops the
// rows with a NonFiniteValueError (export/finite_values.h) naming its frame and
// channel.
// With `times`, only the frames whose time lies between the two (seconds
// since 1970, both included) are rows: a graph's visible range.
struct TimeRange {
  double first;
  double last;
};
ExportContent RudakCsvContent(const SharedState& state, std::optional<TimeRange> times = {});

// A channel's column: "A05 raw", "A05 Bus voltage (V)", "A05 Bus voltage". A
// loaded row with neither a description nor units is named by its channel.
std::string RudakColumnName(const Calibration& calibration, RudakUnit unit, int channel);

// Why the loaded data has no RUDAK frames to write: nothing loaded, or a WOD
// file. Nothing when it can be written (a capture, even one without frames).
std::optional<UserMessage> RudakCsvRefusal(const SharedState& state);

// Refuses as RudakCsvRefusal does, then writes `output` whole or not at all,
// as the WOD export does, failing at a value that is no finite number. The
// message to show on failure; nothing on success.
std::optional<UserMessage> WriteRudakCsv(const SharedState& state, const std::string& output,
                                         const ExportHooks& hooks = {}, std::optional<TimeRange> times = {});

}  // namespace pindaro
