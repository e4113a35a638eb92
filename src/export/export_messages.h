// What the user is told of an export that is refused or fails, worded the
// same whichever format is written.
#pragma once

#include <string_view>

#include "core/messages.h"
#include "export/export_writer.h"

namespace pindaro {

inline constexpr std::string_view kNoDataText = "No Telemetry Data File had been loaded.";
inline constexpr std::string_view kNoDataTitle = "No Data Available";
inline constexpr std::string_view kNoCaptureText = "No TLM Capture File has been loaded.";
inline constexpr std::string_view kOpenOutputText = "Unable to Open file for Output.";

// The message of an export that failed, under its format's `title`:
// kOpenOutputText when the file could not be opened, else the path and why
// writing it failed.
UserMessage ExportFailureMessage(const ExportError& error, std::string_view title);

}  // namespace pindaro
