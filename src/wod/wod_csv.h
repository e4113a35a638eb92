// The comma-delimited export of a loaded WOD file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/messages.h"
#include "core/shared_state.h"
#include "export/export_messages.h"
#include "export/export_writer.h"

namespace pindaro {

inline constexpr std::string_view kNoWodText = "No WOD File has been loaded.";
inline constexpr std::string_view kWriteErrorTitle = "WOD Data Write Error";

// The export's place: beside the WOD file, its name with ".csv" added.
std::string WodCsvPath(const std::string& wodPath);

// The written WOD format: the heading, one line per record, an empty line.
// The record lines read the state, which must outlive the content. A value
// that is no finite number stops the records with a NonFiniteValueError
// (export/finite_values.h), which WodCsvText lets pass.
ExportContent WodCsvContent(const SharedState& state);

// The export file's bytes, made in one go (for tests and callers that want
// the text).
std::string WodCsvText(const SharedState& state);

using WodCsvHooks = ExportHooks;

// Why the loaded data cannot be exported: nothing loaded, or frames of a
// capture rather than WOD records. Nothing when it can.
std::optional<UserMessage> WodCsvRefusal(const SharedState& state);

// The export as the program runs it: refuses as WodCsvRefusal does, then
// writes `output` with WriteExport. A read-only export, a folder of that name
// or a folder where the file can be neither created nor written gets
// kOpenOutputText; an export in a folder that takes no new file is written in
// place. A value that is no finite number fails it with NonFiniteValueMessage.
// Returns the message to show on failure; nothing on success.
std::optional<UserMessage> WriteWodCsv(const SharedState& state, const std::string& output, const WodCsvHooks& hooks);
std::optional<UserMessage> WriteWodCsv(const SharedState& state, const std::string& output,
                                       const std::function<void(std::int32_t)>& onRecord = {});

}  // namespace pindaro
