// Listening to a TNC from the program: the frames of a pass join the loaded
// data as they come, the Rudak Telemetry Data window follows the newest one
// until the user steps back, and nothing else may be opened meanwhile.
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "../core/loopback_tnc.h"
#include "app/frm_pindaro.h"
#include "gui_test_registry.h"
#include "tlm/capture_reader.h"
#include "tlm/gui/frm_listen.h"
#include "tlm/gui/tlm_listen.h"
#include "tlm_window_harness.h"

namespace pindaro {
namespace {

using namespace testing_tlm;

bool SendAll(int fd, const QByteArray& bytes) {
  return testing::SendAll(fd, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// What the keeper of the loaded data beyond the file (the archive) hears.
struct HeardBatches final : DataBatchHook {
  std::vector<std::pair<DataBatch::Kind, std::string>> heard;
  void Heard(DataBatch& batch) override { heard.emplace_back(batch.kind, batch.path); }
};

RecordPacing Quick() {
  RecordPacing p;
  p.firstPauseMs = 20;
  p.connectTimeoutMs = 2000;
  return p;
}

class ListenTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The dialog's memory goes to the test's own settings.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("pindaro-listen-test"));
    QSettings().clear();
  }

  // "Decode Real Time Telem" and "Open File" open the Listen dialog, which
  // offers a new capture in the passes folder and remembers the source; the
  // main window shows the link's state and stops it.
  void theMainWindowListensAndStops() {
    Harness h;
    std::unique_ptr<QWidget> main(CreateMainWindow(h.app, h.windows));
    main->show();
    testing::LoopbackTnc tnc;
    auto* mode = main->findChild<QRadioButton*>(QStringLiteral("optMode(0)"));
    QVERIFY(mode->isEnabled());
    mode->click();
    main->findChild<QPushButton*>(QStringLiteral("cmdOpenFile"))->click();
    FrmListen* dialog = h.windows.tlm.frmListen;
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->Source()->currentText(), QStringLiteral("localhost:8001"));
    const QString offered = dialog->Capture()->text();
    QVERIFY2(offered.startsWith(DefaultPassFolder() + QStringLiteral("/pass-")) &&
                 offered.endsWith(QStringLiteral("Z.kiss")),
             qPrintable(offered));

    const QString capture = h.dir.filePath(QStringLiteral("live.kiss"));
    HeardBatches batches;
    h.state.loaded.hook = &batches;
    dialog->Source()->setEditText(QString::fromStdString(tnc.Address()));
    dialog->Capture()->setText(capture);
    dialog->findChild<QPushButton*>(QStringLiteral("cmdListen"))->click();
    QVERIFY(Listening(h.windows.tlm));
    auto* stop = main->findChild<QAction*>(QStringLiteral("mnuStopListen"));
    QVERIFY(stop->isEnabled());
    FileHandle tncEnd = tnc.Accept();
    QVERIFY(SendAll(tncEnd.get(), Capture(Counting(5))));
    auto* state = main->findChild<QLabel*>(QStringLiteral("lblListenState"));
    QVERIFY(state && state->isVisible());
    QTRY_VERIFY2(state->text().startsWith(QStringLiteral("Listening to %1: connected\n5 frames, 5 stored, 0 malformed")
                                              .arg(QString::fromStdString(tnc.Address()))),
                 qPrintable(state->text()));
    // With limits, the newest value of each channel is judged: A1 last read 4.
    QVERIFY(!state->text().contains(QStringLiteral("Newest values")));
    h.state.calibration.gLimits.Set(LimitSource::A, 1, ChannelLimits{.redHigh = 3});
    h.state.calibration.gLimits.Set(LimitSource::A, 2, ChannelLimits{.redHigh = -1});  // never heard
    emit h.app.dataEvents.limitsChanged();
    QVERIFY2(state->text().endsWith(QStringLiteral("\nNewest values: 1 channel at red, 0 at yellow")),
             qPrintable(state->text()));
    h.state.calibration.gLimits = LimitsTable{};
    h.state.calibration.gLimits.Set(LimitSource::A, 1, ChannelLimits{.yellowHigh = 3});
    emit h.app.dataEvents.limitsChanged();
    QVERIFY2(state->text().endsWith(QStringLiteral("\nNewest values: 0 channels at red, 1 at yellow")),
             qPrintable(state->text()));

    stop->trigger();
    QTRY_VERIFY(!Listening(h.windows.tlm));
    QVERIFY(!stop->isEnabled());
    QVERIFY(state->text().startsWith(QStringLiteral("Stopped listening to ")));
    QVERIFY(!state->text().contains(QStringLiteral("Newest values")));
    QVERIFY2(!state->text().contains(QStringLiteral(" ago")), qPrintable(state->text()));
    QCOMPARE(QSettings().value(QStringLiteral("listen/sources")).toStringList(),
             QStringList{QString::fromStdString(tnc.Address())});
    QCOMPARE(h.state.loaded.gRecordCount(), 5);
    // The archive hears the pass begin and end, so that one it could not
    // keep up with is then taken from its capture.
    h.state.loaded.hook = nullptr;
    QVERIFY(batches.heard.size() >= 2);
    QCOMPARE(batches.heard.front(), std::pair(DataBatch::Kind::PassBegun, capture.toStdString()));
    QCOMPARE(batches.heard.back(), std::pair(DataBatch::Kind::PassEnded, capture.toStdString()));
    // Another file opened: the ended pass's state no longer stands.
    h.Load(Counting(2));
    QVERIFY(!state->isVisible());
  }

  // Enter in the dialog's fields presses Listen, as in any dialog.
  void enterInTheListenDialogListens() {
    for (const bool inSource : {true, false}) {
      Harness h;
      testing::LoopbackTnc tnc;
      FrmListen* dialog = ShowListenDialog(h.app, h.windows.tlm);
      dialog->Source()->setEditText(QString::fromStdString(tnc.Address()));
      dialog->Capture()->setText(h.dir.filePath(QStringLiteral("pass.kiss")));
      QWidget* field = inSource ? static_cast<QWidget*>(dialog->Source()->lineEdit()) : dialog->Capture();
      QTest::keyClick(field, Qt::Key_Return);
      QVERIFY2(Listening(h.windows.tlm), inSource ? "source" : "capture");
      StopListening(h.windows.tlm);
      QTRY_VERIFY(!Listening(h.windows.tlm));
    }
  }

  // Off unless ticked, the file keeps exactly the TNC's bytes; ticked (and
  // remembered), each frame gets its receive time, in the file and loaded.
  void receiveTimesAreWrittenOnlyWhenAsked() {
    QSettings().remove(QStringLiteral("listen/receiveTimes"));
    const QByteArray sent = Capture(Counting(3));
    for (const bool ticked : {false, true}) {
      Harness h;
      testing::LoopbackTnc tnc;
      FrmListen* dialog = ShowListenDialog(h.app, h.windows.tlm);
      auto* times = dialog->findChild<QCheckBox*>(QStringLiteral("chkTimestamps"));
      QVERIFY(times && !times->isChecked());
      times->setChecked(ticked);
      const QString capture = h.dir.filePath(QStringLiteral("pass.kiss"));
      dialog->Source()->setEditText(QString::fromStdString(tnc.Address()));
      dialog->Capture()->setText(capture);
      const std::int64_t before = QDateTime::currentMSecsSinceEpoch();
      dialog->findChild<QPushButton*>(QStringLiteral("cmdListen"))->click();
      FileHandle tncEnd = tnc.Accept();
      QVERIFY(SendAll(tncEnd.get(), sent));
      QTRY_COMPARE(h.state.loaded.gRecordCount(), 3);
      StopListening(h.windows.tlm);
      QTRY_VERIFY(!Listening(h.windows.tlm));
      QFile file(capture);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QByteArray kept = file.readAll();
      if (!ticked) {
        QCOMPARE(kept, sent);
        QVERIFY(!h.state.loaded.gReceived.At(0));
        continue;
      }
      const auto bytes = ByteView(reinterpret_cast<const std::uint8_t*>(kept.constData()), kept.size());
      const CaptureResult read = ParseCaptureBytes(bytes);
      QCOMPARE(read.file.Stored(), 3);
      QCOMPARE(read.file.malformed, 0);
      for (std::int64_t k = 0; k < 3; ++k) {
        const std::optional<std::int64_t> at = h.state.loaded.gReceived.At(k);
        QVERIFY(at && *at >= before && *at <= QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(read.file.received.At(k), at);
      }
      ShowListenDialog(h.app, h.windows.tlm);
      QVERIFY(h.windows.tlm.frmListen->findChild<QCheckBox*>(QStringLiteral("chkTimestamps"))->isChecked());
      h.windows.tlm.frmListen->close();
    }
  }

  void framesArriveAndTheWindowFollowsTheNewest() {
    Harness h;
    testing::LoopbackTnc tnc;
    const QString capture = h.dir.filePath(QStringLiteral("pass.kiss"));
    // Every state the main window would show, as it changes.
    QStringList states;
    connect(&h.windows.tlm, &TlmWindows::listenChanged, this,
            [&] { states << ListenStateText(CurrentListenState(h.windows.tlm), Listening(h.windows.tlm)); });
    RecordPacing pacing = Quick();
    pacing.firstPauseMs = 1000;  // long enough for the lost link to be shown
    StartListening(h.app, h.windows.tlm, tnc.Address(), capture.toStdString(), pacing);
    QVERIFY(Listening(h.windows.tlm));
    FileHandle tncEnd = tnc.Accept();
    QVERIFY(tncEnd.get() >= 0);

    // The whole pass, sent in three parts, the first in pieces of a few bytes
    // and cut off inside a frame by a drop. It arrives before anything was
    // shown, so the window shows its newest frame. The new connection goes on
    // with the frames after the one cut, which is closed off as cut: 29 are
    // kept.
    const QByteArray pass = Capture(Counting(30));
    const qsizetype third = pass.size() / 3;
    const qsizetype next = pass.indexOf('\xC0', third);
    const qsizetype cut = next - 5;  // inside a frame
    QVERIFY(pass[cut - 1] != '\xDB');
    for (qsizetype at = 0; at < cut;) {
      const qsizetype piece = std::min<qsizetype>(at % 5 + 1, cut - at);
      QVERIFY(SendAll(tncEnd.get(), pass.mid(at, piece)));
      at += piece;
    }
    QTRY_VERIFY(h.state.loaded.gRecordCount() > 0 && h.tlm());
    QTRY_COMPARE(h.Text("lblPos"), QString::number(h.state.loaded.gRecordCount()));
    QVERIFY(h.state.loaded.HasTlmData());
    QCOMPARE(QString::fromStdString(h.state.loaded.gInputFileName), capture);
    tncEnd.reset();
    const QString source = QStringLiteral("Listening to %1: ").arg(QString::fromStdString(tnc.Address()));
    const QString lost = source + QStringLiteral("link lost, trying again in 1 s\n");
    QTRY_VERIFY2(states.last().startsWith(lost), qPrintable(states.join(QLatin1Char('|'))));
    tncEnd = tnc.Accept();
    QVERIFY(tncEnd.get() >= 0);
    QTRY_COMPARE(CurrentListenState(h.windows.tlm).link, QStringLiteral("connected again"));

    // Stepped back, the window stays where the user put it.
    h.Click("cmdRev");
    const QString stayed = h.Text("lblPos");
    const std::int32_t before = h.state.loaded.gRecordCount();
    QVERIFY(SendAll(tncEnd.get(), pass.mid(next, 2 * third - next)));
    QTRY_VERIFY(h.state.loaded.gRecordCount() > before);
    QCOMPARE(h.Text("lblPos"), stayed);

    // ">|" goes to the newest and follows again.
    h.Click("cmdEnd");
    QVERIFY(SendAll(tncEnd.get(), pass.mid(2 * third)));
    QTRY_COMPARE(h.state.loaded.gRecordCount(), 29);
    QTRY_COMPARE(h.Text("lblPos"), QStringLiteral("29"));
    QCOMPARE(h.Text("lblReadCount"), QStringLiteral("29"));
    QCOMPARE(CurrentListenState(h.windows.tlm).counts.malformed, 1);
    QString listed = QStringLiteral("Label1");
    for (int k = 0; k < 29; ++k) listed += QStringLiteral("TLMI - RUDAKA\n");
    QCOMPARE(h.windows.tlm.frmDebug->Text(), listed);

    // Nothing else is opened while listening.
    h.fake.fileDialog.answers.push_back(capture);
    OpenTlmFile(h.app, h.windows.tlm);
    OpenWodFile(h.app, h.windows.wod);
    StartListening(h.app, h.windows.tlm, tnc.Address(), capture.toStdString());
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{3});
    for (const UserMessage& m : h.fake.messages.shown)
      QCOMPARE(QString::fromStdString(m.text), QStringLiteral("Pindaro is listening to %1. Stop listening first.")
                                                   .arg(QString::fromStdString(tnc.Address())));
    QVERIFY(h.fake.fileDialog.asked.empty());

    // Stopped: the file holds the pass, and the frames stay to be browsed.
    StopListening(h.windows.tlm);
    QTRY_VERIFY(!Listening(h.windows.tlm));
    QVERIFY(!h.app.busy.Listening());
    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), pass.left(cut) + QByteArray("\xDB\xC0") + pass.mid(next));
    QCOMPARE(h.state.loaded.gRecordCount(), 29);
    h.Click("cmdZero");
    QCOMPARE(h.Text("lblPos"), QStringLiteral("1"));
    QCOMPARE(h.Text("lblTime"), TimeText(kT0));
  }

  // An AGW port that has taken the connection but not answered the version
  // request is said to be awaited, not "connected"; one that goes before it
  // answers never made a link, and that is told as a refused one would be.
  void anAgwPortNotYetAnsweringIsSaidToBeAwaited() {
    Harness h;
    testing::LoopbackTnc port;
    const QString capture = h.dir.filePath(QStringLiteral("pass.kiss"));
    const std::string source = "agw://" + port.Address();
    StartListening(h.app, h.windows.tlm, source, capture.toStdString(), Quick());
    FileHandle portEnd = port.Accept();
    QVERIFY(portEnd.get() >= 0);
    QTRY_COMPARE(ListenStateText(CurrentListenState(h.windows.tlm), Listening(h.windows.tlm)).section(u'\n', 0, 0),
                 QStringLiteral("Listening to %1: connected; waiting for the AGW port to answer the version request")
                     .arg(QString::fromStdString(source)));
    // The version request read, the port goes.
    char request[36];
    for (std::size_t have = 0; have < sizeof request;) {
      const ssize_t got = ::read(portEnd.get(), request + have, sizeof request - have);
      QVERIFY(got > 0);
      have += static_cast<std::size_t>(got);
    }
    portEnd.reset();
    QTRY_VERIFY(!Listening(h.windows.tlm));
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(h.fake.messages.shown[0].text),
             QStringLiteral("Cannot listen to %1:\nconnection closed by the other end.")
                 .arg(QString::fromStdString(source)));
    QVERIFY(!QFile::exists(capture));
  }

  // The program's recording makes the file durable at every frame, not only
  // at its end: a capture removed during the pass is back, whole, as soon as
  // the next frame has been shown, long before the pass is stopped.
  void aCaptureRemovedDuringThePassIsBackWholeAtTheNextFrame() {
    Harness h;
    testing::LoopbackTnc tnc;
    const QString capture = h.dir.filePath(QStringLiteral("pass.kiss"));
    StartListening(h.app, h.windows.tlm, tnc.Address(), capture.toStdString(), Quick());
    FileHandle tncEnd = tnc.Accept();
    const QByteArray pass = Capture(Counting(6));
    const qsizetype half = pass.indexOf('\xC0', pass.size() / 2) + 1;
    QVERIFY(SendAll(tncEnd.get(), pass.left(half)));
    QTRY_VERIFY(h.state.loaded.gRecordCount() > 0);
    const std::int32_t first = h.state.loaded.gRecordCount();
    QVERIFY(QFile::remove(capture));
    QVERIFY(SendAll(tncEnd.get(), pass.mid(half)));
    QTRY_COMPARE(h.state.loaded.gRecordCount(), 6);
    QVERIFY(first < 6);
    QVERIFY(Listening(h.windows.tlm));
    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), pass);
    StopListening(h.windows.tlm);
    QTRY_VERIFY(!Listening(h.windows.tlm));
  }

  // The live view's windows, closed during a pass, come back from the main
  // window's View menu as they would have been, and go on following the pass.
  void theViewMenuBringsTheLiveViewBack() {
    Harness h;
    std::unique_ptr<QWidget> main(CreateMainWindow(h.app, h.windows));
    auto* debug = main->findChild<QAction*>(QStringLiteral("mnuDebugScreen"));
    auto* data = main->findChild<QAction*>(QStringLiteral("mnuTlmData"));
    QVERIFY(!debug->isEnabled() && !data->isEnabled());
    data->trigger();
    QVERIFY(!h.windows.tlm.frmTLMData);

    testing::LoopbackTnc tnc;
    const QString capture = h.dir.filePath(QStringLiteral("pass.kiss"));
    StartListening(h.app, h.windows.tlm, tnc.Address(), capture.toStdString(), Quick());
    FileHandle tncEnd = tnc.Accept();
    const QByteArray pass = Capture(Counting(8));
    const qsizetype half = pass.indexOf('\xC0', pass.size() / 2) + 1;
    QVERIFY(SendAll(tncEnd.get(), pass.left(half)));
    QTRY_VERIFY(h.state.loaded.gRecordCount() > 0 && h.tlm());
    const std::int32_t first = h.state.loaded.gRecordCount();
    QTRY_COMPARE(h.Text("lblReadCount"), QString::number(first));
    h.windows.tlm.frmTLMData->close();
    h.windows.tlm.frmDebug->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!h.windows.tlm.frmTLMData && !h.windows.tlm.frmDebug);

    QVERIFY(debug->isEnabled() && data->isEnabled());
    data->trigger();
    debug->trigger();
    QVERIFY(h.tlm() && h.windows.tlm.frmDebug);
    QCOMPARE(h.ShownFile(), capture);
    QCOMPARE(h.Text("lblReadCount"), QString::number(first));
    QVERIFY(SendAll(tncEnd.get(), pass.mid(half)));
    QTRY_COMPARE(h.state.loaded.gRecordCount(), 8);
    QTRY_COMPARE(h.Text("lblReadCount"), QStringLiteral("8"));
    QCOMPARE(h.Text("lblPos"), QStringLiteral("8"));
    QString listed = QStringLiteral("Label1");
    for (int k = first; k < 8; ++k) listed += QStringLiteral("TLMI - RUDAKA\n");
    QCOMPARE(h.windows.tlm.frmDebug->Text(), listed);

    // Stopped, the pass is still the loaded capture.
    StopListening(h.windows.tlm);
    QTRY_VERIFY(!Listening(h.windows.tlm));
    h.windows.tlm.frmTLMData->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(data->isEnabled());
    data->trigger();
    QCOMPARE(h.ShownFile(), capture);
    QCOMPARE(h.Text("lblReadCount"), QStringLiteral("8"));
  }

  // Ending the program while it listens: the link stops with everything it
  // received in the file.
  void endingTheProgramWhileListening() {
    const QString capture =
        QDir(QDir::tempPath()).filePath(QStringLiteral("pindaro-listen-end-%1.kiss").arg(::getpid()));
    QFile::remove(capture);
    const QByteArray pass = Capture(Counting(8));
    {
      Harness h;
      int ended = 0;
      h.app.endProgram = [&ended] { ++ended; };
      std::unique_ptr<QWidget> main(CreateMainWindow(h.app, h.windows));
      testing::LoopbackTnc tnc;
      StartListening(h.app, h.windows.tlm, tnc.Address(), capture.toStdString(), Quick());
      FileHandle tncEnd = tnc.Accept();
      QVERIFY(SendAll(tncEnd.get(), pass));
      QTRY_COMPARE(h.state.loaded.gRecordCount(), 8);
      main->close();
      QCOMPARE(ended, 1);
      // The program's windows go with it, and the link with them.
    }
    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), pass);
    file.remove();
  }

  // Started from the command line, the program listens; SIGTERM, SIGINT or a
  // hang-up ends it with status 0 and the pass on the disk, and a pass that
  // brought nothing leaves no file behind.
  void theProgramListensFromTheCommandLineUntilASignal_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("heard");
    QTest::newRow("SIGTERM") << SIGTERM << true;
    QTest::newRow("SIGHUP") << SIGHUP << true;
    QTest::newRow("SIGINT, nothing heard") << SIGINT << false;
    QTest::newRow("SIGTERM, nothing heard") << SIGTERM << false;
  }
  void theProgramListensFromTheCommandLineUntilASignal() {
    QFETCH(int, signal);
    QFETCH(bool, heard);
    QTemporaryDir dir;
    testing::LoopbackTnc tnc;
    const QString capture = dir.filePath(QStringLiteral("cli.kiss"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
    program.setProcessEnvironment(env);
    program.start(
        QStringLiteral(PINDARO_BIN_DIR "/pindaro"),
        {QStringLiteral("--listen"), QString::fromStdString(tnc.Address()), QStringLiteral("--capture"), capture});
    QVERIFY(program.waitForStarted());
    FileHandle tncEnd = tnc.Accept(20000);
    QVERIFY(tncEnd.get() >= 0);
    const QByteArray pass = heard ? Capture(Counting(6)) : QByteArray();
    QVERIFY(SendAll(tncEnd.get(), pass));
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(capture).size(), pass.size(), 20000);
    QVERIFY(QFileInfo::exists(capture));
    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The source joined the Listen dialog's list, wherever the program keeps it.
    QStringList kept;
    for (QDirIterator it(dir.path(), {QStringLiteral("*.conf")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
      kept += QSettings(it.next(), QSettings::IniFormat).value(QStringLiteral("listen/sources")).toStringList();
    QCOMPARE(kept, QStringList{QString::fromStdString(tnc.Address())});
    if (!heard) {
      QVERIFY(!QFileInfo::exists(capture));
      return;
    }
    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), pass);
  }

  // The main window's words for each state of the link; a lost link counts
  // down to its next attempt.
  void theStateInWords() {
    ListenState state;
    state.source = QStringLiteral("localhost:8001");
    state.link = QStringLiteral("connected");
    state.counts = {12, 10, 1};
    QCOMPARE(ListenStateText(state, true),
             QStringLiteral("Listening to localhost:8001: connected\n12 frames, 10 stored, 1 malformed"));
    state.lastFrameMs = ListenClockMs() - 3500;
    QCOMPARE(ListenStateText(state, true).section(QLatin1Char('\n'), 1),
             QStringLiteral("12 frames, 10 stored, 1 malformed, last 3 s ago"));
    state.link = QStringLiteral("link lost");
    state.reason = QStringLiteral("connection refused");
    state.retryAtMs = ListenClockMs() + 3500;
    QCOMPARE(ListenStateText(state, true).section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Listening to localhost:8001: link lost, trying again in 4 s"));
    QCOMPARE(ListenStateText(state, true, true).section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Listening to localhost:8001: link lost (connection refused), trying again in 4 s"));
    state.retryAtMs = ListenClockMs() - 1;
    QCOMPARE(ListenStateText(state, true).section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Listening to localhost:8001: connecting"));
    state.link = QStringLiteral("stopped");
    QCOMPARE(ListenStateText(state, false).section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Stopped listening to localhost:8001"));
    // The time since the last frame would stand still once stopped: it goes.
    QCOMPARE(ListenStateText(state, false).section(QLatin1Char('\n'), 1),
             QStringLiteral("12 frames, 10 stored, 1 malformed"));
    state.link = QStringLiteral("stopped: No space left on device");
    QCOMPARE(ListenStateText(state, false).section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Stopped listening to localhost:8001: No space left on device"));
  }

  // Stopped once connected but before a byte came: the file made for the
  // pass goes again.
  void aStopBeforeAnythingCameLeavesNoFile() {
    Harness h;
    testing::LoopbackTnc tnc;
    const QString capture = h.dir.filePath(QStringLiteral("silent.kiss"));
    StartListening(h.app, h.windows.tlm, tnc.Address(), capture.toStdString(), Quick());
    FileHandle tncEnd = tnc.Accept();
    QVERIFY(tncEnd.get() >= 0);
    QTRY_COMPARE(CurrentListenState(h.windows.tlm).link, QStringLiteral("connected"));
    QVERIFY(QFile::exists(capture));
    StopListening(h.windows.tlm);
    QTRY_VERIFY(!Listening(h.windows.tlm));
    QVERIFY(!QFile::exists(capture));
    QVERIFY(h.fake.messages.shown.empty());
  }

  // A first connection that fails is told and changes nothing: no file is
  // left behind, the data loaded before stays.
  void aFirstConnectionThatFailsChangesNothing() {
    Harness h;
    h.Load(Counting(3));
    std::string address;
    {
      testing::LoopbackTnc gone;
      address = gone.Address();
    }
    const QString capture = h.dir.filePath(QStringLiteral("never.kiss"));
    StartListening(h.app, h.windows.tlm, address, capture.toStdString(), Quick());
    QTRY_VERIFY(!Listening(h.windows.tlm));
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QVERIFY(h.fake.messages.shown[0].text.starts_with("Cannot listen to " + address + ":\n"));
    QVERIFY(!QFile::exists(capture));
    QCOMPARE(h.state.loaded.gRecordCount(), 3);
    QVERIFY(!h.app.busy.Listening());
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::ListenTest)
#include "listen_test.moc"
