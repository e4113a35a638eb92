// The program as a user feels it while it listens to a flood: the real
// program runs on an X display (Xvfb under bench/listen_flood.sh), a TNC on
// the loopback address floods it with CAPTURE at RATE MB/s for SECONDS, and an
// outside X client times the round trip of a ping to the program's main
// window over and over (the window manager's _NET_WM_PING, which the program
// answers from its event loop). Reports the worst round trip before and
// during the flood; goal: under 100 ms. With "off" the program keeps no
// archive, so that both can be compared in one run.
//
//   listen_probe PINDARO CAPTURE [RATE_MB_S] [SECONDS] [on|off]      (default 20, 5, on)
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return atom;
}

std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
  xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 256), nullptr);
  std::string value;
  if (r) value.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
  std::free(r);
  return value;
}

// The program's main window: a top-level window of its process titled "Pindaro".
xcb_window_t MainWindow(xcb_connection_t* c, xcb_window_t root, pid_t pid) {
  const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!tree) return XCB_WINDOW_NONE;
  xcb_window_t found = static_cast<xcb_window_t>(XCB_WINDOW_NONE);
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int k = 0; k < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++k) {
    const std::string owner = Property(c, children[k], pidAtom, XCB_ATOM_CARDINAL);
    std::uint32_t owned = 0;
    if (owner.size() == 4) std::memcpy(&owned, owner.data(), 4);
    if (owned == static_cast<std::uint32_t>(pid) &&
        Property(c, children[k], XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == "Pindaro")
      found = children[k];
  }
  std::free(tree);
  return found;
}

struct Pinger {
  xcb_connection_t* c;
  xcb_window_t root, window;
  xcb_atom_t protocols, ping;
  std::uint32_t sequence = 0;

  // One round trip in ms; -1 when no answer came within 10 s.
  double Once() {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = protocols;
    e.data.data32[0] = ping;
    e.data.data32[1] = ++sequence;
    e.data.data32[2] = window;
    const auto sent = Clock::now();
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    while (Clock::now() - sent < std::chrono::seconds(10)) {
      while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
        const bool answer = (ev->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                            reinterpret_cast<xcb_client_message_event_t*>(ev)->data.data32[0] == ping &&
                            reinterpret_cast<xcb_client_message_event_t*>(ev)->data.data32[1] == sequence;
        std::free(ev);
        if (answer) return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      }
      ::poll(&p, 1, 100);
    }
    return -1;
  }
};

struct Figures {
  std::vector<double> trips;
  void Add(double ms) { trips.push_back(ms); }
  std::string Text() {
    if (trips.empty()) return "no pings";
    std::sort(trips.begin(), trips.end());
    const auto at = [this](double q) { return trips[static_cast<std::size_t>(q * static_cast<double>(trips.size() - 1))]; };
    char text[160];
    std::snprintf(text, sizeof text, "%zu pings, median %.2f ms, 99th percentile %.1f ms, worst %.1f ms",
                  trips.size(), at(0.5), at(0.99), trips.back());
    return text;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: listen_probe PINDARO CAPTURE [RATE_MB_S] [SECONDS] [on|off]\n");
    return 2;
  }
  const double rate = argc > 3 ? std::atof(argv[3]) : 20;
  const double seconds = argc > 4 ? std::atof(argv[4]) : 5;
  const bool archive = argc <= 5 || std::string(argv[5]) != "off";
  std::ifstream in(argv[2], std::ios::binary);
  std::string capture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  capture.resize(std::min(capture.size(), static_cast<std::size_t>(rate * seconds * 1e6)));
  // Whole frames only: a stop inside one closes it off as cut in the file.
  capture.resize(capture.rfind('\xC0') + 1);

  // A home of its own: settings, archive and pass.
  char tmpl[] = "/tmp/listen_probeXXXXXX";
  const fs::path home = ::mkdtemp(tmpl);
  fs::create_directories(home / "config/pindaro");
  std::ofstream(home / "config/pindaro/pindaro.conf")
      << "[settings]\ncarriedOver=true\n[archive]\nkeep=" << (archive ? "true" : "false") << "\n";

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 2;
  const std::string address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  const std::string pass = (home / "flood.kiss").string();

  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  std::vector<std::string> args{argv[1], "--listen", address, "--capture", pass};
  std::vector<char*> argp;
  for (std::string& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[1], nullptr, nullptr, argp.data(), environ) != 0) return 2;

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 2;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // The answers come to the root window, as to a window manager.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  Pinger pinger{c, root, XCB_WINDOW_NONE, Atom(c, "WM_PROTOCOLS"), Atom(c, "_NET_WM_PING")};
  for (int k = 0; k < 1000 && pinger.window == XCB_WINDOW_NONE; ++k) {
    pinger.window = MainWindow(c, root, pid);
    if (pinger.window == XCB_WINDOW_NONE) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (pinger.window == XCB_WINDOW_NONE) {
    std::fprintf(stderr, "listen_probe: the program's window did not appear\n");
    ::kill(pid, SIGKILL);
    return 1;
  }

  std::atomic<bool> go{false}, sent{false};
  std::thread tnc([&] {
    const int link = ::accept(listener, nullptr, nullptr);
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto slice = static_cast<std::size_t>(rate * 1e6 / 100);
    const auto start = Clock::now();
    for (std::size_t at = 0, k = 0; at < capture.size(); ++k) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * k));
      const std::size_t end = std::min(capture.size(), at + slice);
      while (at < end) {
        const ssize_t put = ::write(link, capture.data() + at, end - at);
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
      }
    }
    sent = true;
    ::sleep(1);
    ::close(link);
  });

  // A second of quiet, then the flood until the pass's file holds it all.
  Figures quiet, flood;
  for (const auto until = Clock::now() + std::chrono::seconds(1); Clock::now() < until;) {
    quiet.Add(pinger.Once());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  go = true;
  std::error_code ec;
  while (!sent || fs::file_size(pass, ec) < capture.size()) {
    flood.Add(pinger.Once());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The end, as a user's Exit: the pass made durable, the archive's backlog written.
  const auto ending = Clock::now();
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double endMs = std::chrono::duration<double, std::milli>(Clock::now() - ending).count();
  tnc.join();
  const bool kept = fs::exists(home / "data/pindaro/archive.sqlite");
  std::printf("outside probe, archive %s (%s): quiet: %s\n  flood %.1f MB at %.0f MB/s: %s; ended %.0f ms after SIGTERM\n",
              archive ? "on" : "off", kept ? "written" : "none", quiet.Text().c_str(),
              static_cast<double>(capture.size()) / 1e6, rate, flood.Text().c_str(), endMs);
  fs::remove_all(home, ec);
  xcb_disconnect(c);
  return 0;
}
