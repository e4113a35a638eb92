// The WOD commands of the main window.
#pragma once

#include <optional>
#include <string>

#include <string>

namespace pindaro {

struct AppContext;
class WodWindows;

// "Open &WOD File": asks for a file, reads it, shows the WOD Data File window.
void OpenWodFile(AppContext& app, WodWindows& windows);
// The same for a file chosen without the dialog (handed over on the command
// line); the dialog keeps it as its file name, as if chosen there.
void OpenWodPath(AppContext& app, WodWindows& windows, const std::string& path);
// "&Write Comma Delimited File": writes the loaded WOD file as <input>.csv.
// Returns the path written, when the file was written.
std::optional<std::string> WriteWodCsvCommand(AppContext& app, WodWindows& windows);

}  // namespace pindaro
