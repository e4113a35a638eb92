// A capture loaded through the windows, offscreen, as "Open TLM Data File"
// loads it: the time until the frames are ready for viewing and the windows
// idle, the longest time the windows went without an event pass (measured by a
// zero-interval timer, which fires at every pass of the event loop), and the
// peak memory.
//
// With LOADS, the same file is opened that many times in a row, as a user
// opening one pass after another; each line reports one load.
//
//   tlm_load_window FILE [LOADS]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/frm_pindaro.h"
#include "app/program_windows.h"
#include "tlm/gui/frm_debug.h"
#include "tlm/gui/tlm_commands.h"
#include "ui/app_context.h"
#include "ui/line_view.h"
#include "window_bench_support.h"

using pindaro::bench::Dialog;
using pindaro::bench::Help;
using pindaro::bench::Messages;
using pindaro::bench::PeakKiB;

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: tlm_load_window FILE [LOADS]\n");
    return 2;
  }
  const int loads = argc == 3 ? std::max(1, std::atoi(argv[2])) : 1;
  Messages messages;
  Dialog dialog;
  Help help;
  dialog.path = QString::fromLocal8Bit(argv[1]);
  pindaro::SharedState state;
  pindaro::AppContext app{.state = state, .platform = {&messages, &dialog, &help}};
  app.programDir = QCoreApplication::applicationDirPath();
  app.endProgram = [] {};
  pindaro::ProgramWindows windows(app);
  pindaro::CreateMainWindow(app, windows)->show();
  QCoreApplication::processEvents();

  for (int load = 1; load <= loads; ++load) {
    QElapsedTimer clock;
    qint64 last = 0, longest = 0, passes = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &qapp, [&] {
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, now - last);
      last = now;
      ++passes;
    });
    probe.start();
    clock.start();
    pindaro::OpenTlmFile(app, windows.tlm);
    while (app.busy.Loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Idle: whatever the end of the load left for the event loop has run.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 total = clock.nsecsElapsed();
    longest = std::max(longest, total - last);  // from the last pass to the end
    probe.stop();

    auto* debug = windows.tlm.frmDebug ? windows.tlm.frmDebug->findChild<pindaro::LineView*>() : nullptr;
    const int lines = debug ? debug->RowCount() : 0;
    std::printf("load %.1f ms, %d lines listed, %d stored, %lld event passes, longest gap %.1f ms, peak %ld MiB\n",
                total / 1e6, lines, state.loaded.gRecordCount(), static_cast<long long>(passes), longest / 1e6,
                PeakKiB() / 1024);
  }
  return 0;
}
