// "Build Graph" offscreen on a WOD file or a capture with five lines
// selected: the time of the build and the memory it takes beyond the loaded
// data; then the time of each zoom and pan step over the built graph. A
// capture's load is timed too: the yardstick the build is measured against.
//
//   graph_build_window FILE.wod|FILE.kiss [COEFFICIENTS]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>
#include <vector>

#include "calibration/coefficients.h"
#include "core/file_kind.h"
#include "graph/graph_data.h"
#include "graph/gui/frm_graph.h"
#include "graph/gui/graph_plot.h"
#include "graph/wod_graph_feed.h"
#include "tlm/capture_reader.h"
#include "tlm/rudak_graph_feed.h"
#include "ui/app_context.h"
#include "window_bench_support.h"
#include "wod/wod_reader.h"

using pindaro::bench::Messages;
using pindaro::bench::ResetPeak;
using pindaro::bench::StatusKiB;

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: graph_build_window FILE.wod [COEFFICIENTS]\n");
    return 2;
  }
  pindaro::SharedState state;
  const bool capture = pindaro::SniffDataFilePath(argv[1]).kind == pindaro::DataFileKind::Capture;
  if (capture) {
    QElapsedTimer clock;
    clock.start();
    pindaro::CaptureResult read = pindaro::ReadCaptureFile(argv[1]);
    if (read.error) {
      std::fprintf(stderr, "%s\n", read.error->Message().text.c_str());
      return 1;
    }
    pindaro::CommitCaptureFile(state.loaded, std::move(read.file), argv[1]);
    std::printf("load (the yardstick): %.1f ms for %d stored frames\n", clock.nsecsElapsed() / 1e6,
                state.loaded.gRecordCount());
  } else {
    if (!pindaro::bench::LoadWod(state, argv[1], argc == 3 ? argv[2] : "")) return 1;
  }

  Messages messages;
  pindaro::AppContext app{.state = state, .platform = {.messages = &messages}};
  pindaro::GraphWindows windows;
  auto* graph =
      new pindaro::FrmGraph(app, windows, capture ? pindaro::GraphKind::Capture : pindaro::GraphKind::Wod,
                            [&state, capture]() -> std::unique_ptr<pindaro::GraphFeed> {
                              return capture ? pindaro::MakeRudakGraphFeed(state) : pindaro::MakeWodGraphFeed(state);
                            });
  graph->show();
  QCoreApplication::processEvents();
  // Five channels spread over the list, the dual-range one among them when
  // the file has it; of a capture, channels of both units.
  const int items = graph->findChild<QComboBox*>(QStringLiteral("cmbLine(0)"))->count();
  constexpr int kCaptureItems[] = {5, 10, 63 + 3, 63 + 7, 20};
  for (int j = 0; j < 5; ++j) {
    auto* list = graph->findChild<QComboBox*>(QStringLiteral("cmbLine(%1)").arg(j));
    list->setCurrentIndex(capture ? kCaptureItems[j] : j == 2 && items > 28 ? 28 : (j * items) / 5);
  }

  const long before = StatusKiB("VmRSS:");
  ResetPeak();
  for (int run = 1; run <= 3; ++run) {
    QElapsedTimer clock;
    clock.start();
    graph->BuildGraph();
    const double ms = clock.nsecsElapsed() / 1e6;
    std::printf("build %d: %.1f ms over %d %s, 5 lines%s\n", run, ms, state.loaded.gRecordCount(),
                capture ? "frames" : "records", capture ? " (goal: under 300 ms)" : "");
  }
  std::printf("memory: %ld MiB resident with the file loaded, peak %ld MiB during the builds (%+ld MiB)\n",
              before / 1024, StatusKiB("VmHWM:") / 1024, (StatusKiB("VmHWM:") - before) / 1024);

  // Exploring the built graph: each step redraws the five lines over the new
  // range and paints the window, from the whole file down to a few records
  // and back, with pans on the way.
  pindaro::GraphPlot* plot = graph->Plot();
  const int columns = plot->width();
  const std::int64_t count = state.loaded.gRecordCount();
  std::vector<double> steps;
  const pindaro::GraphExtent extent = plot->Extent();
  // A step of 1000 records, or of a thousandth of a capture's time.
  const double pan = capture ? std::max(1.0, extent.last - extent.first) / 1000 : 1000;
  const auto step = [&](pindaro::GraphSpan to) {
    QElapsedTimer clock;
    clock.start();
    plot->SetSpan(to);
    graph->repaint();
    steps.push_back(clock.nsecsElapsed() / 1e6);
  };
  // In, panned, out, then panned at the whole file's width.
  for (int i = 0; i < 12; ++i) step(pindaro::ZoomSpanAround(plot->Span(), extent, (i * 97) % columns, columns, 0.5));
  for (int i = 0; i < 10; ++i)
    step(pindaro::PanSpan(plot->Span(), extent, (i % 2 ? -1 : 1) * (std::floor(plot->Span().Width() / 10) + 1)));
  for (int i = 0; i < 12; ++i) step(pindaro::ZoomSpanAround(plot->Span(), extent, (i * 53) % columns, columns, 2));
  for (int i = 0; i < 10; ++i) step(pindaro::PanSpan(plot->Span(), extent, i % 2 ? -pan : pan));
  std::sort(steps.begin(), steps.end());
  std::printf("zoom and pan: %zu steps over %lld records, median %.1f ms, worst %.1f ms (goal: under 50 ms)\n",
              steps.size(), static_cast<long long>(count), steps[steps.size() / 2], steps.back());
  if (capture) std::printf("status: %s\n", graph->StatusText().toStdString().c_str());
  delete graph;
  return 0;
}
