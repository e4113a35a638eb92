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
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "../core/tlm_frames.h"
#include "calibration/coefficients.h"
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
// 100 s more; one frame without a time; B05 on frames of its own.
void LoadPass(Harness& h) {
  h.state.loaded.ReplaceRecords(DataKind::Tlm, RecordStore(), {}, "/data/pass.kiss");
  for (int k = 0; k <= 10; ++k) h.state.loaded.AppendFrame(Payload(kT0 + 10 * k, {{5, 0, std::uint8_t(k)}}), "RUDAKA");
  h.state.loaded.AppendFrame(Payload(-1, {}), "RUDAKA");
  for (int k = 0; k <= 10; ++k)
    h.state.loaded.AppendFrame(Payload(kT0 + 500 + 10 * k, {{5, 0, std::uint8_t(10 - k)}}), "RUDAKA");
  h.state.loaded.AppendFrame(Payload(kT0 + 300, {{5, 0, 9}}), "RUDAKB");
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
    QStringList expected;
    for (const std::string& t : TimeAxisLabels(kT0, kT0 + 600)) expected << QString::fromStdString(t);
    QCOMPARE(h.Texts("lblX"), expected);
    QCOMPARE(h.Texts("lblX")[0], QStringLiteral("2024-03-10 09:53:03"));
    QCOMPARE(h.Label("lblCnl", 0)->text(), QStringLiteral("A05 raw"));
    QCOMPARE(w->StatusText(), QStringLiteral("1 frame holds no time and is left out"));
    QVERIFY(w->statusBar()->isVisible());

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

    // The cursor reads the frame nearest it: its time, its number, its values.
    GraphPlot* plot = w->Plot();
    QTest::mouseMove(plot,
                     QPoint(static_cast<int>(std::lround(ColumnOfPlace(plot->Span(), kT0 + 21, plot->width()))), 30));
    const GraphPlot::Readout r = plot->CurrentReadout();
    QCOMPARE(r.time, QStringLiteral("2024-03-10T09:53:23Z"));
    QCOMPARE(r.record, QStringLiteral("Frame 3"));
    QCOMPARE(r.lines.size(), std::size_t{2});
    QCOMPARE(r.lines[0].first, QStringLiteral("2"));
    QCOMPARE(r.lines[1].first, QStringLiteral("-"));  // no B05 in an A frame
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
  // WOD file alike.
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

    struct Case {
      QString file;
      QStringList channels;  // as the tool is given them
      std::vector<int> items;
      GraphKind kind;
    };
    const QString wod = QString::fromLatin1(PINDARO_TEST_DATA_DIR) + QStringLiteral("/orbit-a.wod");
    for (const Case& c : {Case{capture, {QStringLiteral("A05,B05")}, {5, kB00 + 5}, GraphKind::Capture},
                          Case{wod, {QStringLiteral("1,4")}, {1, 4}, GraphKind::Wod}}) {
      Harness h;
      const QString coefficients = QString::fromLatin1(PINDARO_TEST_DATA_DIR) + QStringLiteral("/echocoef-test.csv");
      QVERIFY(!LoadCoefficients(h.state.calibration, coefficients.toStdString()));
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

      const QString out = dir.filePath(QStringLiteral("plot.png"));
      QProcess tool;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("none")));
      tool.setProcessEnvironment(env);
      tool.start(QString::fromLatin1(PINDARO_BIN_DIR) + QStringLiteral("/pindaro-cli"),
                 {QStringLiteral("plot"), c.file, QStringLiteral("--channels"), c.channels[0], QStringLiteral("-o"),
                  out, QStringLiteral("--coefficients"), coefficients});
      QVERIFY(tool.waitForFinished(20000));
      QCOMPARE(tool.exitCode(), 0);
      QCOMPARE(tool.readAllStandardError(), QByteArray());
      const QImage drawn(out);
      QCOMPARE(drawn.size(), h.W()->PictureSize());

      QCOMPARE(drawn.convertToFormat(QImage::Format_RGB32), h.W()->Picture().convertToFormat(QImage::Format_RGB32));
    }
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
    QCOMPARE(WriteGraphPicture(*w, svg, PictureFormat::Svg), std::nullopt);
    QCOMPARE(WriteGraphPicture(*w, pdf, PictureFormat::Pdf), std::nullopt);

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
