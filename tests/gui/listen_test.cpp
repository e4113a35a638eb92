// Listening to a TNC from the program: the frames of a pass join the loaded
// data as they come, the Rudak Telemetry Data window follows the newest one
// until the user steps back, and nothing else may be opened meanwhile.
#include <unistd.h>

#include <QFile>
#include <QtTest>

#include "../core/loopback_tnc.h"
#include "tlm/gui/tlm_listen.h"
#include "tlm_window_harness.h"

namespace pindaro {
namespace {

using namespace testing_tlm;

bool SendAll(int fd, const QByteArray& bytes) {
  for (qsizetype at = 0; at < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.constData() + at, static_cast<std::size_t>(bytes.size() - at));
    if (put <= 0) return false;
    at += put;
  }
  return true;
}

RecordPacing Quick() {
  RecordPacing p;
  p.firstPauseMs = 20;
  p.connectTimeoutMs = 2000;
  return p;
}

class ListenTest : public QObject {
  Q_OBJECT

 private slots:
  void framesArriveAndTheWindowFollowsTheNewest() {
    Harness h;
    testing::LoopbackTnc tnc;
    const QString capture = h.dir.filePath(QStringLiteral("pass.kiss"));
    StartListening(h.app, h.windows.tlm, tnc.Address(), capture.toStdString(), Quick());
    QVERIFY(Listening(h.windows.tlm));
    FileHandle tncEnd = tnc.Accept();
    QVERIFY(tncEnd.get() >= 0);

    // The whole pass, sent in three parts; the first arrives before anything
    // was shown, so the window shows its newest frame.
    const QByteArray pass = Capture(Counting(30));
    const qsizetype third = pass.size() / 3;
    QVERIFY(SendAll(tncEnd.get(), pass.left(third)));
    QTRY_VERIFY(h.state.loaded.gRecordCount() > 0 && h.tlm());
    QTRY_COMPARE(h.Text("lblPos"), QString::number(h.state.loaded.gRecordCount()));
    QVERIFY(h.state.loaded.HasTlmData());
    QCOMPARE(QString::fromStdString(h.state.loaded.gInputFileName), capture);

    // Stepped back, the window stays where the user put it.
    h.Click("cmdRev");
    const QString stayed = h.Text("lblPos");
    const std::int32_t before = h.state.loaded.gRecordCount();
    QVERIFY(SendAll(tncEnd.get(), pass.mid(third, third)));
    QTRY_VERIFY(h.state.loaded.gRecordCount() > before);
    QCOMPARE(h.Text("lblPos"), stayed);

    // ">|" goes to the newest and follows again.
    h.Click("cmdEnd");
    QVERIFY(SendAll(tncEnd.get(), pass.mid(2 * third)));
    QTRY_COMPARE(h.state.loaded.gRecordCount(), 30);
    QTRY_COMPARE(h.Text("lblPos"), QStringLiteral("30"));
    QCOMPARE(h.Text("lblReadCount"), QStringLiteral("30"));
    QCOMPARE(h.windows.tlm.frmDebug->Text().count(QLatin1Char('\n')), 30);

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
    QVERIFY(h.app.listeningTo.isEmpty());
    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), pass);
    QCOMPARE(h.state.loaded.gRecordCount(), 30);
    h.Click("cmdZero");
    QCOMPARE(h.Text("lblPos"), QStringLiteral("1"));
    QCOMPARE(h.Text("lblTime"), TimeText(kT0));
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
    QVERIFY(h.app.listeningTo.isEmpty());
  }
};

}  // namespace
}  // namespace pindaro

QTEST_MAIN(pindaro::ListenTest)
#include "listen_test.moc"
