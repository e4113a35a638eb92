/*
 * Shows the coefficient listing in a read-only, non-wrapping text box. The constructor builds the
 * controls and menus from the tables below, sizes the window and places it, and fills the box once
 * from ListCoefficients of the shared calibration. The Exit button and the Exit menu item both
 * close the window, and WA_DeleteOnClose makes closing delete it. ShowCoeffView passes ShowWindow
 * the form's slot in `windows` and a lambda that builds a new form.
 */
#include "calibration/gui/frm_coeff_view.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include "calibration/coefficients.h"
#include "ui/app_context.h"
#include "ui/controls.h"

namespace pindaro {
namespace {

// The names here are what the findChild calls in the constructor look up, so renaming one breaks
// those lookups.
constexpr ControlSpec kControls[] = {
    // clang-format off
    {.name = "txtCoeff", .kind = ControlKind::TextBox, .left = 600, .top = 480, .width = 11055, .height = 7215,
     .font = FontKind::Fixed, .pointSize = 9.75},
    {.name = "cmdExit", .kind = ControlKind::Button, .text = "Exit", .left = 5880, .top = 0, .width = 735,
     .height = 375, .font = FontKind::Sans, .pointSize = 8.25},
    {.name = "lblRudakCoeff", .kind = ControlKind::Label, .left = 1440, .top = 0, .width = 975, .height = 255,
     .color = 0x0000FF, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    // clang-format on
};

// "mnuCloseForm" must match the findChild lookup that connects it to close.
constexpr MenuSpec kMenus[] = {
    {"File", "&File", 0},
    {"mnuCloseForm", "&Exit", 1},
};

}  // namespace

FrmCoeffView::FrmCoeffView(AppContext& app) {
  setObjectName(QStringLiteral("frmCoeffView"));
  setWindowTitle(QStringLiteral("Rudak Coefficients"));
  // Qt deletes the form once it closes, whichever of the two exit paths closed it.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("frmCoeffViewClient"));
  client->setFont(ProgramFont(FontKind::Fixed, 9.75));
  setCentralWidget(client);
  BuildControls(client, kControls);
  BuildMenus(menuBar(), kMenus);
  // The size is taken as the client area so the whole text box shows.
  SetClientSizeTwips(this, 11790, 7785, /*fixed=*/false);
  move(TwipsToPixels(60), TwipsToPixels(630));

  // Depends on "txtCoeff" being created by BuildControls from kControls.
  auto* text = client->findChild<QPlainTextEdit*>(QStringLiteral("txtCoeff"));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Giving the text box the button colour as its base makes the read-only box look like the panel
  // around it.
  QPalette pal = text->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  text->setPalette(pal);

  connect(client->findChild<QPushButton*>(QStringLiteral("cmdExit")), &QPushButton::clicked, this, &QWidget::close);
  connect(findChild<QAction*>(QStringLiteral("mnuCloseForm")), &QAction::triggered, this, &QWidget::close);

  // Load: the listing is built once per opening.
  client->findChild<QLabel*>(QStringLiteral("lblRudakCoeff"))->setText(QStringLiteral("Echo"));
  QString listing = QString::fromStdString(ListCoefficients(app.state.calibration));
  // Every line, the last included, ends with its line break, as in the listing text.
  listing.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text->setPlainText(listing);
}

FrmCoeffView* ShowCoeffView(AppContext& app, CalibrationWindows& windows) {
  return ShowWindow(windows.frmCoeffView, [&app] { return new FrmCoeffView(app); });
}

}  // namespace pindaro
