// Where a live stream of frames comes from: a KISS TCP port that a software
// modem or network TNC offers (HOST:PORT), a software modem's AGW port
// (agw://HOST:PORT), or a serial line in KISS mode (DEVICE:SPEED). The link
// only ever listens: nothing is written to it but, on an AGW port, the
// version request and the one request for the frames it receives.
#pragma once

#include <netdb.h>

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "core/file_handle.h"

namespace pindaro {

struct KissSource {
  enum class Kind { Tcp, Serial, Agw };
  Kind kind = Kind::Tcp;
  std::string text;    // as the user typed it, for messages
  std::string host;    // Tcp, Agw: a name or an address, IPv6 without its brackets
  std::string port;    // Tcp, Agw: 1..65535 in digits
  std::string device;  // Serial: the device's path
  unsigned speed = 0;  // Serial: bits per second, one termios offers
  // The capture gets a receive-time marker before each frame; otherwise a
  // KISS link's bytes are kept exactly as the TNC sent them.
  bool markReceiveTimes = false;

  bool Networked() const { return kind != Kind::Serial; }
};

// "HOST:PORT", "[IPv6]:PORT", "agw://" before either, or
// "/path/to/device:SPEED" (a path starts with '/'); otherwise the reason, in
// words, that the text is none of them.
std::variant<KissSource, std::string> ParseKissSource(std::string_view text);

struct LinkOpen {
  FileHandle fd;         // open and non-blocking, when it worked
  bool stopped = false;  // `stopFd` became readable while connecting
  std::string reason;    // why it did not work
};

// Looks a host name up as getaddrinfo does, with its results and return codes;
// the list it hands back is freed with freeaddrinfo.
using NameLookup =
    std::function<int(const std::string& host, const std::string& port, const addrinfo& hints, addrinfo** list)>;

// Connects to the port (each address the name resolves to, in turn; an AGW
// port is then asked for its raw frames) or opens the device and sets it to
// raw 8N1 at its speed. A connection attempt gives
// up after `connectTimeoutMs` per address, or at once when `stopFd` (-1 for
// none) becomes readable. A name is looked up (by `lookup`, or the system's
// resolver when it is empty) on a thread of its own, so that a stop is seen
// at once however long the resolver takes; a stopped lookup finishes unseen.
LinkOpen OpenKissSource(const KissSource& source, int stopFd, int connectTimeoutMs = 10000,
                        const NameLookup& lookup = {});

// Whether the connected socket `fd` has itself at the other end: a connection
// to a port of this machine that nothing listens on can meet itself when the
// system picks that same port for its own end (a simultaneous open).
bool ConnectedToItself(int fd);

}  // namespace pindaro
