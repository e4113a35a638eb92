// The ">" button of the WOD Data File window held down over a WOD file,
// offscreen, with 24 of its channels open as gauges: the button repeats as a
// held button does, and every step must be painted on the gauges before the
// next (the gauges hold their pace to 20 paints a second, the button repeats
// every 100 ms). Reports the steps, how many were painted, and the slowest
// step's handling.
//
//   gauge_step_window FILE.wod [SECONDS] [COEFFICIENTS]      (default 3)
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <variant>

#include "app/program_windows.h"
#include "calibration/coefficients.h"
#include "gauge/gui/frm_gauges.h"
#include "gauge/gui/gauge_view.h"
#include "ui/app_context.h"
#include "window_bench_support.h"
#include "wod/gui/frm_wod_file.h"
#include "wod/wod_reader.h"

using pindaro::bench::Dialog;
using pindaro::bench::Help;
using pindaro::bench::Messages;

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: gauge_step_window FILE.wod [SECONDS] [COEFFICIENTS]\n");
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 3;
  pindaro::SharedState state;
  if (!pindaro::bench::LoadWod(state, argv[1], argc > 3 ? argv[3] : "")) return 1;

  Messages messages;
  Dialog dialog;
  Help help;
  // On the heap: GCC 12 takes a local one's default members for unset.
  const std::unique_ptr<pindaro::AppContext> context(new pindaro::AppContext{state});
  pindaro::AppContext& app = *context;
  app.platform = {&messages, &dialog, &help};
  pindaro::ProgramWindows windows(app);
  auto* wod = new pindaro::FrmWODFile(app, windows.wod);
  windows.wod.frmWODFile = wod;
  wod->show();
  std::vector<pindaro::GaugeChannel> channels;
  for (int p = 1; p <= std::min<int>(24, state.loaded.gNumChannels); ++p)
    channels.push_back({pindaro::LimitSource::Wod, state.loaded.gChannelIds[static_cast<std::size_t>(p)]});
  pindaro::FrmGauges* gauges = pindaro::ShowGauges(app, windows.gauges);
  gauges->SetChannels(channels);
  pindaro::GaugeView* view = gauges->View();
  QCoreApplication::processEvents();

  // A step counts as painted when the gauges were painted before the next.
  long steps = 0, painted = 0, paintsAtStep = view->PaintCount();
  double slowest = 0;
  QElapsedTimer handling;
  QObject::connect(&app.dataEvents, &pindaro::DataEvents::cursorMoved, &qapp, [&] {
    if (steps > 0 && view->PaintCount() > paintsAtStep) ++painted;
    ++steps;
    paintsAtStep = view->PaintCount();
    handling.start();
  });
  QObject::connect(
      &app.dataEvents, &pindaro::DataEvents::cursorMoved, &qapp,
      [&] { QTimer::singleShot(0, &qapp, [&] { slowest = std::max(slowest, handling.nsecsElapsed() / 1e6); }); },
      Qt::QueuedConnection);

  auto* fwd = wod->findChild<QPushButton*>(QStringLiteral("cmdFwd"));
  const QPointF at(fwd->width() / 2.0, fwd->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, fwd->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fwd, &press);
  QElapsedTimer held;
  held.start();
  while (held.elapsed() < seconds * 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  QMouseEvent release(QEvent::MouseButtonRelease, at, fwd->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(fwd, &release);
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  if (view->PaintCount() > paintsAtStep) ++painted;
  std::printf("held %.1f s over %d records with %zu gauges: %ld steps, %ld painted; slowest step handled in %.1f ms\n",
              seconds, state.loaded.gRecordCount(), channels.size(), steps, painted, slowest);
  return steps > 0 && painted == steps ? 0 : 1;
}
