// Where the six move buttons of a window that steps through the store go:
// the WOD Data File window over WOD records, the Rudak Telemetry Data window
// over capture frames.
#pragma once

#include <cstdint>

namespace pindaro {

enum class RecordMove { Zero, Rev10, Rev, Fwd, Fwd10, End };

// The index a button move selects. `shown` is false while the window's
// position label shows "-": nothing has been shown since the window was made
// or the last load, and every move but End then starts from the first record
// (Fwd10 from the eleventh). The result is not forced into 0..count-1: with
// count 0, End and Fwd10 give -1, and Rev/Rev10 from an index an earlier,
// longer load left may stay at or above count; each window decides what such
// an index means.
std::int32_t RecordMoveTarget(RecordMove move, std::int32_t current, std::int32_t count, bool shown);

}  // namespace pindaro
