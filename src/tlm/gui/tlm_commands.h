// The TLM command of the main window.
#pragma once

#include <string>

namespace pindaro {

struct AppContext;
class TlmWindows;

// How often a load lets window events run: after at least `eventPassMs` of
// work, checked after every block and after every `linesPerSlice` Debug
// Screen lines. Tests make it 0 to reach their events at once.
struct TlmLoadPacing {
  int eventPassMs = 20;
  int linesPerSlice = 1024;
};

// "Open &TLM Data File": shows the Debug Screen, asks for a capture, reads it
// while the windows stay usable, lists its frames on the Debug Screen and
// prepares the Rudak Telemetry Data window for its stored frames.
void OpenTlmFile(AppContext& app, TlmWindows& windows, const TlmLoadPacing& pacing = {});
// The same for a file chosen without the dialog (handed over on the command
// line); the dialog keeps it as its file name, as if chosen there.
void OpenTlmPath(AppContext& app, TlmWindows& windows, const std::string& path, const TlmLoadPacing& pacing = {});

}  // namespace pindaro
