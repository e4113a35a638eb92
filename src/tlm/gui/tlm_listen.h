// Listening to a TNC from the program: a pass recorded into a capture file
// while its frames join the loaded data and the windows follow them.
#pragma once

#include <QString>
#include <string>

#include "tlm/kiss_recorder.h"
#include "tlm/rudak_limits.h"

namespace pindaro {

struct AppContext;
class TlmWindows;

// The monotonic clock of the state's times, in ms.
qint64 ListenClockMs();

// The link's state, for the main window: "connecting", "connected", "link
// lost, trying again in 4 s", "stopped", with the counts.
struct ListenState {
  QString source;
  QString link;           // in words, as of the last change
  QString reason;         // why the link was lost, while it is
  qint64 retryAtMs = -1;  // while the link is lost: when the next attempt starts
  FrameCounts counts;
  qint64 lastFrameMs = -1;   // -1 before the first frame
  NewestRudakValues newest;  // of this pass
};

// The state, in two lines: "Listening to SOURCE: connected", then "120
// frames, 100 stored, 0 malformed, last 3 s ago" ("Stopped listening to
// SOURCE" once it has ended, with what ended it if it failed, and the counts
// without the time since the last frame). A lost link counts down to its next
// attempt, then reads "connecting". `withReason` adds why it was lost ("link
// lost (connection refused), trying again in 4 s"), for a tool tip: the
// window is narrow.
QString ListenStateText(const ListenState& state, bool listening, bool withReason = false);
// How the pass's newest values stand against `limits`: "Newest values: 2
// channels at red, 1 at yellow"; empty without limits.
QString ListenLevelsText(const ListenState& state, const LimitsTable& limits);

// Starts listening to `source` ("HOST:PORT", "agw://HOST:PORT" or
// "/dev/ttyUSB0:9600") into the capture file `capture`, with a receive-time
// marker before each frame when `receiveTimes`. A source that does not parse, a file that cannot be
// opened or a first connection that fails is told in a message box and changes
// nothing (a file made for it is removed again). Refused while a load or
// another link runs.
void StartListening(AppContext& app, TlmWindows& windows, const std::string& source, const std::string& capture,
                    const RecordPacing& pacing = {}, bool receiveTimes = false);
// The link closes and the file is made durable; the frames stay loaded.
void StopListening(TlmWindows& windows);
bool Listening(const TlmWindows& windows);
// The state of the link running, or of the last one.
const ListenState& CurrentListenState(const TlmWindows& windows);

}  // namespace pindaro
