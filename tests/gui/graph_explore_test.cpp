// Exploring a built graph: zoom by box, wheel and keys, pan, back to the whole
// file; the labels, traces and fitted axis of a zoomed range; the cursor that
// reads a record; the visible range saved as CSV; and the grid under the traces.
#include <QClipboard>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "graph/graph_data.h"
#include "graph/gui/graph_plot.h"
#include "graph_harness.h"
#include "gui_test_registry.h"
#include "wod/gui/wod_commands.h"
#include "wod/tidy_csv.h"

namespace pindaro {
namespace {

using namespace testing_graph;

constexpr int kRecords = 1000;

// A sawtooth of 0..99 on position 1 and a slow ramp on position 2.
void LoadSaw(Harness& h, int records = kRecords) {
  h.Load({0, 1}, records, [](int k, int p) { return p == 1 ? k % 100 : k / 10; });
  h.Linear(0, 5, 0.05);
  h.Linear(1, 5, 0.005);
}

// Both positions drawn: the sawtooth on line 1, the ramp on line 2.
FrmGraph* BothLines(Harness& h) {
  h.Open();
  h.Select(1, 1);
  return h.Graph(0, 0);
}

// The pointer moved over the plot without a button down.
void Hover(QWidget* w, QPoint at) {
  QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A double-click as the window system delivers it: press, release, the
// double-click in place of the second press, release.
void DoubleClick(QWidget* w, QPoint at) {
  static quint64 time = 100000;
  time += 10000;
  const QPointF global(w->mapToGlobal(at));
  for (const auto& [type, buttons] :
       std::vector<std::pair<QEvent::Type, Qt::MouseButtons>>{{QEvent::MouseButtonPress, Qt::LeftButton},
                                                              {QEvent::MouseButtonRelease, Qt::NoButton},
                                                              {QEvent::MouseButtonDblClick, Qt::LeftButton},
                                                              {QEvent::MouseButtonRelease, Qt::NoButton}}) {
    QMouseEvent e(type, QPointF(at), global, Qt::LeftButton, buttons, Qt::NoModifier);
    e.setTimestamp(time += 20);
    QApplication::sendEvent(w, &e);
  }
}

void Wheel(QWidget* w, QPoint at, int notches) {
  QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

// The view a WOD file of kRecords records allows.
GraphExtent File() { return {0, kRecords - 1, 1, true}; }

class GraphExploreTest : public QObject {
  Q_OBJECT

 private slots:
  void zoomPanAndWholeFile() {
    Harness h;
    LoadSaw(h);
    FrmGraph* w = h.Graph(0, 0);
    GraphPlot* plot = w->Plot();
    const int columns = plot->width();
    const int y = plot->height() / 2;
    const GraphSpan whole = AllOf(File());
    QCOMPARE(plot->Span(), whole);

    // A box from right to left.
    QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(400, y));
    QTest::mouseMove(plot, QPoint(250, y));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(100, y));
    GraphSpan expected = ZoomSpanToColumns(whole, File(), 100, 400, columns);
    QCOMPARE(plot->Span(), expected);
    QVERIFY(expected.Width() + 1 < kRecords / 2);

    // Two notches in around a point, one out.
    Wheel(plot, QPoint(50, y), 2);
    expected = ZoomSpanAround(expected, File(), 50, columns, 0.8 * 0.8);
    QCOMPARE(plot->Span(), expected);
    Wheel(plot, QPoint(300, y), -1);
    expected = ZoomSpanAround(expected, File(), 300, columns, 1.25);
    QCOMPARE(plot->Span(), expected);

    // Keys: a tenth of the range each way, + and - around the middle.
    const double tenth = std::floor(expected.Width() / 10);
    QTest::keyClick(plot, Qt::Key_Right);
    QCOMPARE(plot->Span(), PanSpan(expected, File(), tenth));
    QTest::keyClick(plot, Qt::Key_Left);
    QTest::keyClick(plot, Qt::Key_Left);
    QCOMPARE(plot->Span(), PanSpan(expected, File(), -tenth));
    expected = plot->Span();
    QTest::keyClick(plot, Qt::Key_Plus);
    expected = ZoomSpanAround(expected, File(), (columns - 1) / 2.0, columns, 0.5);
    QCOMPARE(plot->Span(), expected);
    QTest::keyClick(plot, Qt::Key_Minus);
    expected = ZoomSpanAround(expected, File(), (columns - 1) / 2.0, columns, 2);
    QCOMPARE(plot->Span(), expected);

    // Pans by dragging: the middle button, or Shift with the left one. The
    // records follow the pointer.
    const GraphSpan before = plot->Span();
    const double perColumn = before.Width() / (columns - 1);
    QTest::mousePress(plot, Qt::MiddleButton, {}, QPoint(300, y));
    QTest::mouseMove(plot, QPoint(200, y));
    QTest::mouseRelease(plot, Qt::MiddleButton, {}, QPoint(200, y));
    QCOMPARE(plot->Span(), PanSpan(before, File(), std::round(100 * perColumn)));
    QTest::mousePress(plot, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, y));
    QTest::mouseMove(plot, QPoint(300, y));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::ShiftModifier, QPoint(300, y));
    QCOMPARE(plot->Span(), before);

    // Back to the whole file three ways.
    QTest::keyClick(plot, Qt::Key_Home);
    QCOMPARE(plot->Span(), whole);
    plot->SetSpan({10, 20});
    DoubleClick(plot, QPoint(100, y));
    QCOMPARE(plot->Span(), whole);
    plot->SetSpan({10, 20});
    w->WholeFileAction()->trigger();
    QCOMPARE(plot->Span(), whole);

    // Never narrower than two records.
    for (int i = 0; i < 40; ++i) Wheel(plot, QPoint(200, y), 3);
    QCOMPARE(plot->Span().Width(), 1.0);
  }

  // A zoomed range shows its own times and draws what a record-by-record
  // drawing of its records would.
  void zoomedLabelsAndTraces() {
    Harness h;
    LoadSaw(h);
    FrmGraph* w = h.Graph(0, 0);
    const GraphSpan range{137, 318};
    w->Plot()->SetSpan(range);
    const double start = h.state.loaded.gStartTime;
    const auto times = GraphTimeLabels(WodRecordTime(start, 60, 137), 318 - 137 + 1, 60);
    QStringList shown;
    for (const std::string& t : times) shown << QString::fromStdString(t);
    QCOMPARE(h.Texts("lblX"), shown);
    QCOMPARE(h.Texts("lblX")[0], QStringLiteral("08.03.2021- 11:22"));  // 9:05 + 137 minutes

    const QImage& actual = w->PlotImage();
    QImage expected(actual.size(), actual.format());
    expected.fill(h.PlotBox()->palette().color(QPalette::Window));
    QPainter painter(&expected);
    painter.setPen(QPen(QColor::fromRgb(kTraceColours[0]), 0));
    QPointF previous;
    for (std::int64_t k = 137; k <= 318; ++k) {
      const double v = 5 + 0.05 * static_cast<double>(k % 100);
      const double x =
          static_cast<double>(std::llround(static_cast<double>(k - 137) * (actual.width() - 1) / (318 - 137)));
      const QPointF point(x, std::round((10 - v) * (actual.height() - 1) / 5));
      if (k > 137) painter.drawLine(previous, point);
      previous = point;
    }
    painter.end();
    QCOMPARE(actual, expected);
  }

  // "Fit Value Axis" redraws at once, over what is in view.
  void fittedAxisFollowsTheRange() {
    Harness h;
    LoadSaw(h);
    FrmGraph* w = h.Graph(1, 1);  // the ramp: 5 + 0.005 * (k / 10), 5 to 5.495
    w->Plot()->SetSpan({500, 599});
    QCOMPARE(h.Texts("lblY"), kFixedValueLabels);
    w->FitAxisAction()->trigger();  // no "Build Graph"
    const ValueAxis fitted = FitValueAxis(5.25, 5.295);
    QStringList labels;
    for (const std::string& t : GraphValueLabels(fitted)) labels << QString::fromStdString(t);
    QCOMPARE(h.Texts("lblY"), labels);
    QVERIFY(CountOf(w->PlotImage(), kTraceColours[1]) > w->PlotImage().width() / 2);
    w->FitAxisAction()->trigger();
    QCOMPARE(h.Texts("lblY"), kFixedValueLabels);
  }

  // No cursor until the pointer is over the plot; then the nearest record,
  // pinned by a click and freed by Esc or a second click. "Copy Values" gives
  // its time and the drawn values.
  void cursorReadsARecord() {
    Harness h;
    LoadSaw(h);
    FrmGraph* w = BothLines(h);
    GraphPlot* plot = w->Plot();
    QCOMPARE(plot->CursorPlace(), std::nullopt);
    const QImage before = h.PlotInPicture();
    plot->SetSpan({200, 399});
    const int x = 123;
    Hover(plot, QPoint(x, 40));
    const std::int64_t record = static_cast<std::int64_t>(PlaceAtColumn({200, 399}, x, plot->width(), true));
    QCOMPARE(plot->CursorPlace(), std::optional<double>(record));
    QVERIFY(h.PlotInPicture() != before);
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(x, 40));
    QVERIFY(plot->Pinned());
    Hover(plot, QPoint(x + 80, 40));
    QCOMPARE(plot->CursorPlace(), std::optional<double>(record));

    QApplication::clipboard()->clear();
    w->CopyValuesAction()->trigger();
    const QString time = QString::fromStdString(IsoUtcText(WodRecordSeconds(h.state.loaded, record)));
    const QString values =
        QStringLiteral("%1\t%2\t%3")
            .arg(time, QString::fromStdString(PlainForm(5 + 0.05 * static_cast<double>(record % 100))),
                 QString::fromStdString(PlainForm(5 + 0.005 * static_cast<double>(record / 10))));
    QCOMPARE(QApplication::clipboard()->text(), values);

    QTest::keyClick(plot, Qt::Key_Escape);
    QVERIFY(!plot->Pinned());
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(x, 40));
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(x, 40));
    QVERIFY(!plot->Pinned());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot, &leave);
    QCOMPARE(plot->CursorPlace(), std::nullopt);
    QVERIFY(plot->CurrentReadout().lines.empty());

    // A double-click goes back to the whole file and leaves the pin as it was.
    for (const bool pinnedBefore : {false, true}) {
      plot->SetSpan({10, 20});
      if (pinnedBefore) QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(x, 40));
      QCOMPARE(plot->Pinned(), pinnedBefore);
      DoubleClick(plot, QPoint(x, 40));
      QCOMPARE(plot->Span(), AllOf(File()));
      QCOMPARE(plot->Pinned(), pinnedBefore);
    }
  }

  // The readout box at the plot's first and last columns and between them:
  // the record's UTC time, its number, and each drawn line's value with its
  // units in the line's colour.
  void readoutAcrossThePlot() {
    Harness h;
    LoadSaw(h);
    h.Row(0).Units = "V";
    FrmGraph* w = BothLines(h);
    GraphPlot* plot = w->Plot();
    const GraphSpan range{200, 399};
    plot->SetSpan(range);
    const int last = plot->width() - 1;
    for (const auto& [x, record] : std::vector<std::pair<int, std::int64_t>>{
             {0, 200},
             {last, 399},
             {last / 2, static_cast<std::int64_t>(PlaceAtColumn(range, last / 2, plot->width(), true))}}) {
      Hover(plot, QPoint(x, 40));
      QCOMPARE(plot->CursorPlace(), std::optional<double>(record));
      const GraphPlot::Readout r = plot->CurrentReadout();
      QCOMPARE(r.time, QString::fromStdString(IsoUtcText(WodRecordSeconds(h.state.loaded, record))));
      QCOMPARE(r.record, QStringLiteral("Record %1").arg(record + 1));
      QCOMPARE(r.lines.size(), std::size_t{2});
      QCOMPARE(r.lines[0].first,
               QString::fromStdString(PlainForm(5 + 0.05 * static_cast<double>(record % 100))) + QStringLiteral(" V"));
      QCOMPARE(r.lines[0].second, QColor(Qt::blue));
      QCOMPARE(r.lines[1].first,
               QString::fromStdString(PlainForm(5 + 0.005 * static_cast<double>(record / 10))) + QStringLiteral(" U1"));
      QCOMPARE(r.lines[1].second, QColor(Qt::red));
    }
  }

  // A picture (Copy Image, Save Image) leaves out the cursor that only
  // follows the pointer, and keeps a pinned one.
  void aPictureKeepsThePinButNotTheHover() {
    Harness h;
    LoadSaw(h);
    FrmGraph* w = BothLines(h);
    GraphPlot* plot = w->Plot();
    const QImage plain = w->Picture();
    Hover(plot, QPoint(plot->width() / 2, 40));
    QVERIFY(plot->CursorPlace().has_value());
    QCOMPARE(w->Picture(), plain);
    QVERIFY(plot->CursorPlace().has_value());  // still shown on the screen
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(plot->width() / 2, 40));
    QVERIFY(plot->Pinned());
    QVERIFY(w->Picture() != plain);
  }

  // Another file loaded over a built graph, even one with as many records:
  // nothing of the old graph is read against the new data (no readout, no
  // values to copy or save), the plot says why, and Build Graph draws the new.
  void aNewLoadRetiresTheGraphBuiltFromTheOld() {
    QTemporaryDir dir;
    Harness h;
    LoadSaw(h);
    FrmGraph* w = BothLines(h);
    GraphPlot* plot = w->Plot();
    QByteArray wod("\x00\x00\x00\x00\x00\x00\x00\x00\x3c\x00\x02\x00\x01", 13);
    for (int k = 0; k < kRecords; ++k) wod.append("\x07\x00\x03\x00", 4);
    const QString path = dir.filePath(QStringLiteral("other.wod"));
    testing::WriteFile(path, wod);
    OpenWodPath(h.app, h.windows.wod, path.toStdString());
    testing::WaitForLoad(h.app);
    QCOMPARE(h.state.loaded.gRecordCount(), kRecords);

    Hover(plot, QPoint(plot->width() / 2, 40));
    QCOMPARE(plot->CursorPlace(), std::nullopt);
    QVERIFY(plot->CurrentReadout().lines.empty());
    QCOMPARE(CountOf(w->PlotImage(), kTraceColours[0]), 0);
    QCOMPARE(CountOf(w->PlotImage(), kTraceColours[1]), 0);
    QVERIFY(!h.PlotEmpty());  // the word why
    QCOMPARE(h.Texts("lblX"), QStringList(5, QString()));
    QApplication::clipboard()->clear();
    w->CopyValuesAction()->trigger();
    QVERIFY(QApplication::clipboard()->text().isEmpty());
    h.fake.fileDialog.answers = {dir.filePath(QStringLiteral("range.csv"))};
    w->SaveRangeAction()->trigger();
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("range.csv"))));

    h.Build();
    Hover(plot, QPoint(plot->width() / 2, 40));
    const GraphPlot::Readout r = plot->CurrentReadout();
    QCOMPARE(r.lines.size(), std::size_t{2});
    QCOMPARE(r.lines[0].first, QStringLiteral("5.35 U0"));
    QCOMPARE(r.lines[1].first, QStringLiteral("5.015 U1"));
  }

  // The visible range in the tidy form: time and the drawn lines' values.
  void visibleRangeSavedAsCsv() {
    QTemporaryDir dir;
    Harness h;
    LoadSaw(h);
    FrmGraph* w = BothLines(h);
    w->Plot()->SetSpan({40, 52});
    const QString path = dir.filePath(QStringLiteral("range"));  // no extension typed
    h.fake.fileDialog.answers = {path};
    w->SaveRangeAction()->trigger();
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(QString::fromStdString(h.fake.fileDialog.asked.back().fileName), QStringLiteral("orbit.wod.tidy.csv"));
    QFile saved(path + QStringLiteral(".csv"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const auto content = TidyCsvContent(h.state, {.positions = {1, 2}, .firstRecord = 40, .lastRecord = 52});
    QCOMPARE(saved.readAll().toStdString(), ExportText(std::get<ExportContent>(content)));
    saved.seek(0);
    const QList<QByteArray> lines = saved.readAll().split('\n');
    QCOMPARE(lines[0], QByteArray("time_utc,Desc 0 (U0),Desc 1 (U1)\r"));
    QCOMPARE(lines[1], QByteArray("2021-03-08T09:45:00Z,7,5.02\r"));  // record 40
    QCOMPARE(lines.size(), 13 + 2);
  }

  // A name typed without an extension is saved as a PNG with ".png".
  void imageNameGetsItsExtension() {
    QTemporaryDir dir;
    Harness h;
    LoadSaw(h, 50);
    FrmGraph* w = h.Graph(0, 0);
    h.fake.fileDialog.answers = {dir.filePath(QStringLiteral("picture"))};
    w->SaveImageAction()->trigger();
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("picture.png"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("picture"))));
  }

  // Where a trace crosses a grid line, the trace shows.
  void gridLiesUnderTheTraces() {
    Harness h;
    LoadSaw(h);
    FrmGraph* w = h.Graph(0, 0);
    const QImage& traces = w->PlotImage();
    const QRect line = h.PlotBox()->findChild<QWidget*>(QStringLiteral("liney2"))->geometry();
    const int row = line.center().y() - h.PlotBox()->contentsRect().top();
    const QImage shown = h.PlotInPicture();
    int crossings = 0;
    for (int x = 0; x < traces.width(); ++x) {
      if (Rgb(traces, x, row) != kTraceColours[0]) continue;
      ++crossings;
      QCOMPARE(Rgb(shown, x, row), kTraceColours[0]);
    }
    QVERIFY(crossings > 5);
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::GraphExploreTest)
#include "graph_explore_test.moc"
