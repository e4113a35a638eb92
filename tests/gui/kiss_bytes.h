// Captures built in the window tests: AX.25 addresses and frames as a TNC in
// KISS mode hands them over.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <string_view>

namespace pindaro::testing {

// A call padded with blanks to six characters, each shifted left by one bit,
// then the SSID byte; a seventh character of the call stands in for the SSID
// ("RUDAKA0").
inline QByteArray Address(std::string_view call, std::uint8_t ssid) {
  QByteArray a;
  for (std::size_t i = 0; i < 6; ++i) a.append(static_cast<char>((i < call.size() ? call[i] : ' ') << 1));
  a.append(static_cast<char>(call.size() > 6 ? call[6] << 1 : ssid));
  return a;
}

// A frame's bytes between its FENDs: command byte 0, the addresses, the body,
// FEND and FESC escaped.
inline QByteArray KissFrame(const QByteArray& destination, const QByteArray& source, const QByteArray& body) {
  const QByteArray raw = QByteArray(1, '\0') + destination + source + body;
  QByteArray out;
  for (char c : raw) {
    if (c == '\xC0') {
      out.append("\xDB\xDC", 2);
    } else if (c == '\xDB') {
      out.append("\xDB\xDD", 2);
    } else {
      out.append(c);
    }
  }
  return out;
}

}  // namespace pindaro::testing
