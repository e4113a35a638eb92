// Frames written as a TNC in KISS mode hands them to its host: the inverse of
// the decoder, for the generators, the benchmarks and the checks that need a
// byte stream to read.
#pragma once

#include <cstdint>

#include "core/shared_state.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {

// Appends `bytes` as they go between FENDs: C0 as DB DC, DB as DB DD, every
// other byte as it is.
void AppendKissEscaped(ByteString& out, ByteView bytes);

// Appends one frame to a stream that already ends in the FEND opening it: the
// command byte and `body` escaped, then the FEND that closes it. A FEND both
// ends a frame and opens the next, so frames appended in turn to a stream
// begun with one FEND share their FENDs, as most TNCs send them.
void AppendKissFrame(ByteString& out, ByteView body, std::uint8_t command = 0);

}  // namespace pindaro
