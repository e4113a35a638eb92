// The comma-delimited export of a loaded WOD file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/messages.h"
#include "core/shared_state.h"

namespace pindaro {

inline constexpr std::string_view kNoDataText = "No Telemetry Data File had been loaded.";
inline constexpr std::string_view kNoWodText = "No WOD File has been loaded.";
inline constexpr std::string_view kNoDataTitle = "No Data Available";
inline constexpr std::string_view kOpenOutputText = "Unable to Open file for Output.";
inline constexpr std::string_view kWriteErrorTitle = "WOD Data Write Error";

// The export file's bytes, written to `out` in one go (for tests and callers that
// want the text).
std::string WodCsvText(const SharedState& state);

// The export as the program runs it: checks that WOD data is loaded, sets the
// dialog's filter and file name to gInputFileName + ".csv", writes the file
// through a temporary file in the same folder that replaces the old one only
// when complete, and reports records written through `onRecord` (1-based).
// Returns the message to show on failure; nothing on success.
std::optional<UserMessage> WriteWodCsv(const SharedState& state, FileDialogSettings& cdDataFile,
                                       const std::function<void(std::int32_t)>& onRecord = {});

}  // namespace pindaro
