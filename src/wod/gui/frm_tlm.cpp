#include "wod/gui/frm_tlm.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <string>
#include <vector>

#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/level_look.h"
#include "ui/window_places.h"
#include "wod/gui/wod_windows.h"

namespace pindaro {
namespace {

constexpr int kLineWidthTwips = 2535;
constexpr int kLineHeightTwips = 255;

constexpr ControlSpec kControls[] = {
    // clang-format off
    {.name = "lblTLMtime", .kind = ControlKind::Label, .text = "Telemetry Time",
     .left = 480, .top = 240, .width = 2535, .height = 255, .align = Align::Center},
    {.name = "lblTLMWhich", .kind = ControlKind::Label,
     .left = 3360, .top = 240, .width = 2415, .height = 255},
    {.name = "cmdTLMClose", .kind = ControlKind::Button, .text = "Close",
     .left = 8640, .top = 6360, .width = 1095, .height = 495},
    {.name = "cmdShowGuages", .kind = ControlKind::Button, .text = "Show Gauges",
     .toolTip = "Shows the chosen channels as gauges", .left = 8640, .top = 5640, .width = 1215, .height = 495},
    // clang-format on
};

// The lines are set in "Terminal" 6 pt bold. Its fixed-pitch stand-ins are
// hard to read at 6 pt, so they are scaled up as far as a 31-character line (a
// 21-character description with its value and units) still fits one label.
QFont LineFont() {
  const int width = TwipsToPixels(kLineWidthTwips) - 1;
  const int height = TwipsToPixels(kLineHeightTwips);
  const QString probe(31, QLatin1Char('M'));
  for (double size = 7.5; size > 6; size -= 0.5) {
    const QFont font = ProgramFont(FontKind::Terminal, size, true);
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(probe) <= width && fm.height() <= height) return font;
  }
  return ProgramFont(FontKind::Terminal, 6, true);
}

// The fixed controls, the lines lblTLM(0) ... in three columns of 25, 25 and
// 19, then the toggle, whose caption names the display the next click selects.
ControlTable MakeControls() {
  ControlTable t;
  for (const ControlSpec& c : kControls) t.Add(c);
  for (int j = 0; j < kEchoLines; ++j) {
    const int column = j < 25 ? 0 : (j < 50 ? 1 : 2);
    const int row = j - 25 * column;
    // clang-format off
    t.Add({.name = t.Indexed("lblTLM", j), .kind = ControlKind::Label, .text = "---",
           .left = 480 + 2760 * column, .top = 720 + 240 * row, .width = kLineWidthTwips,
           .height = kLineHeightTwips});
  }
  t.Add({.name = "cmdToggle", .kind = ControlKind::WrappingButton, .text = "Show Raw Value",
         .left = 8880, .top = 600, .width = 975, .height = 855, .font = FontKind::Sans, .pointSize = 9.75,
         // clang-format on
         .bold = true});
  return t;
}

}  // namespace

FrmTLM::FrmTLM(AppContext& app, WodWindows& windows) {
  setObjectName(QStringLiteral("frmTLM"));
  setWindowTitle(QStringLiteral("Echo TLM"));
  setWindowIcon(ProgramIcon(IconKind::EchoPanel));
  setAttribute(Qt::WA_DeleteOnClose);
  ReleaseOnClose(this, windows.frmTLM);
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("frmTLMClient"));
  client->setFont(ProgramFont(FontKind::Sans));
  setCentralWidget(client);
  const ControlTable controls = MakeControls();
  BuildControls(client, controls.Controls());

  const QFont lineFont = LineFont();
  const QColor activeBorder = palette().color(QPalette::Active, QPalette::Window).darker(112);
  for (int j = 0; j < kEchoLines; ++j) {
    QLabel* label = client->findChild<QLabel*>(IndexedName("lblTLM", j));
    label->setFont(lineFont);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (j < 3) {
      QPalette pal = label->palette();
      pal.setColor(QPalette::Window, activeBorder);
      label->setPalette(pal);
      label->setAutoFillBackground(true);
    }
    lines_[static_cast<std::size_t>(j)] = label;
  }

  cmdToggle_ = client->findChild<QPushButton*>(QStringLiteral("cmdToggle"));
  connect(cmdToggle_, &QPushButton::clicked, this, &FrmTLM::OnToggleClicked);
  connect(client->findChild<QPushButton*>(QStringLiteral("cmdTLMClose")), &QPushButton::clicked, this, &QWidget::close);
  connect(client->findChild<QPushButton*>(QStringLiteral("cmdShowGuages")), &QPushButton::clicked, &windows,
          &WodWindows::gaugesRequested);

  SetClientSizeTwips(this, 10080, 7185, false);
  // Limits reloaded while the panel is up judge its record again.
  connect(&app.dataEvents, &DataEvents::limitsChanged, this, [&app, &windows] { ShowEchoChannels(app, windows); });
}

void FrmTLM::OnToggleClicked() {
  // The caption names the display the next click selects; the lines follow at
  // the next move of the WOD Data File window.
  rawDisplay_ = !rawDisplay_;
  cmdToggle_->setText(rawDisplay_ ? QStringLiteral("Show TLM Value") : QStringLiteral("Show Raw Value"));
}

void FrmTLM::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    // Centred on its first show, unless it comes back where it was left.
    if (QScreen* s = screen(); s != nullptr && !HasRestoredPlace(this)) {
      const QRect area = s->availableGeometry();
      move(area.center() - QPoint(width() / 2, height() / 2));
    }
  }
  QMainWindow::showEvent(event);
}

void ShowEchoChannels(AppContext& app, WodWindows& windows) {
  if (!app.state.loaded.HasWodData()) return;
  FrmTLM* panel = EnsureWindow(windows.frmTLM, [&] { return new FrmTLM(app, windows); });
  const bool raw = panel->RawDisplay();

  const std::vector<EchoChannelValue> lines = EchoChannelValues(app.state);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    QLabel* line = panel->Line(static_cast<int>(i));
    const EchoLineShown shown = ShowEchoLine(lines[i], raw, app.state.calibration.gLimits);
    line->setText(QString::fromStdString(shown.text));
    // Cleared again by a later record whose value is finite and within limits.
    line->setToolTip(QString::fromStdString(shown.note));
    ShowValueLook(line, shown.level.value_or(LimitLevel::Ok));
  }
}

}  // namespace pindaro
