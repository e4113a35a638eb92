/*
 * Parses a link description and opens it: a serial device set to raw mode at a listed speed, or a
 * TCP connection, possibly to an AGW port. ParseKissSource checks the text and fills a KissSource;
 * OpenKissSource then opens the device, or runs Connect, which resolves the name through LookUp
 * and tries each address in turn, and for AGW sends the version request. A name that is not a
 * numeric address is resolved on a detached thread sharing a PendingLookup with the caller, who
 * polls a pipe together with stopFd so a stop ends the wait.
 */
#include "tlm/kiss_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "tlm/capture_bytes.h"

namespace pindaro {
namespace {

struct Speed {
  unsigned bits;
  speed_t code;
};
// Only rates in this table are accepted; SpeedList prints them in this order for the error
// message.
constexpr Speed kSpeeds[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Empty text counts as no digits, so an empty port or speed is refused.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// Digits as a number, or 0 when there are more than fit anything asked for.
unsigned long Number(std::string_view digits) {
  unsigned long n = 0;
  for (const char c : digits) {
    n = n * 10 + static_cast<unsigned long>(c - '0');
    // Stopping past 100000000, above every listed speed and port, also keeps the sum from
    // overflowing on long input; the 0 then fails both checks.
    if (n > 100'000'000) return 0;
  }
  return n;
}

std::string SpeedList() {
  std::string list;
  for (const Speed& s : kSpeeds) {
    if (!list.empty()) list += ", ";
    list += std::to_string(s.bits);
  }
  return list;
}

// A silent port is the normal state between passes; keepalive probes (which
// carry no data) are what tell a vanished peer from a quiet one, within about
// a minute instead of the system's two hours.
void KeepAlive(int fd) {
  // Probes start after 30 s idle and repeat every 10 s, and 3 unanswered ones drop the connection:
  // 30 + 3 × 10 = 60 s.
  const int on = 1, idle = 30, interval = 10, count = 3;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// A name lookup that outlives its asker when the asker is stopped: the
// resolver cannot be interrupted, so its thread ends on its own time and
// frees what it found.
struct PendingLookup {
  std::mutex lock;
  int rc = EAI_AGAIN;
  int error = 0;
  addrinfo* list = nullptr;
  // The thread writes one byte to doneWrite after storing its result, and doneRead turning
  // readable is what the asker waits for.
  FileHandle doneRead, doneWrite;

  PendingLookup() = default;
  PendingLookup(const PendingLookup&) = delete;
  PendingLookup& operator=(const PendingLookup&) = delete;
  // The list is freed by whichever holder drops the last reference: the asker once Connect is done
  // with it, or the thread after a stopped wait.
  ~PendingLookup() {
    if (list != nullptr) ::freeaddrinfo(list);
  }
};

struct Lookup {
  std::shared_ptr<PendingLookup> found;  // with its list, when it worked
  bool stopped = false;
  std::string reason;
};

// An address written as one needs no resolver and no thread.
bool NumericHost(const std::string& host, const std::string& port, addrinfo hints, Lookup& out) {
  // hints arrives by value, so this flag stays out of the caller's copy; with it getaddrinfo
  // refuses a name rather than querying a resolver, and false sends the host to the thread.
  hints.ai_flags |= AI_NUMERICHOST;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return false;
  out.found = std::make_shared<PendingLookup>();
  out.found->rc = 0;
  out.found->list = list;
  return true;
}

Lookup LookUp(const KissSource& source, const addrinfo& hints, int stopFd, const NameLookup& lookup) {
  Lookup out;
  // A NameLookup from the caller gets every host, numeric or not.
  if (!lookup && NumericHost(source.host, source.port, hints, out)) return out;
  auto pending = std::make_shared<PendingLookup>();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    out.reason = std::string("cannot wait for the name lookup: ") + std::strerror(errno);
    return out;
  }
  pending->doneRead = FileHandle(ends[0]);
  pending->doneWrite = FileHandle(ends[1]);
  try {
    // The lambda holds its own shared_ptr and copies of host, port, hints and lookup, so the
    // detached thread keeps them alive after LookUp returns.
    std::thread([pending, host = source.host, port = source.port, hints, lookup] {
      addrinfo* list = nullptr;
      const int rc =
          lookup ? lookup(host, port, hints, &list) : ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
      // errno is saved at once for the EAI_SYSTEM case, where the reason is in errno rather than
      // in the return code.
      const int error = errno;
      const std::lock_guard<std::mutex> hold(pending->lock);
      pending->rc = rc;
      pending->error = error;
      pending->list = list;
      const char byte = 1;
      [[maybe_unused]] const ssize_t put = ::write(pending->doneWrite.get(), &byte, 1);
    }).detach();
  } catch (const std::system_error& e) {
    out.reason = std::string("cannot start the name lookup: ") + e.what();
    return out;
  }
  pollfd waits[2] = {{pending->doneRead.get(), POLLIN, 0}, {stopFd, POLLIN, 0}};
  int ready;
  do {
    // No timeout: the wait ends only when the lookup finishes or a stop arrives; with stopFd -1
    // only the pipe is polled.
    ready = ::poll(waits, stopFd >= 0 ? 2 : 1, -1);
  } while (ready < 0 && errno == EINTR);
  // A stop wins even when the lookup has also finished; the thread's reference still frees what it
  // found.
  if (stopFd >= 0 && (waits[1].revents & POLLIN)) {
    out.stopped = true;
    return out;
  }
  const std::lock_guard<std::mutex> hold(pending->lock);
  if (pending->rc != 0) {
    out.reason = pending->rc == EAI_SYSTEM ? std::strerror(pending->error) : ::gai_strerror(pending->rc);
    return out;
  }
  // Moving the shared pointer keeps the list alive in the result while Connect walks it.
  out.found = std::move(pending);
  return out;
}

LinkOpen Connect(const KissSource& source, int stopFd, int timeoutMs, const NameLookup& lookup) {
  LinkOpen result;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is already digits, so AI_NUMERICSERV skips any service lookup.
  hints.ai_flags = AI_NUMERICSERV;
  const Lookup found = LookUp(source, hints, stopFd, lookup);
  if (!found.found) {
    result.stopped = found.stopped;
    result.reason = found.reason;
    return result;
  }
  const addrinfo* const list = found.found->list;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    // Each address gets a fresh non-blocking socket; a failed one closes with its FileHandle, and
    // its reason is kept in case no address works.
    FileHandle fd(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
    if (fd.get() < 0) {
      result.reason = std::strerror(errno);
      continue;
    }
    int err = ::connect(fd.get(), a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    // A non-blocking connect usually reports EINPROGRESS; POLLOUT then marks the attempt done and
    // SO_ERROR gives its outcome.
    if (err == EINPROGRESS) {
      pollfd waits[2] = {{fd.get(), POLLOUT, 0}, {stopFd, POLLIN, 0}};
      int ready;
      do {
        // The timeout applies per address: with the default 10000 ms, two silent addresses can
        // take about 20 s.
        ready = ::poll(waits, stopFd >= 0 ? 2 : 1, timeoutMs);
      } while (ready < 0 && errno == EINTR);
      if (stopFd >= 0 && (waits[1].revents & POLLIN)) {
        result.stopped = true;
        return result;
      }
      if (ready == 0) {
        err = ETIMEDOUT;
      } else {
        socklen_t len = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      }
    }
    // A socket that met itself heard nobody: the port was as good as refused.
    if (err == 0 && ConnectedToItself(fd.get())) err = ECONNREFUSED;
    if (err != 0) {
      result.reason = std::strerror(err);
      continue;
    }
    KeepAlive(fd.get());
    result.fd = std::move(fd);
    // Clears a reason left by an earlier address that failed.
    result.reason.clear();
    return result;
  }
  // The reason is still empty here only when the list held no address at all.
  if (result.reason.empty()) result.reason = "no address to connect to";
  return result;
}

LinkOpen OpenSerial(const KissSource& source) {
  LinkOpen result;
  // Read-only: the recorder never sends the TNC a byte.
  FileHandle fd(::open(source.device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    result.reason = std::strerror(errno);
    return result;
  }
  termios tio{};
  if (::tcgetattr(fd.get(), &tio) != 0) {
    result.reason = errno == ENOTTY ? "not a terminal" : std::strerror(errno);
    return result;
  }
  ::cfmakeraw(&tio);
  // 8 data bits, no parity, one stop bit, no hardware flow control; CLOCAL ignores the modem
  // lines, so no carrier is needed.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // A read returns as soon as one byte is there, with no inter-byte timer.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  // A source from ParseKissSource always carries a speed from kSpeeds, so the search finds its
  // entry.
  const auto speed = std::ranges::find(kSpeeds, source.speed, &Speed::bits);
  ::cfsetispeed(&tio, speed->code);
  ::cfsetospeed(&tio, speed->code);
  if (::tcsetattr(fd.get(), TCSANOW, &tio) != 0) {
    result.reason = std::strerror(errno);
    return result;
  }
  result.fd = std::move(fd);
  return result;
}

}  // namespace

std::variant<KissSource, std::string> ParseKissSource(std::string_view text) {
  KissSource source;
  source.text = std::string(text);
  // The last colon splits off the port or speed, so a bracketed IPv6 address keeps its own colons:
  // "[::1]:8001" splits before 8001.
  const std::size_t colon = text.rfind(':');
  if (!text.empty() && text.front() == '/') {
    if (colon == std::string_view::npos) return "a serial device needs its speed, as /dev/ttyUSB0:9600";
    const std::string_view speed = text.substr(colon + 1);
    // Non-digit text and unlisted numbers both end at std::end, giving one message: ":9601" is
    // refused, ":9600" gives B9600.
    const auto known = AllDigits(speed) ? std::ranges::find(kSpeeds, Number(speed), &Speed::bits) : std::end(kSpeeds);
    if (known == std::end(kSpeeds)) return "the speed must be one of " + SpeedList();
    source.kind = KissSource::Kind::Serial;
    source.device = std::string(text.substr(0, colon));
    source.speed = known->bits;
    return source;
  }
  constexpr std::string_view kAgw = "agw://";
  if (text.starts_with(kAgw)) {
    auto agw = ParseKissSource(text.substr(kAgw.size()));
    auto* port = std::get_if<KissSource>(&agw);
    if (port == nullptr) return std::get<std::string>(agw);
    if (port->kind != KissSource::Kind::Tcp) return "an AGW port is HOST:PORT, as agw://localhost:8000";
    port->kind = KissSource::Kind::Agw;
    port->text = std::string(text);
    return agw;
  }
  // A colon at 0 means an empty host, as in ":8001".
  if (colon == std::string_view::npos || colon == 0) return "HOST:PORT, agw://HOST:PORT or DEVICE:SPEED expected";
  std::string_view host = text.substr(0, colon);
  if (host.front() == '[') {
    // At least one character must sit between the brackets: "[]" is refused, "[::1]" becomes
    // "::1".
    if (host.size() < 3 || host.back() != ']') return "an IPv6 address goes in brackets, as [::1]:8001";
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return "an IPv6 address goes in brackets, as [::1]:8001";
  }
  const std::string_view port = text.substr(colon + 1);
  // Zero and overlong ports both fail the range, and the port is stored as plain digits, so
  // "08001" becomes "8001".
  const unsigned long number = AllDigits(port) ? Number(port) : 0;
  if (number < 1 || number > 65535) return "the port must be a number from 1 to 65535";
  source.kind = KissSource::Kind::Tcp;
  source.host = std::string(host);
  source.port = std::to_string(number);
  return source;
}

// Any failure to read either end, or ends of differing families, counts as not connected to
// itself.
bool ConnectedToItself(int fd) {
  sockaddr_storage mine{}, peer{};
  socklen_t mineLen = sizeof mine, peerLen = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mineLen) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0 || mine.ss_family != peer.ss_family) {
    return false;
  }
  if (mine.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(mine);
    const auto& b = reinterpret_cast<const sockaddr_in&>(peer);
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
  }
  if (mine.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(mine);
    const auto& b = reinterpret_cast<const sockaddr_in6&>(peer);
    return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0;
  }
  return false;
}

LinkOpen OpenKissSource(const KissSource& source, int stopFd, int connectTimeoutMs, const NameLookup& lookup) {
  if (source.kind == KissSource::Kind::Serial) return OpenSerial(source);
  LinkOpen link = Connect(source, stopFd, connectTimeoutMs, lookup);
  // The request is sent only when Connect gave an open socket.
  if (source.kind == KissSource::Kind::Agw && link.fd.get() >= 0) {
    // The request is the first thing written to an empty socket buffer, so
    // it goes whole or the connection has already failed. The raw frames are
    // asked for once it is answered (tlm/capture_bytes.h).
    const ByteString request = AgwVersionRequest();
    // MSG_NOSIGNAL makes a closed peer show as an error instead of a SIGPIPE that would end the
    // process; a short write also counts as failure, and the reset fd tells the caller there is no
    // link.
    if (::send(link.fd.get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      link.reason = std::string("cannot write to the AGW port: ") + std::strerror(errno);
      link.fd.reset();
    }
  }
  return link;
}

}  // namespace pindaro
