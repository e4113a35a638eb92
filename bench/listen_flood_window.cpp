// A TNC on the loopback address floods the program while it listens, offscreen:
// RATE MB/s of a capture for SECONDS. Reports the longest time the windows went
// without an event pass (measured by a zero-interval timer; goal: under 50 ms),
// the peak memory, and whether the capture file equals the bytes sent. With
// GAUGES, that many RUDAK channels are open as gauges meanwhile, and the most
// times they were painted in one second is reported too (goal: 20 at most).
// With TRACES (up to five), the graph of the pass is built on its first
// frames and grows with it; its memory is the peak beyond a run without.
// With ARCHIVE "on", the program keeps the pass in an archive of its own as
// it comes; how long the archive took to catch up after the last batch, then
// after the pass's end (a pass that outran the archive is imported from its
// capture then), and what it holds are reported too.
//
//   listen_flood_window CAPTURE [RATE_MB_S] [SECONDS] [GAUGES] [TRACES] [ARCHIVE]   (default 20, 5, 0, 0, off)
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "app/frm_pindaro.h"
#include "app/program_archive.h"
#include "app/program_windows.h"
#include "archive/archive_writer.h"
#include "archive/sqlite_archive.h"
#include "gauge/gui/frm_gauges.h"
#include "gauge/gui/gauge_view.h"
#include "graph/gui/frm_graph.h"
#include "graph/gui/graph_plot.h"
#include "tlm/gui/tlm_listen.h"
#include "tlm/gui/tlm_windows.h"
#include "tlm/rudak_graph_feed.h"
#include "ui/app_context.h"
#include "window_bench_support.h"

using pindaro::bench::Dialog;
using pindaro::bench::Help;
using pindaro::bench::Messages;
using pindaro::bench::PeakKiB;

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  // The gauges' choice is kept in a settings file of the test mode's own.
  QStandardPaths::setTestModeEnabled(true);
  if (argc < 2) {
    std::fprintf(stderr, "usage: listen_flood_window CAPTURE [RATE_MB_S] [SECONDS] [GAUGES] [TRACES]\n");
    return 2;
  }
  const double rate = argc > 2 ? std::atof(argv[2]) : 20;
  const double seconds = argc > 3 ? std::atof(argv[3]) : 5;
  const int gaugeCount = argc > 4 ? std::atoi(argv[4]) : 0;
  const int traceCount = argc > 5 ? std::atoi(argv[5]) : 0;
  const bool archiving = argc > 6 && std::strcmp(argv[6], "on") == 0;
  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) return 2;
  // The TNC's bytes: held by this process too, and counted in its peak.
  QByteArray capture = source.read(static_cast<qint64>(rate * seconds * 1e6));
  // Whole frames only: a stop inside one closes it off as cut in the file.
  capture.truncate(capture.lastIndexOf('\xC0') + 1);
  const qsizetype total = capture.size();

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 2;
  const std::string address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));

  // The TNC: a slice every 10 ms, so that the rate holds over the run.
  std::atomic<bool> sent{false};
  std::thread tnc([&] {
    const int c = ::accept(listener, nullptr, nullptr);
    const auto slice = static_cast<qsizetype>(rate * 1e6 / 100);
    const auto start = std::chrono::steady_clock::now();
    for (qsizetype at = 0, k = 0; at < total; ++k) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * k));
      const qsizetype end = std::min(total, at + slice);
      while (at < end) {
        const ssize_t put = ::write(c, capture.constData() + at, static_cast<std::size_t>(end - at));
        if (put <= 0) break;
        at += put;
      }
    }
    sent = true;
    ::sleep(1);
    ::close(c);
  });

  Messages messages;
  Dialog dialog;
  Help help;
  pindaro::SharedState state;
  // On the heap: GCC 12 takes a local one's default members for unset.
  const std::unique_ptr<pindaro::AppContext> context(new pindaro::AppContext{state});
  pindaro::AppContext& app = *context;
  app.platform = {&messages, &dialog, &help};
  app.programDir = QCoreApplication::applicationDirPath();
  app.endProgram = [] {};
  pindaro::ProgramWindows windows(app);
  pindaro::CreateMainWindow(app, windows)->show();
  pindaro::GaugeView* gauges = nullptr;
  if (gaugeCount > 0) {
    // Unit A's channels first, then B's: the flood's frames carry both.
    std::vector<pindaro::GaugeChannel> channels;
    for (int k = 0; k < gaugeCount; ++k)
      channels.push_back(k % 2 == 0 ? pindaro::GaugeChannel{pindaro::LimitSource::A, (k / 2) % 63}
                                    : pindaro::GaugeChannel{pindaro::LimitSource::B, (k / 2) % 42});
    pindaro::FrmGauges* w = pindaro::ShowGauges(app, windows.gauges);
    w->SetChannels(std::move(channels));
    gauges = w->View();
  }
  QTemporaryDir dir;
  const QString archivePath = dir.filePath(QStringLiteral("archive.sqlite"));
  pindaro::ProgramArchive archive(app);
  pindaro::SetKeepArchiveSetting(archiving);
  pindaro::SetArchivePathSetting(archivePath);
  archive.Apply();
  QCoreApplication::processEvents();

  const std::string file = dir.filePath(QStringLiteral("flood.kiss")).toStdString();
  QElapsedTimer clock;
  qint64 last = 0, longest = 0, longestAt = 0;
  // Paints counted per second of the run.
  std::vector<long> paintsIn;
  long paintsBefore = gauges ? gauges->PaintCount() : 0;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, &qapp, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (gauges) {
      const auto second = static_cast<std::size_t>(now / 1000000000);
      if (paintsIn.size() <= second) paintsIn.resize(second + 1, 0);
      paintsIn[second] += gauges->PaintCount() - paintsBefore;
      paintsBefore = gauges->PaintCount();
    }
    if (now - last > longest) {
      longest = now - last;
      longestAt = last;
    }
    last = now;
  });
  // Starting opens the Debug Screen, once, as a click would: timed apart
  // from the flood's gaps.
  QElapsedTimer starting;
  starting.start();
  pindaro::StartListening(app, windows.tlm, address, file);
  const double startMs = starting.nsecsElapsed() / 1e6;
  // The graph of the pass, built on its first frames and growing with it.
  if (traceCount > 0) {
    // The pass is loaded once the link is up.
    while (!state.loaded.HasTlmData()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    pindaro::ShowGraph(app, windows.graph, pindaro::GraphKind::Capture,
                       [&state] { return pindaro::MakeRudakGraphFeed(state); });
    constexpr int kItems[] = {5, 63 + 3, 10, 63 + 7, 20};
    for (int j = 0; j < std::min(traceCount, 5); ++j)
      windows.graph.frmGraph->findChild<QComboBox*>(QStringLiteral("cmbLine(%1)").arg(j))->setCurrentIndex(kItems[j]);
    windows.graph.frmGraph->FitAxisAction()->setChecked(true);
    windows.graph.frmGraph->BuildGraph();
    std::printf("  graph built on the first %d frames\n", state.loaded.gRecordCount());
  }
  clock.start();
  probe.start();
  while (!sent || windows.tlm.listen.counts.framesRead == 0 ||
         static_cast<qsizetype>(QFile(QString::fromStdString(file)).size()) < total)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  // Everything delivered has reached the windows once a last batch has come.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  probe.stop();
  // The archive catches up with the last batch the windows took.
  QElapsedTimer catchUp;
  catchUp.start();
  if (archive.writer()) archive.writer()->WaitIdle();
  const double catchUpMs = catchUp.nsecsElapsed() / 1e6;
  const long peakInFlood = PeakKiB();
  pindaro::StopListening(windows.tlm);
  while (pindaro::Listening(windows.tlm)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // A pass that outran the archive is imported from its capture once it ends.
  QElapsedTimer passEnd;
  passEnd.start();
  if (archive.writer()) archive.writer()->WaitIdle();
  const double passEndMs = passEnd.nsecsElapsed() / 1e6;
  tnc.join();
  ::close(listener);

  const long peak = PeakKiB();
  QFile written(QString::fromStdString(file));
  bool exact = written.open(QIODevice::ReadOnly) && written.size() == total;
  for (qsizetype at = 0; exact && at < total; at += 1 << 20) {
    const QByteArray piece = written.read(1 << 20);
    exact = QByteArrayView(piece) == QByteArrayView(capture.constData() + at, piece.size());
  }
  const pindaro::FrameCounts& counts = windows.tlm.listen.counts;
  std::printf(
      "flood %.1f MB at %.0f MB/s: started in %.1f ms; %lld frames, %lld stored, %d in the store; "
      "longest gap %.1f ms (from %.2f s); "
      "peak %ld MiB, %.0f MiB of it the TNC's copy of the bytes; file %s\n",
      total / 1e6, rate, startMs, static_cast<long long>(counts.framesRead), static_cast<long long>(counts.stored),
      state.loaded.gRecordCount(), longest / 1e6, longestAt / 1e9, peak / 1024, total / 1048576.0,
      exact ? "exact" : "DIFFERS");
  if (traceCount > 0 && windows.graph.frmGraph) {
    const pindaro::GraphSpan span = windows.graph.frmGraph->Plot()->Span();
    std::printf("  %d traces: the graph shows %.0f s of the pass, to its newest frame: %s\n", traceCount,
                span.last - span.first, windows.graph.frmGraph->Plot()->ShowsNewest() ? "yes" : "no");
  }
  if (archiving) {
    std::int64_t kept = -1;
    auto opened = pindaro::OpenSqliteArchive(archivePath.toStdString());
    if (auto* store = std::get_if<std::unique_ptr<pindaro::ArchiveStore>>(&opened)) {
      auto sources = (*store)->Sources();
      if (auto* list = std::get_if<std::vector<pindaro::ArchiveSourceSummary>>(&sources); list && !list->empty())
        kept = list->front().count;
    }
    std::printf(
        "  archive on: %lld frames kept, caught up %.1f ms after the last batch, the pass's end then %.1f ms; "
        "peak %ld MiB before the pass's end\n",
        static_cast<long long>(kept), catchUpMs, passEndMs, peakInFlood / 1024);
  }
  if (gauges) {
    long most = 0, all = 0;
    for (long n : paintsIn) {
      most = std::max(most, n);
      all += n;
    }
    std::printf("  %d gauges: painted %ld times, at most %ld in one second\n", gaugeCount, all, most);
  }
  return exact ? 0 : 1;
}
