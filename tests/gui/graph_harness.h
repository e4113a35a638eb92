// What the graph window tests share: dates, pixel probes and a harness that
// builds a WOD file's state and drives the window offscreen.
#pragma once

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>

#include "app/program_windows.h"
#include "core/text.h"
#include "graph/gui/frm_graph.h"
#include "graph/wod_graph_feed.h"
#include "test_support.h"
#include "tlm/gui/frm_rudak_panel.h"
#include "ui/app_context.h"
#include "wod/gui/frm_tlm.h"
#include "wod/gui/frm_wod_file.h"

namespace pindaro::testing_graph {

constexpr QRgb kTraceColours[] = {0x0000FF, 0xFF0000, 0x008000, 0xFF00FF, 0x000000};

// A Date (days since 1899-12-30 00:00) of a civil day and time.
inline double DateOf(QDate day, QTime time) {
  return static_cast<double>(QDate(1899, 12, 30).daysTo(day)) + time.msecsSinceStartOfDay() / 86400000.0;
}

inline QString Indexed(const char* base, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(i); }

inline QRgb Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// The pixel rows of column x that hold `colour`.
inline QList<int> RowsIn(const QImage& img, int x, QRgb colour) {
  QList<int> rows;
  for (int y = 0; y < img.height(); ++y)
    if (Rgb(img, x, y) == colour) rows << y;
  return rows;
}

inline int CountOf(const QImage& img, QRgb colour) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += Rgb(img, x, y) == colour;
  return n;
}

struct Harness {
  SharedState state;
  testing::FakePlatform fake;
  AppContext app{.state = state, .platform = fake.platform()};
  ProgramWindows windows{app};

  Harness() {
    // Row r reads the raw count itself.
    for (int r = 0; r < Calibration::kCoeffRows; ++r) {
      CoeffRecord& row = Row(r);
      row.Description = "Desc " + std::to_string(r);
      row.Units = "U" + std::to_string(r);
      row.CoefB = 1;
    }
    state.calibration.gCoeffLoaded = true;
    state.calibration.gCoeffCount = Calibration::kCoeffRows - 1;  // the terminator on the last row
  }
  ~Harness() {
    delete windows.graph.frmGraph.data();
    delete windows.wod.frmWODFile.data();
    delete windows.wod.frmTLM.data();
    for (QPointer<FrmRudakPanel>& panel : windows.tlm.rudakPanels) delete panel.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  CoeffRecord& Row(int r) { return state.calibration.gCoeff[static_cast<std::size_t>(r)]; }
  // Row r converts the raw count x to a + b x.
  // clang-format off
  void Linear(int r, double a, double b) { Row(r).CoefA = a; Row(r).CoefB = b; }
  // clang-format on

  // A loaded WOD file: the channel ids of positions 1..n, and `records`
  // records whose position p of record k holds the raw count raw(k, p).
  void Load(const std::vector<int>& ids, int records, const std::function<int(int, int)>& raw,
            double start = DateOf(QDate(2021, 3, 8), QTime(9, 5)), int interval = 60) {
    const std::size_t n = ids.size();
    ByteString bytes;
    for (int k = 0; k < records; ++k)
      for (std::size_t p = 1; p <= n; ++p)
        for (int shift : {0, 8}) bytes.push_back(static_cast<std::uint8_t>(raw(k, static_cast<int>(p)) >> shift));
    state.loaded.gRecords = RecordStore::FixedLength(std::move(bytes), 2 * n);
    state.loaded.gNumChannels = static_cast<std::int16_t>(n);
    for (std::size_t p = 1; p <= n; ++p) {
      state.loaded.gChannelIds[p] = static_cast<std::int16_t>(ids[p - 1]);
      state.loaded.gChannelHex[p] = HexText(static_cast<std::uint32_t>(ids[p - 1]));
    }
    state.loaded.gStartTime = start;
    state.loaded.gCollInterval = static_cast<std::int16_t>(interval);
    state.loaded.gInputFileName = "/data/orbit.wod";
    state.loaded.gDataLoaded = true;
    state.loaded.gLoadedKind = DataKind::Wod;
  }

  FrmGraph* Open() {
    ShowGraph(app, windows.graph, GraphKind::Wod, [this] { return MakeWodGraphFeed(state); });
    return W();
  }
  FrmGraph* W() const { return windows.graph.frmGraph.data(); }
  QComboBox* List(int j) const { return W()->findChild<QComboBox*>(Indexed("cmbLine", j)); }
  QLabel* Label(const QString& name) const { return W()->findChild<QLabel*>(name); }
  QLabel* Label(const char* base, int i) const { return Label(Indexed(base, i)); }
  QCheckBox* Box(const char* name) const { return W()->findChild<QCheckBox*>(QLatin1String(name)); }
  QLabel* PlotBox() const { return Label(QStringLiteral("picGraphBox")); }
  void Select(int j, int item) const { List(j)->setCurrentIndex(item); }
  void Build() const { W()->findChild<QPushButton*>(QStringLiteral("cmdView"))->click(); }
  void Clear() const { W()->findChild<QPushButton*>(QStringLiteral("cmdClear"))->click(); }
  // Opens the window and builds the graph of one item on one line.
  FrmGraph* Graph(int line, int item) {
    Open();
    Select(line, item);
    Build();
    return W();
  }
  QStringList Texts(const char* base) const {
    QStringList out;
    for (int i = 0; i < 5; ++i) out << Label(base, i)->text();
    return out;
  }
  // The plot area's part of what the window shows.
  QImage PlotInPicture() const {
    const QRect r = PlotBox()->contentsRect();
    const QPoint at = PlotBox()->mapTo(W()->centralWidget(), r.topLeft());
    return W()->Picture().copy(QRect(at, r.size())).convertToFormat(QImage::Format_RGB32);
  }
  // Nothing drawn: the plot area's background all over.
  bool PlotEmpty() const {
    const QImage& img = W()->PlotImage();
    return CountOf(img, PlotBox()->palette().color(QPalette::Window).rgb() & 0xFFFFFF) == img.width() * img.height();
  }
};

const QStringList kFixedValueLabels = {QStringLiteral("5"), QStringLiteral("6.3"), QStringLiteral("7.5"),
                                       QStringLiteral("8.8"), QStringLiteral("10")};

}  // namespace pindaro::testing_graph
