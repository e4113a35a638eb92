/*
 * Appends KISS-escaped bytes and whole frames, each closed by the FEND that opens the next.
 */
#include "tlm/kiss_encoder.h"

namespace pindaro {

void AppendKissEscaped(ByteString& out, ByteView bytes) {
  for (const std::uint8_t b : bytes) {
    if (b == kFend || b == kFesc) {
      out.push_back(kFesc);
      out.push_back(b == kFend ? kTfend : kTfesc);
    } else {
      out.push_back(b);
    }
  }
}

void AppendKissFrame(ByteString& out, ByteView body, std::uint8_t command) {
  // The command byte is escaped like any body byte.
  AppendKissEscaped(out, ByteView(&command, 1));
  AppendKissEscaped(out, body);
  out.push_back(kFend);
}

}  // namespace pindaro
