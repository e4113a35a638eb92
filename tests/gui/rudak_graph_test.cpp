// The graph of a capture's RUDAK channels: opened from the Rudak Telemetry
// Data window, drawn against the frames' times with its breaks, what it could
// not draw in its status; growing with a pass, following the newest end until
// the user looks back; and its picture as SVG and PDF that read back.
#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPdfDocument>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QSvgRenderer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTransform>
#include <QXmlStreamReader>

#include "../core/tlm_frames.h"
#include "calibration/coefficients.h"
#include "calibration/limits_file.h"
#include "core/time_axis.h"
#include "graph/gui/graph_picture.h"
#include "graph/gui/graph_plot.h"
#include "graph_harness.h"
#include "gui_test_registry.h"
#include "tlm/ax25_frame.h"
#include "tlm/capture_reader.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/kiss_encoder.h"
#include "tlm/rudak_frames.h"
#include "tlm/rudak_graph_feed.h"
#include "wod/wod_reader.h"

#include <QProcess>

namespace pindaro {
namespace {

using namespace testing_graph;

constexpr std::int64_t kT0 = 1710064383;  // 2024-03-10 09:53:03 UTC
constexpr int kB00 = Calibration::kRudakARows;

const auto Payload = testing::RudakPayload;

// A pass: A05 every 10 s for 100 s counting up, a silence of 400 s, then
// 100 s more; one frame without a time; B05 on frames of its own; a frame
// in the silence that carries neither.
void LoadPass(Harness& h) {
  h.state.loaded.ReplaceRecords(DataKind::Tlm, RecordStore(), {}, "/data/pass.kiss");
  for (int k = 0; k <= 10; ++k) h.state.loaded.AppendFrame(Payload(kT0 + 10 * k, {{5, 0, std::uint8_t(k)}}), "RUDAKA");
  h.state.loaded.AppendFrame(Payload(-1, {}), "RUDAKA");
  for (int k = 0; k <= 10; ++k)
    h.state.loaded.AppendFrame(Payload(kT0 + 500 + 10 * k, {{5, 0, std::uint8_t(10 - k)}}), "RUDAKA");
  h.state.loaded.AppendFrame(Payload(kT0 + 300, {{5, 0, 9}}), "RUDAKB");
  h.state.loaded.AppendFrame(Payload(kT0 + 250, {{7, 0, 1}}), "RUDAKA");
}

FrmGraph* OpenCaptureGraph(Harness& h) {
  ShowGraph(h.app, h.windows.graph, GraphKind::Capture, [&h] { return MakeRudakGraphFeed(h.state); });
  return h.W();
}

// The pixels that are mostly blue: a renderer of SVG or PDF smooths the
// lines, so a trace of pure blue comes back in shades of it.
int Bluish(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      n += c.blue() > 160 && c.red() < 140 && c.green() < 140;
    }
  return n;
}

// The columns of the plot image that hold `colour` anywhere.
int ColumnsWith(const QImage& img, QRgb colour) {
  int n = 0;
  for (int x = 0; x < img.width(); ++x) n += !RowsIn(img, x, colour).isEmpty();
  return n;
}

// What a status bar shows: its message, or else the texts of its widgets
// that the message does not cover.
QString ShownStatus(const QStatusBar* bar) {
  if (!bar->currentMessage().isEmpty()) return bar->currentMessage();
  QStringList texts;
  for (const QLabel* label : bar->findChildren<QLabel*>())
    if (!label->isHidden() && !label->text().isEmpty()) texts << label->text();
  return texts.join(QLatin1Char(' '));
}

// The points of every line and shape an SVG draws with a stroke or fill of
// one of `colours`, in the page's coordinates.
QList<QPointF> TracePointsOfSvg(const QString& path, const QStringList& colours) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&file);
  struct Group {
    QTransform transform;
    bool traced = false;
  };
  QList<Group> groups = {{}};
  QList<QPointF> points;
  static const QRegularExpression number(QStringLiteral("-?[0-9.]+(?:e-?[0-9]+)?"));
  const auto numbers = [](const QString& text) {
    QList<double> all;
    for (auto m = number.globalMatch(text); m.hasNext();) all << m.next().captured().toDouble();
    return all;
  };
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isEndElement() && xml.name() == QLatin1String("g")) groups.removeLast();
    if (!xml.isStartElement()) continue;
    const QXmlStreamAttributes a = xml.attributes();
    if (xml.name() == QLatin1String("g")) {
      Group g = groups.last();
      const QList<double> m = numbers(a.value(QLatin1String("transform")).toString());
      if (m.size() == 6) g.transform = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
      g.traced = colours.contains(a.value(QLatin1String("stroke")).toString()) ||
                 colours.contains(a.value(QLatin1String("fill")).toString());
      groups << g;
      continue;
    }
    if (!groups.last().traced) continue;
    QList<double> xy = numbers(a.value(QLatin1String("points")).toString());
    xy << numbers(a.value(QLatin1String("d")).toString());
    for (qsizetype i = 0; i + 1 < xy.size(); i += 2) points << groups.last().transform.map(QPointF(xy[i], xy[i + 1]));
  }
  return points;
}

class RudakGraphTest : public QObject {
  Q_OBJECT

 private slots:
  void theRudakWindowOpensItOnTheCapture() {
    Harness h;
    LoadPass(h);
    ShowTlmDataWindow(h.app, h.windows.tlm);
    FrmTLMData* tlm = h.windows.tlm.frmTLMData;
    QVERIFY(tlm);
    auto* view = tlm->findChild<QAction*>(QStringLiteral("View"));
    QVERIFY(view && tlm->menuBar()->actions().size() == 1);
    view->trigger();
    FrmGraph* w = h.W();
    QVERIFY(w && w->Kind() == GraphKind::Capture);
    QCOMPARE(h.List(0)->count(), 63 + 42);
    QCOMPARE(h.List(0)->itemText(5), QStringLiteral("A05 raw"));
    QCOMPARE(h.List(4)->itemText(kB00 + 5), QStringLiteral("B05 raw"));
    delete tlm;
  }

  void channelsAgainstTimeWithTheirBreaks() {
    Harness h;
    LoadPass(h);
    FrmGraph* w = OpenCaptureGraph(h);
    h.Select(0, 5);
    h.Select(1, kB00 + 5);
    QAction* fit = w->FitAxisAction();
    fit->setChecked(true);
    h.Build();
    QCOMPARE(w->Plot()->Span(), (GraphSpan{double(kT0), double(kT0 + 600)}));
    // The ends as the span's labels have them; between them, ticks at round
    // times (09:55 and 10:00), each labelled where it stands.
    const auto ends = TimeAxisLabels(kT0, kT0 + 600);
    QCOMPARE(h.Texts("lblX")[0], QStringLiteral("2024-03-10 09:53:03"));
    QCOMPARE(h.Texts("lblX")[4], QString::fromStdString(ends[4]));
    const std::pair<double, QString> ticks[] = {{kT0 + 117, QStringLiteral("09:55")},
                                                {kT0 + 417, QStringLiteral("10:00")}};
    for (int i = 0; i < 2; ++i) {
      const auto [at, text] = ticks[i];
      const QLabel* label = h.Label("lblX", i + 1);
      QCOMPARE(label->text(), text);
      QVERIFY(!label->isHidden());
      const int column = static_cast<int>(std::lround(ColumnOfPlace(w->Plot()->Span(), at, w->Plot()->width())));
      const int x = w->Plot()->mapTo(w->centralWidget(), QPoint(column, 0)).x();
      QVERIFY2(std::abs(label->geometry().center().x() - x) <= 1, qPrintable(text));
      const auto* grid = h.PlotBox()->findChild<QWidget*>(QStringLiteral("linex%1").arg(i + 1));
      QCOMPARE(grid->mapTo(w->centralWidget(), QPoint(0, 0)).x(), x);
    }
    QVERIFY(h.Label("lblX", 3)->isHidden());
    QCOMPARE(h.Label("lblCnl", 0)->text(), QStringLiteral("A05 raw"));
    QCOMPARE(w->StatusText(), QStringLiteral("1 frame holds no time and is left out"));
    QVERIFY(w->statusBar()->isVisible());
    QCOMPARE(ShownStatus(w->statusBar()), w->StatusText());
    // A menu item's status tip passes over the bar, and the count comes back.
    for (const QString& tip : {QStringLiteral("Copy the picture"), QString()}) {
      QStatusTipEvent event(tip);
      QApplication::sendEvent(w, &event);
    }
    QCOMPARE(ShownStatus(w->statusBar()), w->StatusText());

    // Each run of A05 spans a sixth of the width; the 400 s between them
    // (forty times the usual 10 s) is left open.
    const QImage& img = w->PlotImage();
    const int blue = ColumnsWith(img, kTraceColours[0]);
    const int sixth = (img.width() - 1) / 6;
    QVERIFY2(blue >= 2 * sixth - 2 && blue <= 2 * sixth + 4, qPrintable(QString::number(blue)));
    for (const int x : {img.width() / 3, img.width() / 2, 2 * img.width() / 3 - 4})
      QVERIFY2(RowsIn(img, x, kTraceColours[0]).isEmpty(), qPrintable(QString::number(x)));
    // B05's one point makes no segment.
    QCOMPARE(ColumnsWith(img, kTraceColours[1]), 0);

    // The cursor stands on the point drawn nearest it: its time, its frame;
    // each line reads its own trace's nearest point, naming its frame when
    // that is another.
    GraphPlot* plot = w->Plot();
    const auto hover = [plot](double place) {
      QTest::mouseMove(plot, QPoint(static_cast<int>(std::lround(ColumnOfPlace(plot->Span(), place, plot->width()))), 30));
      return plot->CurrentReadout();
    };
    GraphPlot::Readout r = hover(kT0 + 21);
    QCOMPARE(r.time, QStringLiteral("2024-03-10T09:53:23Z"));
    QCOMPARE(r.record, QStringLiteral("Frame 3"));
    QCOMPARE(r.lines.size(), std::size_t{2});
    QCOMPARE(r.lines[0].first, QStringLiteral("2"));
    QCOMPARE(r.lines[1].first, QStringLiteral("9  (Frame 24)"));
    // Frame 25, nearer, carries neither channel: the cursor passes it by.
    r = hover(kT0 + 262);
    QCOMPARE(r.record, QStringLiteral("Frame 24"));
    QCOMPARE(r.lines[1].first, QStringLiteral("9"));
    QVERIFY2(r.lines[0].first.startsWith(QStringLiteral("10  (Frame ")), qPrintable(r.lines[0].first));
  }

  // New frames join the traces; a view of the newest end follows them, one
  // looking back stays, until Home.
  void aPassGrowsAndTheViewFollowsTheNewest() {
    Harness h;
    LoadPass(h);
    FrmGraph* w = OpenCaptureGraph(h);
    h.Select(0, 5);
    h.Build();
    GraphPlot* plot = w->Plot();
    const int blueBefore = ColumnsWith(w->PlotImage(), kTraceColours[0]);
    h.state.loaded.AppendFrame(Payload(kT0 + 610, {{5, 0, 1}}), "RUDAKA");
    h.state.loaded.AppendFrame(Payload(kT0 + 620, {{5, 0, 2}}), "RUDAKA");
    emit h.app.dataEvents.appended();
    QCOMPARE(plot->Span(), (GraphSpan{double(kT0), double(kT0 + 620)}));
    QCOMPARE(plot->Extent().last, double(kT0 + 620));
    QVERIFY(blueBefore > 0);
    QTRY_COMPARE(h.Texts("lblX")[4], QString::fromStdString(TimeAxisLabels(kT0, kT0 + 620)[4]));

    // Zoomed on the newest end, it moves along with the same width.
    plot->SetSpan({kT0 + 520, kT0 + 620});
    h.state.loaded.AppendFrame(Payload(kT0 + 650, {{5, 0, 3}}), "RUDAKA");
    emit h.app.dataEvents.appended();
    QCOMPARE(plot->Span(), (GraphSpan{double(kT0 + 550), double(kT0 + 650)}));

    // Looking back, it stays put while frames come.
    plot->SetSpan({kT0, kT0 + 100});
    h.state.loaded.AppendFrame(Payload(kT0 + 660, {{5, 0, 4}}), "RUDAKA");
    emit h.app.dataEvents.appended();
    QCOMPARE(plot->Span(), (GraphSpan{double(kT0), double(kT0 + 100)}));
    QTest::keyClick(plot, Qt::Key_Home);
    QCOMPARE(plot->Span(), (GraphSpan{double(kT0), double(kT0 + 660)}));
    h.state.loaded.AppendFrame(Payload(kT0 + 670, {{5, 0, 4}}), "RUDAKA");
    emit h.app.dataEvents.appended();
    QCOMPARE(plot->Span().last, double(kT0 + 670));
  }

  // `pindaro-cli plot` draws what the window draws, for a capture and for a
  // WOD file alike, limits and all: those of limits.csv where the program
  // looks for it, or of the file --limits names.
  void thePlotOfTheToolIsTheWindowsPicture() {
    QTemporaryDir dir;
    // A capture written as a TNC would, then loaded as the program loads it.
    Harness pass;
    LoadPass(pass);
    ByteString kiss{kFend};
    for (std::int64_t k = 0; k < pass.state.loaded.gRecordCount(); ++k) {
      ByteString frame;
      AppendAx25Address(frame, "TLMI", 0xE0);
      AppendAx25Address(frame, std::string(FrameSource(pass.state.loaded, k)), 0xE1);
      const ByteView payload = pass.state.loaded.Record(k);
      frame.insert(frame.end(), payload.begin(), payload.end());
      AppendKissFrame(kiss, frame);
    }
    const QString capture = dir.filePath(QStringLiteral("pass.kiss"));
    testing::WriteFile(capture,
                       QByteArray(reinterpret_cast<const char*>(kiss.data()), static_cast<qsizetype>(kiss.size())));

    // A05 rises to 10 and B05's lone frame reads 9; orbit-a.wod's channel 1
    // runs from 11 to 373, its channel 4 from -41.8 to 29.3.
    const QString dataHome = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(dataHome + QStringLiteral("/pindaro")));
    testing::WriteFile(dataHome + QStringLiteral("/pindaro/limits.csv"), "A,5,,,6,8\nB,5,,,,8.5\n");
    const QString named = dir.filePath(QStringLiteral("wod-limits.csv"));
    testing::WriteFile(named, "WOD,1,,,200,300\nWOD,4,-41,,,25\n");

    struct Case {
      QString file;
      QStringList channels;  // as the tool is given them
      std::vector<int> items;
      GraphKind kind;
      QString limits;  // --limits, or empty
    };
    const QString wod = QString::fromLatin1(PINDARO_TEST_DATA_DIR) + QStringLiteral("/orbit-a.wod");
    for (const Case& c : {Case{capture, {QStringLiteral("A05,B05")}, {5, kB00 + 5}, GraphKind::Capture, {}},
                          Case{wod, {QStringLiteral("1,4")}, {1, 4}, GraphKind::Wod, named}}) {
      Harness h;
      const QString coefficients = QString::fromLatin1(PINDARO_TEST_DATA_DIR) + QStringLiteral("/echocoef-test.csv");
      QVERIFY(!LoadCoefficients(h.state.calibration, coefficients.toStdString()));
      const QString limits = c.limits.isEmpty() ? dataHome + QStringLiteral("/pindaro/limits.csv") : c.limits;
      auto table = ReadLimitsFile(limits.toStdString());
      QVERIFY(std::holds_alternative<LimitsTable>(table));
      h.state.calibration.gLimits = std::get<LimitsTable>(std::move(table));
      if (c.kind == GraphKind::Capture) {
        CaptureResult read = ReadCaptureFile(c.file.toStdString());
        QVERIFY(read.ok());
        CommitCaptureFile(h.state.loaded, std::move(read.file), c.file.toStdString());
      } else {
        auto read = ReadWodFile(c.file.toStdString());
        QVERIFY(std::holds_alternative<WodFile>(read));
        CommitWodFile(h.state.loaded, std::get<WodFile>(std::move(read)), c.file.toStdString());
      }
      ShowGraph(h.app, h.windows.graph, c.kind, [&h, kind = c.kind]() -> std::unique_ptr<GraphFeed> {
        return kind == GraphKind::Capture ? MakeRudakGraphFeed(h.state) : MakeWodGraphFeed(h.state);
      });
      for (std::size_t j = 0; j < c.items.size(); ++j) h.Select(static_cast<int>(j), c.items[j]);
      h.W()->FitAxisAction()->setChecked(true);
      h.Build();
      QVERIFY(h.W()->ShowLimitsAction()->isChecked());

      const QString out = dir.filePath(QStringLiteral("plot.png"));
      QProcess tool;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
      tool.setProcessEnvironment(env);
      QStringList args = {QStringLiteral("plot"), c.file, QStringLiteral("--channels"), c.channels[0],
                          QStringLiteral("-o"),   out,    QStringLiteral("--coefficients"), coefficients};
      if (!c.limits.isEmpty()) args << QStringLiteral("--limits") << c.limits;
      tool.start(QString::fromLatin1(PINDARO_BIN_DIR) + QStringLiteral("/pindaro-cli"), args);
      QVERIFY(tool.waitForFinished(20000));
      QCOMPARE(tool.exitCode(), 0);
      QCOMPARE(tool.readAllStandardError(), QByteArray());
      const QImage drawn(out);
      QCOMPARE(drawn.size(), h.W()->PictureSize());

      QCOMPARE(drawn.convertToFormat(QImage::Format_RGB32), h.W()->Picture().convertToFormat(QImage::Format_RGB32));
    }
  }

  // A zoomed capture graph as SVG, its traces running on beyond the view at
  // both ends and beyond its fitted axis, limits and all: every point drawn in
  // a trace's colour lies in the plot rectangle, as in the window's picture.
  void aRangedSvgStaysInsideThePlot() {
    Harness h;
    LoadPass(h);
    h.state.calibration.gLimits.Set(LimitSource::A, 5, ChannelLimits{.yellowHigh = 4, .redHigh = 6});
    FrmGraph* w = OpenCaptureGraph(h);
    h.Select(0, 5);
    h.Select(1, kB00 + 5);
    w->FitAxisAction()->setChecked(true);
    h.Build();
    w->Plot()->SetSpan({kT0 + 42, kT0 + 68});
    QTemporaryDir dir;
    const QString svg = dir.filePath(QStringLiteral("zoomed.svg"));
    QCOMPARE(WriteGraphPicture(*w, svg.toStdString(), PictureFormat::Svg), std::nullopt);

    const QRectF plot(QRectF(w->Plot()->mapTo(w->centralWidget(), QPoint(0, 0)), w->Plot()->size() - QSize(1, 1)));
    QStringList outside;
    int points = 0;
    for (const QPointF& p : TracePointsOfSvg(svg, {QStringLiteral("#0000ff"), QStringLiteral("#ff0000")})) {
      ++points;
      if (!plot.adjusted(-0.01, -0.01, 0.01, 0.01).contains(p))
        outside << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
    }
    QVERIFY2(points > 4, qPrintable(QString::number(points)));
    QVERIFY2(outside.isEmpty(), qPrintable(outside.mid(0, 8).join(QLatin1Char(' '))));
  }

  // The picture as SVG and PDF, read back with Qt: the trace is there.
  void svgAndPdfHoldTheTraces() {
    Harness h;
    LoadPass(h);
    FrmGraph* w = OpenCaptureGraph(h);
    h.Select(0, 5);
    w->FitAxisAction()->setChecked(true);
    h.Build();
    QTemporaryDir dir;
    const QString svg = dir.filePath(QStringLiteral("pass.svg"));
    const QString pdf = dir.filePath(QStringLiteral("pass.pdf"));
    QCOMPARE(WriteGraphPicture(*w, svg.toStdString(), PictureFormat::Svg), std::nullopt);
    QCOMPARE(WriteGraphPicture(*w, pdf.toStdString(), PictureFormat::Pdf), std::nullopt);

    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QImage fromSvg(w->PictureSize(), QImage::Format_RGB32);
    fromSvg.fill(Qt::white);
    QPainter painter(&fromSvg);
    renderer.render(&painter);
    painter.end();
    const QImage picture = w->Picture().convertToFormat(QImage::Format_RGB32);
    // The trace's pixels where the window has them, give or take the edges
    // of the lines.
    const int inPicture = CountOf(picture, kTraceColours[0]);
    const int inSvg = Bluish(fromSvg);
    QVERIFY2(inPicture > 50 && inSvg > inPicture / 2,
             qPrintable(QStringLiteral("%1 in the picture, %2 in the SVG").arg(inPicture).arg(inSvg)));

    QPdfDocument document;
    QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), 1);
    const QImage page = document.render(0, w->PictureSize()).convertToFormat(QImage::Format_RGB32);
    const int bluish = Bluish(page);
    QVERIFY2(bluish > inPicture / 2, qPrintable(QString::number(bluish)));

    // "Save Image As..." picks the format by the extension, or by the filter.
    h.fake.fileDialog.answers = {dir.filePath(QStringLiteral("chosen"))};
    h.fake.fileDialog.filterIndex = 1;
    w->SaveImageAction()->trigger();
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("chosen.svg"))));
    QVERIFY(QSvgRenderer(dir.filePath(QStringLiteral("chosen.svg"))).isValid());
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::RudakGraphTest)
#include "rudak_graph_test.moc"
