// The TLM command of the main window.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pindaro {

struct AppContext;
class TlmWindows;

struct TlmLoadOptions {
  // Called after the windows have taken each batch of a load, while it still
  // runs: where a check steps into the middle of a load.
  std::function<void()> afterBatch;
};

// "Open &TLM Data File": shows the Debug Screen, asks for a capture and starts
// reading it on a thread of its own. The windows stay usable: the Debug Screen
// lists the frames as they come, and at the end the stored frames become the
// loaded data and the Rudak Telemetry Data window is ready for them. While it
// runs, the program is busy loading.
void OpenTlmFile(AppContext& app, TlmWindows& windows, const TlmLoadOptions& options = {});
// The same for a file chosen without the dialog (handed over on the command
// line); the dialog keeps it as its file name, as if chosen there.
void OpenTlmPath(AppContext& app, TlmWindows& windows, const std::string& path, const TlmLoadOptions& options = {});

// "Write File" with a capture loaded: writes the loaded capture's RUDAK frames
// beside it as CAPTURE.csv, reporting a failure (or that no capture is
// loaded) in a message box. Returns the path written, when it was written.
std::optional<std::string> WriteRudakCsvCommand(AppContext& app);

}  // namespace pindaro
