// The graph window: opening and its lists, its life, its controls, the
// refused builds, the axis labels, "Clear Graph" and the grid toggles.
#include "graph_harness.h"
#include "gui_test_registry.h"

#include <QAbstractItemView>
#include <QSettings>

#include "tlm/rudak_graph_feed.h"

namespace pindaro {
namespace {

using namespace testing_graph;

// Each slot builds its own Harness, so loaded data and windows are set up anew per slot; the
// remembered channel choices in QSettings are the only state shared between slots, and init()
// wipes them first.
class GraphWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

 private slots:
  // A temporary folder that cannot be created fails the whole class before any slot runs.
  void initTestCase() { QVERIFY(dir_.isValid()); }
  // A window remembers the channels chosen in it.
  void init() { QSettings().clear(); }

  // The channels the user chose come back in a new window, by kind of data;
  // what a caller sets is not kept.
  void chosenChannelsComeBackPerKind() {
    Harness h;
    // Four channel ids and four records whose values are all zero: enough to fill the lists; no
    // plot is checked here.
    h.Load({0x1C, 3, 0xC8, 7}, 4, [](int, int) { return 0; });
    // Closing any open window first makes each reopen a fresh window that must read its choices
    // back from the remembered settings. The WOD kind opens through the harness; the capture kind
    // opens through ShowGraph with a Rudak feed built from the same state.
    const auto reopen = [&h](GraphKind kind) {
      if (h.W()) h.W()->close();
      if (kind == GraphKind::Wod) return h.Open();
      ShowGraph(h.app, h.windows.graph, kind, [&h] { return MakeRudakGraphFeed(h.state); });
      return h.W();
    };
    // A list with nothing chosen gives an empty current text, which the expected lists use for "no
    // choice".
    const auto chosen = [&h] {
      QStringList texts;
      for (int j = 0; j < 5; ++j) texts << h.List(j)->currentText();
      return texts;
    };
    reopen(GraphKind::Wod);
    // A fresh list starts at index -1. One Down key selects item 0 here, and the two presses on
    // list 2 select item 1, which is what wod[0] and wod[2] expect.
    QTest::keyClick(h.List(0), Qt::Key_Down);
    QTest::keyClick(h.List(2), Qt::Key_Down);
    QTest::keyClick(h.List(2), Qt::Key_Down);
    h.Select(3, 1);  // not the user's
    // Slot 3 stays empty although list 3 was set by Select. Only the key presses count as the
    // user's choices.
    const QStringList wod{h.List(0)->itemText(0), QString(), h.List(2)->itemText(1), QString(), QString()};
    // This guards against the comparisons passing trivially on empty item texts.
    QVERIFY(!wod[0].isEmpty() && !wod[2].isEmpty());

    reopen(GraphKind::Wod);
    QCOMPARE(chosen(), wod);
    // The capture kind keeps its own memory, so it starts with all five lists empty even after the
    // WOD choices were made.
    reopen(GraphKind::Capture);
    QCOMPARE(chosen(), QStringList(5));
    QTest::keyClick(h.List(4), Qt::Key_Down);
    const QString capture = h.List(4)->currentText();
    QVERIFY(!capture.isEmpty());
    // Choosing in the capture window must not overwrite the WOD memory, and the reverse also holds
    // (checked at 62).
    reopen(GraphKind::Wod);
    QCOMPARE(chosen(), wod);
    reopen(GraphKind::Capture);
    QCOMPARE(chosen().last(), capture);
    // Clear Graph is a choice too.
    h.Clear();
    reopen(GraphKind::Capture);
    QCOMPARE(chosen(), QStringList(5));
  }

  // No file is loaded, so Open must refuse with one plain message and leave no graph window
  // behind.
  void withoutDataNoWindowOpens() {
    Harness h;
    QVERIFY(!h.Open());
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QCOMPARE(h.fake.messages.shown[0].text, std::string("No Telemetry Data File had been loaded."));
    QCOMPARE(h.fake.messages.shown[0].title, std::string("No Data Available"));
    QCOMPARE(h.fake.messages.shown[0].icon, MessageIcon::None);
    // This runs pending deleteLater calls, so a window that was created and then scheduled for
    // deletion is gone before the top-level scan.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<FrmGraph*>(w));
  }
  // Item k of the first list names position k + 1 by gCoeff row k, the row
  // the Echo TLM panel uses; the other lists by the channel id's hex text.
  void listsFilledFromTheLoadedFile() {
    Harness h;
    // Five ids give five items per list. The other lists read gChannelHex from index 1 onward (k +
    // 1), so index 0 never appears as an item.
    h.Load({0x1C, 3, 0xC8, 7, 0x2A}, 4, [](int, int) { return 0; });
    FrmGraph* w = h.Open();
    QVERIFY(w && w->isVisible());
    QVERIFY(h.fake.messages.shown.empty());
    for (int j = 0; j < 5; ++j) {
      QCOMPARE(h.List(j)->count(), 5);
      // A freshly opened window preselects no channel in any list.
      QCOMPARE(h.List(j)->currentIndex(), -1);
      for (int k = 0; k < 5; ++k) {
        const std::string& item =
            j == 0 ? h.Row(k).Description : h.state.loaded.gChannelHex[static_cast<std::size_t>(k + 1)];
        QCOMPARE(h.List(j)->itemText(k), QString::fromStdString(item));
      }
    }
    // Id 0x1C shows as "1C": upper case, with no prefix.
    QCOMPARE(h.List(1)->itemText(0), QStringLiteral("1C"));
  }
  // A channel's name is longer than its list and its label are wide: the list
  // drops down wide enough for every item, the label shows all it can on one
  // line, the whole name in its tool tip.
  void longChannelNamesAreShownWhole() {
    Harness h;
    const QString name = QStringLiteral("Battery Charge Regulator Heat Sink Temperature");
    // The description is set before Load, so the loaded file's row 1 carries the long name and the
    // units.
    h.Row(1).Description = name.toStdString();
    h.Row(1).Units = "deg C";
    h.Load({0, 1}, 4, [](int, int) { return 0; });
    h.Graph(0, 1);
    const QFontMetrics list(h.List(0)->view()->font());
    // The check is strictly greater than the name's advance in the popup's own font, so the widest
    // item fits with room to spare.
    QVERIFY(h.List(0)->view()->minimumWidth() > list.horizontalAdvance(name));
    QCOMPARE(h.List(0)->toolTip(), name);
    for (const char* label : {"lblCnl", "lblUnits"}) {
      const QLabel* shown = h.Label(label, 0);
      // Whatever text the label actually shows must fit inside its contents rect on one line.
      QVERIFY2(shown->fontMetrics().horizontalAdvance(shown->text()) <= shown->contentsRect().width(), label);
    }
    QCOMPARE(h.Label("lblCnl", 0)->toolTip(), name);
    QCOMPARE(h.Label("lblUnits", 0)->text(), QStringLiteral("deg C"));
  }
  // A second "View Graph" brings the same window forward: its lists keep the
  // items of the file loaded when it was created, its builds read the file
  // loaded now. Nothing survives its closing: the next one is filled anew.
  void windowLife() {
    Harness h;
    h.Load({0, 1, 2}, 3, [](int, int) { return 0; });
    // A QPointer, so the test can later see the window destroyed rather than hold a dangling
    // pointer.
    QPointer<FrmGraph> first = h.Open();
    h.Select(2, 1);
    // This loads a different file and renames row 0 while the window stays open, separating what
    // the lists keep from what a build reads.
    h.Load({9, 8}, 3, [](int, int) { return 0; });
    h.Row(0).Description = "Renamed";
    // The second Open returns the same object, so no new window was made.
    QCOMPARE(h.Open(), first.data());
    // The lists still hold the first file's three items and its "Desc 0", and list 2 keeps its
    // selection.
    QCOMPARE(h.List(0)->count(), 3);
    QCOMPARE(h.List(0)->itemText(0), QStringLiteral("Desc 0"));
    QCOMPARE(h.List(4)->itemText(1), QStringLiteral("1"));
    QCOMPARE(h.List(2)->currentIndex(), 1);
    h.Linear(9, 10, 0);  // position 1 of the new file, id 9
    h.Select(2, -1);
    h.Select(0, 0);
    h.Build();
    // The trace and the channel label both come from the file loaded now. The constant value 10
    // draws one pixel row at column 0, and the label shows "Renamed".
    QCOMPARE(RowsIn(first->PlotImage(), 0, kTraceColours[0]), QList<int>{0});
    QCOMPARE(h.Label("lblCnl", 0)->text(), QStringLiteral("Renamed"));

    // The Fit Value Axis action and chkY are changed before closing, so the next window can show
    // that neither setting survives.
    first->FitAxisAction()->setChecked(true);
    h.Box("chkY")->setChecked(false);
    first->close();
    // The windows' pointer is cleared as soon as the window closes; the QPointer only turns null
    // once the deferred deletion has run.
    QVERIFY(!h.windows.graph.frmGraph);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    // The new window is filled from the current two-id file with its defaults restored: no choice
    // made, fit off, Y lines shown, labels and plot empty.
    FrmGraph* second = h.Open();
    QCOMPARE(h.List(0)->count(), 2);
    QCOMPARE(h.List(3)->itemText(0), QStringLiteral("9"));
    QCOMPARE(h.List(0)->currentIndex(), -1);
    QVERIFY(!second->FitAxisAction()->isChecked());
    QVERIFY(h.Box("chkY")->isChecked());
    for (const char* base : {"lblCnl", "lblUnits", "lblX", "lblY"}) QCOMPARE(h.Texts(base), QStringList(5, QString()));
    QVERIFY(h.PlotEmpty());
  }
  // The WOD window's View action opens the graph, and a second View reuses that window. Exit
  // closes both windows and clears both pointers.
  void wodWindowViewsAndExitCloses() {
    Harness h;
    h.Load({0, 1}, 3, [](int, int) { return 0; });
    auto* wod = new FrmWODFile(h.app, h.windows.wod);
    h.windows.wod.frmWODFile = wod;
    wod->findChild<QAction*>(QStringLiteral("View"))->trigger();
    QPointer<FrmGraph> graph = h.W();
    QVERIFY(graph && graph->isVisible());
    wod->findChild<QAction*>(QStringLiteral("View"))->trigger();
    QCOMPARE(h.W(), graph.data());
    wod->findChild<QAction*>(QStringLiteral("Exit"))->trigger();
    QVERIFY(!h.windows.graph.frmGraph);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!graph);
    QVERIFY(!h.windows.wod.frmWODFile);
  }
  void windowAsDesigned() {
    Harness h;
    h.Load({0}, 2, [](int, int) { return 0; });
    FrmGraph* w = h.Open();
    QCOMPARE(w->objectName(), QStringLiteral("frmGraph"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Pindaro Graph"));
    QCOMPARE(w->centralWidget()->size(), QSize(763, 555));
    // Equal minimum and maximum sizes make the window fixed-size, which fits the missing minimize
    // and maximize buttons.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
    // The plot image matches picGraphBox's contents rect pixel for pixel, so the other tests can
    // map widget points straight onto image pixels.
    QCOMPARE(w->PlotImage().size(), h.PlotBox()->contentsRect().size());
    for (const char* name : {"linex1", "linex2", "linex3", "liney1", "liney2", "liney3"}) {
      auto* line = h.PlotBox()->findChild<QWidget*>(QLatin1String(name));
      QVERIFY2(line && line->parentWidget() == h.PlotBox() && line->isVisible(), name);
    }
    QCOMPARE(w->CopyImageAction()->text(), QStringLiteral("Copy Image"));
    QCOMPARE(w->SaveImageAction()->text(), QStringLiteral("Save Image As..."));
    QCOMPARE(w->FitAxisAction()->text(), QStringLiteral("Fit Value Axis"));
    QVERIFY(w->FitAxisAction()->isCheckable());
    for (const char* name : {"lblB", "lblC"}) QCOMPARE(h.Label(QLatin1String(name))->font().pointSizeF(), 9.75);
    // The axis labels at even indexes 0, 2 and 4 are bold; those at 1 and 3 are not.
    for (int i = 0; i < 5; ++i)
      QVERIFY(h.Label("lblX", i)->font().bold() == (i % 2 == 0) && h.Label("lblY", i)->font().bold() == (i % 2 == 0));
  }
  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QRect>("place");
    // Each row is tagged and looked up by objectName; for example, "cmbLine(4)" names the fifth
    // list. "place" is the widget's geometry within its parent.
    const auto row = [](const char* name, const char* text, const char* tip, QRect place) {
      QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text) << QString::fromLatin1(tip)
                          << place;
    };
    row("chkY", "Show Y Lines", "Toggle Y Axis Lines", {8, 8, 89, 17});
    row("chkX", "Show X Lines", "Toggle X Axis Lines", {8, 24, 89, 17});
    row("lblSel", "Select the Channels to be Charted from Lists", "", {248, 0, 217, 17});
    row("lblGph1(4)", "Line 5", "", {528, 16, 41, 17});
    row("cmbLine(4)", "", "Select Channel for Line 5", {512, 32, 89, 21});
    row("lblB", "Parameter", "Parameter Name associated with Channel Selected", {40, 56, 65, 17});
    row("lblC", "Units", "Parameter Units associated with Channel Selected", {72, 72, 33, 17});
    row("lblCnl(1)", "", "", {224, 56, 73, 17});
    row("lblUnits(3)", "", "", {416, 72, 73, 17});
    row("cmdView", "Build Graph", "Graph the selected Channels", {624, 0, 89, 41});
    row("cmdClear", "Clear Graph", "Clear the Graph Setup", {624, 48, 89, 25});
    row("picGraphBox", "", "", {64, 96, 651, 417});
    row("lblY(4)", "", "", {8, 88, 33, 17});
    row("lblX(0)", "", "Start Time of WOD Data File", {8, 536, 121, 17});
    row("lblX(4)", "", "End Time of WOD Data", {640, 536, 121, 17});
  }
  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QFETCH(QRect, place);
    Harness h;
    h.Load({0}, 2, [](int, int) { return 0; });
    QWidget* c = h.Open()->centralWidget()->findChild<QWidget*>(name);
    QVERIFY(c);
    // Text is compared only for labels and buttons. Other widgets, such as the lists and the
    // picture box, are checked by tool tip and geometry alone.
    if (auto* label = qobject_cast<QLabel*>(c)) QCOMPARE(label->text(), text);
    if (auto* button = qobject_cast<QAbstractButton*>(c)) QCOMPARE(button->text(), text);
    QCOMPARE(c->toolTip(), tip);
    QCOMPARE(c->geometry(), place);
  }
  // Each line in its own colours: the legend, the parameter and units labels,
  // and the trace (a constant: one pixel row from edge to edge).
  void lineColours_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QColor>("legend");
    QTest::addColumn<QColor>("label");  // invalid: the default text colour
    QTest::newRow("Line 1") << 0 << QColor(0, 0, 255) << QColor(0, 0, 192);
    QTest::newRow("Line 2") << 1 << QColor(255, 0, 0) << QColor(192, 0, 0);
    QTest::newRow("Line 3") << 2 << QColor(0, 128, 0) << QColor(0, 128, 0);
    QTest::newRow("Line 4") << 3 << QColor(192, 0, 192) << QColor(192, 0, 192);
    QTest::newRow("Line 5") << 4 << QColor(0, 0, 0) << QColor();
  }
  void lineColours() {
    QFETCH(int, line);
    QFETCH(QColor, legend);
    QFETCH(QColor, label);
    Harness h;
    // Fifty records at the constant 7.25 give a flat trace: one coloured pixel per column across
    // the whole width, in exactly one row at the last column.
    h.Load({0, 1}, 50, [](int, int) { return 0; });
    h.Linear(1, 7.25, 0);
    FrmGraph* w = h.Graph(line, 1);
    // The default is read from a fresh QLabel, so the expected colour follows whatever style the
    // test runs under.
    const QColor expected = label.isValid() ? label : QLabel().palette().color(QPalette::WindowText);
    QCOMPARE(h.Label("lblGph1", line)->palette().color(QPalette::WindowText), legend);
    QCOMPARE(h.Label("lblCnl", line)->palette().color(QPalette::WindowText), expected);
    QCOMPARE(h.Label("lblUnits", line)->palette().color(QPalette::WindowText), expected);
    const QImage& img = w->PlotImage();
    QCOMPARE(CountOf(img, kTraceColours[line]), img.width());
    QCOMPARE(RowsIn(img, img.width() - 1, kTraceColours[line]).size(), 1);
  }
  // A refused build empties the plot, says why and keeps every label of the
  // build before, "Clear Graph" or not.
  void refusedBuild_data() {
    QTest::addColumn<bool>("tlm");  // a TLM capture loaded; else nothing selected
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("errorIcon");
    const QString channel = QStringLiteral("No Channels selected to Graph"), error = QStringLiteral("Channel Error");
    QTest::newRow("nothing selected") << false << false << channel << error << true;
    QTest::newRow("cleared, nothing selected") << false << true << channel << error << true;
    QTest::newRow("TLM capture loaded") << true << false << QStringLiteral("No WOD File has been loaded.")
                                        << QStringLiteral("No Data Available") << false;
  }
  void refusedBuild() {
    QFETCH(bool, tlm);
    QFETCH(bool, cleared);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(bool, errorIcon);
    Harness h;
    // A good build comes first so the plot and the labels have something to lose. The values rise
    // with k, so the plot is not empty.
    h.Load({0, 1}, 20, [](int k, int) { return k; });
    h.Linear(0, 5, 0.25);
    h.Graph(0, 0);
    QVERIFY(!h.PlotEmpty());
    // After Clear the labels are already empty, and the refused build must leave them that way.
    if (cleared) h.Clear();
    const auto labels = [&h] { return h.Texts("lblCnl") + h.Texts("lblUnits") + h.Texts("lblX") + h.Texts("lblY"); };
    const QStringList before = labels();
    // This switches the loaded kind to TLM, which yields the "No WOD File" refusal with no icon.
    // The else branch drops list 0, the only channel chosen by Graph(0, 0), so nothing is
    // selected.
    if (tlm)  // the store holds frames, which are no WOD records
      h.state.loaded.gLoadedKind = DataKind::Tlm;
    else
      h.Select(0, -1);
    h.Build();
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(h.fake.messages.shown[0].text), text);
    QCOMPARE(QString::fromStdString(h.fake.messages.shown[0].title), title);
    QCOMPARE(h.fake.messages.shown[0].icon, errorIcon ? MessageIcon::Error : MessageIcon::None);
    QVERIFY(h.PlotEmpty());
    QCOMPARE(labels(), before);
  }
  void axisLabels_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QStringList>("times");
    // The quarter points fall 10 seconds or more away from the turn of a minute.
    const auto row = [](const char* tag, QDate day, QTime time, int count, int interval, const char* times) {
      // Each row's "times" splits on '|' into the five lblX texts. The first and last add the
      // date; the first shows its time unpadded.
      QTest::newRow(tag) << day << time << count << interval << QString::fromLatin1(times).split(QLatin1Char('|'));
    };
    // The span is count × interval: 100 × 433 s = 43300 s, or 12 h 1 m 40 s. Quarters of it fall
    // at 12:05:25, 15:05:50, 18:06:15 and 21:06:40 from 9:05:00, and the seconds are dropped, so
    // 15:05:50 shows as 15:05.
    row("a morning in March", {2021, 3, 8}, {9, 5}, 100, 433, "08.03.2021- 9:5|12:05|15:05|18:06|08.03.2021- 21:06");
    // 2 × 120 s = 4 min from 23:59:20. The end at 00:03:20 falls on the next day, so the last
    // label carries 01.01.2000.
    row("over the new year", {1999, 12, 31}, {23, 59, 20}, 2, 120,
        "31.12.1999- 23:59|00:00|00:01|00:02|01.01.2000- 00:03");
    row("one record", {1970, 1, 2}, {1, 0, 10}, 1, 3600, "02.01.1970- 1:0|01:15|01:30|01:45|02.01.1970- 02:00");
    // With no records the span is zero, so all five labels show the start time.
    row("no records", {2001, 7, 4}, {14, 30, 30}, 0, 60, "04.07.2001- 14:30|14:30|14:30|14:30|04.07.2001- 14:30");
  }
  void axisLabels() {
    QFETCH(QDate, day);
    QFETCH(QTime, time);
    QFETCH(int, count);
    QFETCH(int, interval);
    QFETCH(QStringList, times);
    Harness h;
    h.Load(
        {0}, count, [](int, int) { return 0; }, DateOf(day, time), interval);
    h.Linear(0, 7.5, 0);
    h.Graph(0, 0);
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.Texts("lblX"), times);
    // The value labels stay the same fixed set whatever the data; the constant 7.5 is not fitted.
    QCOMPARE(h.Texts("lblY"), kFixedValueLabels);
    QCOMPARE(h.PlotEmpty(), count < 2);  // fewer than two records make no segment
  }
  void clearEmptiesSelectionsLabelsAndPlot() {
    Harness h;
    h.Load({0, 1, 2}, 10, [](int k, int) { return k; });
    h.Linear(1, 5, 0.5);
    h.Open();
    h.Select(4, 2);
    h.Graph(0, 1);
    // chkX is turned off before Clear to show that Clear leaves the grid toggles, and the lines
    // they hide, as they were.
    h.Box("chkX")->setChecked(false);
    QVERIFY(!h.Texts("lblX")[0].isEmpty() && !h.Texts("lblCnl")[4].isEmpty() && !h.PlotEmpty());
    h.Clear();
    for (int j = 0; j < 5; ++j) QCOMPARE(h.List(j)->currentIndex(), -1);
    // Clear drops the selections but keeps the list items: all three ids remain.
    QCOMPARE(h.List(4)->count(), 3);
    for (const char* base : {"lblCnl", "lblUnits", "lblX", "lblY"}) QCOMPARE(h.Texts(base), QStringList(5, QString()));
    QVERIFY(h.PlotEmpty());
    QVERIFY(!h.Box("chkX")->isChecked() && h.Box("chkY")->isChecked());
    QVERIFY(h.PlotBox()->findChild<QWidget*>(QStringLiteral("linex2"))->isHidden());
    QVERIFY(h.PlotBox()->findChild<QWidget*>(QStringLiteral("liney2"))->isVisible());
  }
  // "Show X Lines" shows and hides the vertical grid lines, "Show Y Lines"
  // the horizontal ones; the traces stay as drawn.
  void gridToggles() {
    Harness h;
    // Values cycling through k % 11 give a trace that varies, so a grid line crossing it would
    // show.
    h.Load({0}, 30, [](int k, int) { return k % 11; });
    h.Linear(0, 5, 0.5);
    FrmGraph* w = h.Graph(0, 0);
    // copy() gives a separate baseline image that later drawing into the window cannot change.
    const QImage traces = w->PlotImage().copy();
    const auto line = [&h](const char* base, int n) {
      return h.PlotBox()->findChild<QWidget*>(QLatin1String(base) + QString::number(n));
    };
    // Each pass holds the box, the grid lines it controls and the lines of the other axis, which
    // must stay visible.
    for (const auto& [box, lines, others] : {std::array{"chkX", "linex", "liney"}, {"chkY", "liney", "linex"}}) {
      // A point a fifth along the second line, where no other grid line
      // crosses; shown, the line covers the plot there.
      const QRect l = line(lines, 2)->geometry();
      // Subtracting the contents rect's origin turns picGraphBox coordinates into plot-image
      // coordinates, which matches the equal sizes checked in windowAsDesigned.
      const QPoint at = l.topLeft() + QPoint(l.width() / 5, l.height() / 5) - h.PlotBox()->contentsRect().topLeft();
      QVERIFY2(Rgb(h.PlotInPicture(), at.x(), at.y()) != Rgb(traces, at.x(), at.y()), box);
      h.Box(box)->click();
      QVERIFY(!h.Box(box)->isChecked());
      for (int n = 1; n <= 3; ++n) QVERIFY2(line(lines, n)->isHidden() && line(others, n)->isVisible(), box);
      // Hiding grid lines never redraws the plot image; only the composed picture changes at that
      // point.
      QCOMPARE(w->PlotImage(), traces);
      QCOMPARE(Rgb(h.PlotInPicture(), at.x(), at.y()), Rgb(traces, at.x(), at.y()));
      // The second click shows the lines again, so the next pass and the final check start from
      // the full grid.
      h.Box(box)->click();
      for (int n = 1; n <= 3; ++n) QVERIFY2(line(lines, n)->isVisible(), box);
    }
    QCOMPARE(w->PlotImage(), traces);
  }
};

}  // namespace
}  // namespace pindaro

// The class registers under its file name stripped of folder and extension, "graph_window_test",
// which is the name given to gui_tests to run it.
PINDARO_GUI_TEST(pindaro::GraphWindowTest)
#include "graph_window_test.moc"
