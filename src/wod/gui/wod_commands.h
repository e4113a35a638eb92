// The WOD commands of the main window.
#pragma once

namespace pindaro {

struct AppContext;

// "Open &WOD File": asks for a file, reads it, shows the WOD Data File window.
void OpenWodFile(AppContext& app);
// "&Write Comma Delimited File": writes the loaded WOD file as <input>.csv.
void WriteWodCsvCommand(AppContext& app);

}  // namespace pindaro
