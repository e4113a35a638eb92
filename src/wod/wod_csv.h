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

// What the export tells its caller while it runs.
struct WodCsvHooks {
  // Records written so far, 1-based, after each record.
  std::function<void(std::int32_t)> onRecord;
  // The path of a named temporary file while one exists beside the export,
  // an empty string once it is gone: what a signal handler would remove.
  std::function<void(const std::string&)> onTempFile;
};

// The export as the program runs it: checks that WOD data is loaded, sets the
// dialog's filter and file name to gInputFileName + ".csv", and writes that
// file (or the file a symbolic link of that name ends at) through a temporary
// file in the same folder that replaces the old one only when complete. A
// read-only export, a folder of that name or a folder where the file can be
// neither created nor written gets kOpenOutputText; an export in a folder that
// takes no new file is written in place. Returns the message to show on
// failure; nothing on success.
std::optional<UserMessage> WriteWodCsv(const SharedState& state, FileDialogSettings& cdDataFile,
                                       const WodCsvHooks& hooks);
std::optional<UserMessage> WriteWodCsv(const SharedState& state, FileDialogSettings& cdDataFile,
                                       const std::function<void(std::int32_t)>& onRecord = {});

}  // namespace pindaro
