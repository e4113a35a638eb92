// What the graph window draws: values against the plot's edges, the lines'
// order, the rows the items follow, the reduced picture against every record
// drawn, and the ways to keep and fit the picture.
#include "graph/graph_limits.h"
#include "graph/gui/graph_limit_marks.h"
#include "graph/gui/graph_picture.h"
#include "graph_harness.h"
#include "gui_test_registry.h"
#include "ui/level_look.h"

namespace pindaro {
namespace {

using namespace testing_graph;

class GraphPictureTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  // A value of 10 lies on the top pixel row, 5 on the bottom one, each from
  // the left edge to the right; beyond 5 to 10 nothing is seen.
  void valuesAgainstThePlotEdges() {
    Harness h;
    h.Load({0}, 3, [](int, int) { return 0; });
    FrmGraph* w = h.Open();
    const int bottom = w->PlotImage().height() - 1;
    const std::pair<double, int> cases[] = {{10, 0}, {5, bottom}, {11, -1}, {10.05, -1}, {4.95, -1}, {4, -1}};
    for (const auto& [value, row] : cases) {
      h.Linear(0, value, 0);
      h.Graph(0, 0);
      const QImage& img = w->PlotImage();
      QCOMPARE(CountOf(img, kTraceColours[0]), row < 0 ? 0 : img.width());
      if (row >= 0)
        for (int x : {0, img.width() / 2, img.width() - 1}) QCOMPARE(RowsIn(img, x, kTraceColours[0]), QList<int>{row});
    }
  }
  // The same item on two lines draws one trace twice, the higher line on top.
  void sameItemTwiceHigherLineOnTop() {
    Harness h;
    h.Load({0}, 40, [](int k, int) { return k % 7; });
    h.Linear(0, 6, 1);
    FrmGraph* w = h.Open();
    for (const auto& [lower, higher] : {std::pair{0, 4}, {1, 3}, {2, 3}, {1, 2}}) {
      h.Clear();
      h.Select(lower, 0);
      h.Graph(higher, 0);
      QVERIFY(CountOf(w->PlotImage(), kTraceColours[higher]) > w->PlotImage().width());
      QCOMPARE(CountOf(w->PlotImage(), kTraceColours[lower]), 0);
    }
  }
  // A channel list that is not 0, 1, 2, ...: item k is labelled with gCoeff
  // row k (as the Echo TLM panel labels position k + 1) and converted as the
  // export converts position k + 1, by the row of its channel id. Position p
  // holds the raw count 100 p and row r converts x to 5 + 0.3 r + x / 1000,
  // so each item's flat trace lies on a pixel row of its own.
  void itemsFollowTheirChannelIds_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("item");
    QTest::newRow("Line 1, id 7") << 0 << 0;
    QTest::newRow("Line 2, id 2") << 1 << 1;
    QTest::newRow("Line 3, id 12") << 2 << 2;
    QTest::newRow("Line 5, id 0") << 4 << 3;
    QTest::newRow("Line 4, id 7") << 3 << 0;
  }
  void itemsFollowTheirChannelIds() {
    QFETCH(int, line);
    QFETCH(int, item);
    const std::vector<int> ids = {7, 2, 12, 0};
    Harness h;
    h.Load(ids, 30, [](int, int p) { return 100 * p; });
    for (int r = 0; r <= 12; ++r) h.Linear(r, 5 + 0.3 * r, 0.001);
    FrmGraph* w = h.Open();
    for (int j = 0; j < 5; ++j) h.Label("lblCnl", j)->setText(QStringLiteral("earlier"));
    h.Select(line, item);
    h.Build();
    QCOMPARE(h.Label("lblCnl", line)->text(), QStringLiteral("Desc %1").arg(item));
    QCOMPARE(h.Label("lblUnits", line)->text(), QStringLiteral("U%1").arg(item));
    for (int j = 0; j < 5; ++j)
      if (j != line) QCOMPARE(h.Label("lblCnl", j)->text(), QStringLiteral("earlier"));
    const double value = 5 + 0.3 * ids[static_cast<std::size_t>(item)] + 0.1 * (item + 1);
    const QImage& img = w->PlotImage();
    const int row = static_cast<int>(std::lround((10 - value) * (img.height() - 1) / 5));
    for (int x : {0, img.width() / 3, img.width() - 1}) QCOMPARE(RowsIn(img, x, kTraceColours[line]), QList<int>{row});
  }
  // Where many records share a pixel column, the window draws what a
  // picture of every record drawn segment by segment, one segment from each
  // record to the next.
  void decimatedPictureEqualsEveryRecordDrawn() {
    constexpr int kRecords = 20000;
    Harness h;
    h.Load({0, 1}, 1, [](int, int) { return 0; });
    FrmGraph* w = h.Open();
    const QImage blank = w->PlotImage().copy();
    const int width = blank.width(), height = blank.height();
    // Two noisy walks over the raw counts 0..112, read as 4 + x / 16, so
    // partly beyond 5 and 10. A value exactly halfway between two pixel rows
    // is moved off: its row would depend on the order of the multiplications.
    const auto halfway = [height](int x) {
      const double y = (6 - x / 16.0) * (height - 1) / 5;
      return std::fabs(y - std::floor(y) - 0.5) < 1e-6;
    };
    std::mt19937 gen(20240611);
    std::vector<int> raws[2];
    for (std::vector<int>& trace : raws) {
      int walk = 56;
      for (int k = 0; k < kRecords; ++k) {
        walk = std::clamp(walk + static_cast<int>(gen() % 7) - 3, 0, 112);
        int x = std::clamp(walk + static_cast<int>(gen() % 9) - 4, 0, 112);
        if (halfway(x)) x += x < 112 ? 1 : -1;
        trace.push_back(x);
      }
    }
    h.Load({0, 1}, kRecords, [&raws](int k, int p) { return raws[p - 1][static_cast<std::size_t>(k)]; });
    for (int r : {0, 1}) h.Linear(r, 4, 0.0625);
    h.Select(2, 1);
    h.Graph(0, 0);

    QImage expected = blank;
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int t : {0, 1}) {
      painter.setPen(QPen(QColor::fromRgb(kTraceColours[t == 0 ? 0 : 2]), 0));
      QPointF previous;
      for (int k = 0; k < kRecords; ++k) {
        const double v = 4 + raws[t][static_cast<std::size_t>(k)] / 16.0;
        const double x = static_cast<double>(std::llround(static_cast<double>(k) * (width - 1) / (kRecords - 1)));
        const QPointF point(x, std::round((10 - v) * (height - 1) / 5));
        if (k > 0) painter.drawLine(previous, point);
        previous = point;
      }
    }
    painter.end();

    const QImage& actual = w->PlotImage();
    QCOMPARE(actual.size(), expected.size());
    QVERIFY(CountOf(actual, kTraceColours[0]) > width && CountOf(actual, kTraceColours[2]) > width);
    QStringList differing;  // (x,y) drawn colour / expected colour
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (Rgb(actual, x, y) != Rgb(expected, x, y))
          // clang-format off
          differing << QStringLiteral("(%1,%2) %3/%4").arg(x).arg(y).arg(Rgb(actual, x, y), 6, 16, QLatin1Char('0'))
                           // clang-format on
                           .arg(Rgb(expected, x, y), 6, 16, QLatin1Char('0'));
    QVERIFY2(differing.isEmpty(), qPrintable(QStringLiteral("%1 pixels differ: ").arg(differing.size()) +
                                             differing.mid(0, 12).join(QStringLiteral(", "))));
  }
  // The window shows its backing image, so the traces outlive hiding,
  // minimising and showing again.
  void drawingKeptAndCopied() {
    Harness h;
    h.Load({0, 1}, 200, [](int k, int) { return k % 40; });
    h.Linear(1, 5, 0.125);
    FrmGraph* w = h.Graph(1, 1);
    h.Box("chkX")->setChecked(false);
    h.Box("chkY")->setChecked(false);
    const QImage drawn = w->PlotImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(CountOf(drawn, kTraceColours[1]) > drawn.width());
    QCOMPARE(h.PlotInPicture(), drawn);
    w->hide();
    w->showMinimized();
    w->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->PlotImage().convertToFormat(QImage::Format_RGB32), drawn);
    QCOMPARE(h.PlotInPicture(), drawn);

    // "Copy Image" puts what the window shows on the clipboard.
    QApplication::clipboard()->clear();
    w->CopyImageAction()->trigger();
    const QImage copied = QApplication::clipboard()->image();
    if (copied.isNull()) QSKIP("no clipboard on this platform");
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), w->Picture().convertToFormat(QImage::Format_RGB32));
  }
  // "Save Image As...": cancelled, nothing is written; into a folder that is
  // not there, the user is told; else the file is a PNG of what the window shows.
  void saveImage() {
    Harness h;
    h.Load({0}, 50, [](int k, int) { return k % 5; });
    h.Linear(0, 6, 1);
    FrmGraph* w = h.Graph(0, 0);
    const QString path = dir_.filePath(QStringLiteral("graph.png"));
    h.fake.fileDialog.answers = {QString(), dir_.filePath(QStringLiteral("no such folder/graph.png")), path};
    w->SaveImageAction()->trigger();
    QVERIFY(h.fake.messages.shown.empty());
    QVERIFY(QDir(dir_.path()).isEmpty());
    w->SaveImageAction()->trigger();
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QCOMPARE(h.fake.messages.shown[0].icon, MessageIcon::Error);
    QVERIFY(QDir(dir_.path()).isEmpty());
    w->SaveImageAction()->trigger();
    QCOMPARE(h.fake.fileDialog.asked.size(), std::size_t{3});
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage saved = reader.read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(saved, w->Picture().convertToFormat(QImage::Format_RGB32));
    QVERIFY(CountOf(saved, kTraceColours[0]) > w->PlotImage().width());
    QVERIFY(QFile::remove(path));
  }
  // "Fit Value Axis" spans the axis over the selected traces: a temperature
  // around -30 comes into view, and the value labels follow the span.
  void fitValueAxis_data() {
    QTest::addColumn<int>("step");  // raw step between records; 0: a flat trace
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::newRow("-32 to -28") << 1 << -32.0 << -28.0;
    QTest::newRow("flat -30") << 0 << -30.0 << -30.0;
  }
  void fitValueAxis() {
    QFETCH(int, step);
    QFETCH(double, lo);
    QFETCH(double, hi);
    Harness h;
    h.Load({0}, 101, [step](int k, int) { return step * (k % 9); });
    h.Linear(0, lo, 0.5);
    FrmGraph* w = h.Graph(0, 0);
    QCOMPARE(CountOf(w->PlotImage(), kTraceColours[0]), 0);  // off at start: the fixed axis

    w->FitAxisAction()->trigger();
    QVERIFY(w->FitAxisAction()->isChecked());
    h.Build();
    const QImage& img = w->PlotImage();
    QList<int> rows;
    for (int x = 0; x < img.width(); ++x) rows << RowsIn(img, x, kTraceColours[0]);
    QVERIFY2(!rows.isEmpty(), "the trace is in view");
    const int top = *std::min_element(rows.begin(), rows.end()), bottom = *std::max_element(rows.begin(), rows.end());
    if (step > 0)  // spread over the plot, inside its edges
      QVERIFY(top > 0 && top < img.height() / 10 && bottom < img.height() - 1 && bottom > img.height() * 9 / 10);
    else
      QVERIFY(top > img.height() / 4 && bottom < img.height() * 3 / 4);
    QList<double> v;  // the value labels, bottom to top; NaN for one that is no number
    for (const QString& t : h.Texts("lblY")) {
      bool number = false;
      v << t.toDouble(&number);
      if (!number) v.back() = qQNaN();
    }
    const bool spans = v[0] <= lo && v[0] < v[1] && v[1] < v[2] && v[2] < v[3] && v[3] < v[4] && v[4] >= hi;
    QVERIFY2(spans, qPrintable(h.Texts("lblY").join(QLatin1Char(' '))));

    w->FitAxisAction()->trigger();
    h.Build();
    QCOMPARE(h.Texts("lblY"), kFixedValueLabels);
    QCOMPARE(CountOf(w->PlotImage(), kTraceColours[0]), 0);
  }

  // A traced channel's limits are dashed lines in its colour; where the trace
  // runs beyond them it is drawn thick over a band of the level's colour at
  // the plot's foot. Limits the axis cannot show leave "Show Limits" off, and
  // the user's choice holds across builds.
  void limitsAndTheStretchesBeyondThem() {
    Harness h;
    h.Load({0}, 40, [](int k, int) { return k; });
    h.Linear(0, 5, 0.1);  // 5 .. 8.9, rising
    h.state.calibration.gLimits.Set(LimitSource::Wod, 0, ChannelLimits{.yellowHigh = 7, .redHigh = 8});
    FrmGraph* w = h.Graph(0, 0);
    QVERIFY(w->ShowLimitsAction()->isChecked());
    const QImage& img = w->PlotImage();
    const int width = img.width(), foot = img.height() - 1;
    const int redRow = static_cast<int>(std::lround(ValueRow(kFixedValueAxis, 8, img.height())));
    int dashes = 0;
    for (int x = 0; x < width; ++x) dashes += Rgb(img, x, redRow) == kTraceColours[0];
    QVERIFY2(dashes > width / 3 && dashes < width - 10, qPrintable(QString::number(dashes)));
    const auto column = [width](int record) { return PointColumn({0, 39}, record, width); };
    const QRgb red = kRedGround.rgb() & 0xFFFFFF, yellow = kYellowGround.rgb() & 0xFFFFFF;
    QCOMPARE(Rgb(img, column(39), foot), red);                                           // 8.9
    QCOMPARE(Rgb(img, column(25), foot), yellow);                                        // 7.5
    QVERIFY(Rgb(img, column(10), foot) != yellow && Rgb(img, column(10), foot) != red);  // 6
    // Thick beyond the limits, a pixel wide within them (the dashes aside).
    const int yellowRow = static_cast<int>(std::lround(ValueRow(kFixedValueAxis, 7, img.height())));
    const auto traceRows = [&](int x) {
      QList<int> rows = RowsIn(img, x, kTraceColours[0]);
      rows.removeAll(redRow);
      rows.removeAll(yellowRow);
      return rows.size();
    };
    QVERIFY(traceRows(column(35)) >= 3);
    QCOMPARE(traceRows(column(5) + 1), 1);

    w->ShowLimitsAction()->trigger();
    h.Build();
    QVERIFY(!w->ShowLimitsAction()->isChecked());
    QCOMPARE(CountOf(w->PlotImage(), red) + CountOf(w->PlotImage(), yellow), 0);
    QVERIFY(CountOf(w->PlotImage(), kTraceColours[0]) < width + img.height());

    Harness far;
    far.Load({0}, 40, [](int k, int) { return k; });
    far.Linear(0, 5, 0.1);
    far.state.calibration.gLimits.Set(LimitSource::Wod, 0, ChannelLimits{.redHigh = 50});
    QVERIFY(!far.Graph(0, 0)->ShowLimitsAction()->isChecked());
  }
  // Drawn to another size, the picture keeps every grid line the window
  // shows, wherever the scale puts it between two pixels.
  void aScaledPictureKeepsItsGridLines() {
    Harness h;
    h.Load({0}, 50, [](int, int) { return 0; });
    h.Linear(0, 20, 0);  // above the axis: no trace crosses a grid line
    FrmGraph* w = h.Graph(0, 0);
    const QSize own = w->PictureSize();
    for (const QSize size : {QSize(1000, 700), QSize(1234, 901)}) {
      const QString path = dir_.filePath(QStringLiteral("scaled.png"));
      QCOMPARE(WriteGraphPicture(*w, path.toStdString(), PictureFormat::Png, size), std::nullopt);
      const QImage img = QImage(path).convertToFormat(QImage::Format_RGB32);
      QCOMPARE(img.size(), size);
      const double sx = static_cast<double>(size.width()) / own.width();
      const double sy = static_cast<double>(size.height()) / own.height();
      for (const char* name : {"linex1", "linex2", "linex3", "liney1", "liney2", "liney3"}) {
        const auto* line = h.PlotBox()->findChild<QWidget*>(QLatin1String(name));
        const QRect r(line->mapTo(w->centralWidget(), QPoint(0, 0)), line->size());
        const QRgb colour = line->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF;
        // A third of the way along, clear of the lines that cross it.
        const bool across = r.width() == 1;  // a vertical line: look across it
        const int x = static_cast<int>((across ? r.x() + 0.5 : r.x() + r.width() / 3) * sx);
        const int y = static_cast<int>((across ? r.y() + r.height() / 3 : r.y() + 0.5) * sy);
        bool found = false;
        for (int d = -1; d <= 1; ++d) found = found || Rgb(img, across ? x + d : x, across ? y : y + d) == colour;
        QVERIFY2(found, qPrintable(QStringLiteral("%1 at %2x%3").arg(QLatin1String(name)).arg(size.width())
                                       .arg(size.height())));
      }
    }
  }
  // One record beyond the limits among records within them is marked wider
  // than the thick pen draws a point: a diamond on it, a band beneath it.
  void aLoneExcursionIsMarked() {
    Harness h;
    h.Load({0}, 40, [](int k, int) { return k == 20 ? 40 : 10; });
    h.Linear(0, 5, 0.1);  // 6, and 9 at record 20
    h.state.calibration.gLimits.Set(LimitSource::Wod, 0, ChannelLimits{.redHigh = 8});
    FrmGraph* w = h.Graph(0, 0);
    const QImage& img = w->PlotImage();
    const int x = PointColumn({0, 39}, 20, img.width());
    const int row = static_cast<int>(std::lround(ValueRow(kFixedValueAxis, 9, img.height())));
    const QRgb red = kRedGround.rgb() & 0xFFFFFF;
    for (int dx = 1 - kLoneMarkReach; dx < kLoneMarkReach; ++dx) {
      QCOMPARE(Rgb(img, x + dx, row), kTraceColours[0]);
      QCOMPARE(Rgb(img, x + dx, img.height() - 1), red);
    }
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::GraphPictureTest)
#include "graph_picture_test.moc"
