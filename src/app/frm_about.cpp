/*
 * Builds the About box from a table of control specs, then adjusts the controls that table cannot
 * describe: the four lines around the version and date, the date label and the boxed note.
 * BuildDateText turns the compiler's build date into year-month-day for the date label. The client
 * area is given a fixed size once everything is built, and ShowAbout hands construction to
 * ShowWindow through a guarded pointer that the caller keeps.
 */
#include "app/frm_about.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>

#include "ui/controls.h"

namespace pindaro {
namespace {

constexpr QRgb kBlue = 0x0000FF, kGreen = 0x008000, kDarkBlue = 0x0000C0;

constexpr ControlSpec kControls[] = {
    // clang-format off
    {.name = "Label1", .kind = ControlKind::Label, .text = "Pindaro", .left = 840, .top = 0, .width = 2775,
     .height = 495, .align = Align::Center, .color = kBlue, .pointSize = 9.75, .bold = true},
    {.name = "lblVer", .kind = ControlKind::Label, .text = "Version " PINDARO_VERSION, .left = 1320, .top = 720,
     .width = 1815, .height = 255, .align = Align::Center, .color = kGreen, .pointSize = 12, .bold = true},
    {.name = "lblDate", .kind = ControlKind::Label, .left = 1680, .top = 1080, .width = 1095, .height = 255,
     .align = Align::Center},
    {.name = "Line1", .kind = ControlKind::Line, .left = 1080, .top = 600, .width = 3360, .height = 600},
    {.name = "Line2", .kind = ControlKind::Line, .left = 1080, .top = 600, .width = 1080, .height = 1440},
    {.name = "Line3", .kind = ControlKind::Line, .left = 3360, .top = 600, .width = 3360, .height = 1440},
    {.name = "Line4", .kind = ControlKind::Line, .left = 1080, .top = 1440, .width = 3360, .height = 1440},
    {.name = "lblby", .kind = ControlKind::Label, .text = "Written for the telemetry of the satellite Echo",
     .left = 120, .top = 1680, .width = 4335, .height = 255, .align = Align::Center},
    {.name = "blbName", .kind = ControlKind::Label, .text = "The Pindaro developers", .left = 600, .top = 1920,
     .width = 3135, .height = 255, .align = Align::Center, .color = kDarkBlue, .pointSize = 9.75, .bold = true},
    {.name = "lblDonation", .kind = ControlKind::Label,
     .text = "Free software for radio amateurs and satellite operators. Reports and sample files are welcome.",
     .left = 480, .top = 2400, .width = 3375, .height = 735, .align = Align::Center, .border = true},
    // clang-format on
};

// The rectangle around version and date: lit from the top left, so the far
// edges take the highlight-text colour.
void StyleFrameLines(QWidget* client) {
  const QColor dark = client->palette().color(QPalette::WindowText);
  const QColor light = client->palette().color(QPalette::HighlightedText);
  for (const char* name : {"Line1", "Line2", "Line3", "Line4"}) {
    auto* line = client->findChild<QFrame*>(QString::fromLatin1(name));
    // Only Line3 and Line4 count as far edges; Line1 and Line2 take the text colour.
    const bool farEdge = line->objectName() == QStringLiteral("Line3") || line->objectName() == QStringLiteral("Line4");
    QPalette pal = line->palette();
    pal.setColor(QPalette::WindowText, farEdge ? light : dark);
    line->setPalette(pal);
    line->setLineWidth(2);
    // Each line is trimmed to 2 pixels across its run: a horizontal line keeps its width and loses
    // height, a vertical one the reverse.
    QRect r = line->geometry();
    // clang-format off
    if (line->frameShape() == QFrame::HLine) r.setHeight(2); else r.setWidth(2);
    // clang-format on
    line->setGeometry(r);
  }
}

}  // namespace

QString BuildDateText(const char* compilerDate) {
  // __DATE__ is "Mmm dd yyyy", the day padded with a blank.
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QString text = QString::fromLatin1(compilerDate);
  // Stays 0 when no month name matches, which gives "yyyy-00-dd".
  int month = 0;
  // No break is needed: the twelve abbreviations are distinct, so at most one of them matches.
  for (int m = 0; m < 12; ++m)
    if (text.startsWith(QLatin1String(kMonths[m]))) month = m + 1;
  // "Dec  5 2026" gives mid(4, 2) = " 5", trimmed and read as 5, padded back to "05".
  const int day = text.mid(4, 2).trimmed().toInt();
  const QString year = text.mid(7, 4);
  // "Dec 12 2026" traces to month 12, day 12, year "2026", giving "2026-12-12".
  return QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

FrmAbout::FrmAbout() {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About Pindaro"));
  // Closing destroys the box, and a QPointer holder then reads null, so the next ShowAbout builds
  // a new box.
  setAttribute(Qt::WA_DeleteOnClose);
  // Title, system menu and close only; with no minimize or maximize button the fixed size set
  // below cannot be changed from the title bar.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(ProgramFont(FontKind::Sans));  // the lines are sized for it
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("frmAboutClient"));
  setCentralWidget(client);
  BuildControls(client, kControls);
  // Must follow BuildControls, since it finds the lines by the names the table gives them.
  StyleFrameLines(client);

  auto* date = client->findChild<QLabel*>(QStringLiteral("lblDate"));
  // lblDate has no text in the table; it is filled here from the compiler date.
  date->setText(BuildDateText());
  auto* note = client->findChild<QLabel*>(QStringLiteral("lblDonation"));
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignCenter);
  note->setFrameStyle(QFrame::Box | QFrame::Plain);
  // A dark background with light text keeps the note readable in any theme.
  QPalette pal = note->palette();
  // The window's text and background colours are swapped for the note alone.
  pal.setColor(QPalette::Window, palette().color(QPalette::WindowText));
  pal.setColor(QPalette::WindowText, palette().color(QPalette::Window));
  note->setPalette(pal);
  note->setAutoFillBackground(true);

  // The menu bar's only entry is itself the command.
  QAction* exit = menuBar()->addAction(QStringLiteral("&Exit"));
  exit->setObjectName(QStringLiteral("Exit"));
  connect(exit, &QAction::triggered, this, &QWidget::close);

  // The client size is set last, after the menu bar exists, so the menu bar is not counted in it.
  SetClientSizeTwips(this, 4560, 3270, /*fixed=*/true);
}

FrmAbout* ShowAbout(QPointer<FrmAbout>& holder) {
  return ShowWindow(holder, [] { return new FrmAbout(); });
}

}  // namespace pindaro
