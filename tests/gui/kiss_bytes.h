// Captures built in the window tests: AX.25 addresses and frames as a TNC in
// KISS mode hands them over, written by the program's own encoder.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <string_view>

#include "tlm/ax25_frame.h"
#include "tlm/kiss_encoder.h"

namespace pindaro::testing {

inline QByteArray ToQByteArray(const ByteString& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A call padded with blanks to six characters, each shifted left by one bit,
// then the SSID byte; a seventh character of the call stands in for the SSID
// ("RUDAKA0").
inline QByteArray Address(std::string_view call, std::uint8_t ssid) {
  ByteString a;
  AppendAx25Address(a, call, ssid);
  return ToQByteArray(a);
}

// A frame's bytes between its FENDs: command byte 0, the addresses, the body,
// FEND and FESC escaped.
inline QByteArray KissFrame(const QByteArray& destination, const QByteArray& source, const QByteArray& body) {
  const QByteArray raw = destination + source + body;
  ByteString sent;
  AppendKissFrame(
      sent, ByteView(reinterpret_cast<const std::uint8_t*>(raw.constData()), static_cast<std::size_t>(raw.size())));
  // The captures put one FEND between frames, so the frame goes without the
  // FEND that closes it.
  sent.pop_back();
  return ToQByteArray(sent);
}

}  // namespace pindaro::testing
