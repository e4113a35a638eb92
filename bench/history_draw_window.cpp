// The History window offscreen over an archive: the time from "Draw" to one
// channel drawn over everything kept (a year: goal under 200 ms), then each
// zoom and pan step, timed twice: until the window has drawn the new span
// from what it holds, and until the view read for that span is drawn.
//
//   history_draw_window ARCHIVE COEFFICIENTS [CHANNEL-KEY]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "archive/sqlite_archive.h"
#include "calibration/coefficients.h"
#include "graph/gui/graph_plot.h"
#include "history/gui/frm_history.h"
#include "history/gui/history_windows.h"
#include "ui/app_context.h"
#include "window_bench_support.h"

namespace {

struct Steps {
  std::vector<double> shown, read;
  void Print(const char* what) {
    std::sort(shown.begin(), shown.end());
    std::sort(read.begin(), read.end());
    std::printf(
        "%s: %zu steps, drawn from what is held: median %.1f ms, worst %.1f ms; "
        "the view read and drawn: median %.1f ms, worst %.1f ms (goal: under 50 ms)\n",
        what, shown.size(), shown[shown.size() / 2], shown.back(), read[read.size() / 2], read.back());
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: history_draw_window ARCHIVE COEFFICIENTS [CHANNEL-KEY]\n");
    return 2;
  }
  pindaro::SharedState state;
  if (auto failed = pindaro::LoadCoefficients(state.calibration, argv[2])) {
    std::fprintf(stderr, "%s\n", failed->text.c_str());
    return 1;
  }
  pindaro::bench::Messages messages;
  pindaro::AppContext app{.state = state, .platform = {.messages = &messages}};
  pindaro::HistoryWindows windows;
  const std::string path = argv[1];
  windows.openArchive = [path]() -> std::variant<std::unique_ptr<pindaro::ArchiveStore>, std::string> {
    auto opened = pindaro::OpenSqliteArchive(path);
    if (auto* failed = std::get_if<pindaro::ArchiveError>(&opened)) return failed->text;
    return std::move(std::get<std::unique_ptr<pindaro::ArchiveStore>>(opened));
  };
  auto* w = new pindaro::FrmHistory(app, windows);
  w->show();
  QCoreApplication::processEvents();
  auto* line = w->findChild<QComboBox*>(QStringLiteral("cmbLine(0)"));
  line->setCurrentIndex(
      line->findText(QString::fromLatin1(argc == 4 ? argv[3] : "WOD:28") + QStringLiteral("  "), Qt::MatchStartsWith));
  w->findChild<QComboBox*>(QStringLiteral("cboSpan"))
      ->setCurrentIndex(static_cast<int>(pindaro::HistorySpanChoice::Everything));
  // The view read on the window's reading thread arrives in an event.
  const auto drawn = [w] {
    while (w->Reading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return true;
  };

  for (int run = 1; run <= 3; ++run) {
    QElapsedTimer clock;
    clock.start();
    w->findChild<QPushButton*>(QStringLiteral("cmdDraw"))->click();
    if (!drawn()) return 1;
    w->repaint();
    const pindaro::TimeSeries* series = w->Lines().series[0].get();
    std::printf("draw %d: %.1f ms, everything kept, %zu points (goal: under 200 ms); %s\n", run,
                clock.nsecsElapsed() / 1e6, series ? series->size() : 0, w->StatusText().toStdString().c_str());
  }

  pindaro::GraphPlot* plot = w->Plot();
  const pindaro::GraphExtent extent = plot->Extent();
  const int columns = plot->width();
  Steps zoom, pan;
  const auto step = [&](Steps& into, pindaro::GraphSpan to) {
    QElapsedTimer clock;
    clock.start();
    plot->SetSpan(to);
    w->repaint();
    into.shown.push_back(clock.nsecsElapsed() / 1e6);
    drawn();
    w->repaint();
    into.read.push_back(clock.nsecsElapsed() / 1e6);
  };
  // From the whole year down to a few hours (where single records are read)
  // and back, with pans at the narrow end.
  for (int i = 0; i < 12; ++i)
    step(zoom, pindaro::ZoomSpanAround(plot->Span(), extent, (i * 97) % columns, columns, 0.5));
  std::printf("narrowest view: %s\n", w->StatusText().toStdString().c_str());
  for (int i = 0; i < 10; ++i)
    step(pan, pindaro::PanSpan(plot->Span(), extent, (i % 2 ? -1 : 1) * plot->Span().Width() / 10));
  for (int i = 0; i < 12; ++i)
    step(zoom, pindaro::ZoomSpanAround(plot->Span(), extent, (i * 53) % columns, columns, 2));
  zoom.Print("zoom");
  pan.Print("pan");
  delete w;
  return 0;
}
