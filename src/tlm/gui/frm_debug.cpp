#include "tlm/gui/frm_debug.h"

#include <QVBoxLayout>

#include "tlm/gui/debug_lines_model.h"
#include "tlm/gui/tlm_windows.h"
#include "ui/controls.h"
#include "ui/line_view.h"

namespace pindaro {
namespace {

const ControlSpec kControls[] = {
    // clang-format off
    {.name = "DebugBox", .kind = ControlKind::ListView,
     .left = 0, .top = 0, .width = 5400, .height = 6000, .font = FontKind::Fixed},
    // clang-format on
};

}  // namespace

FrmDebug::FrmDebug(TlmWindows& windows) {
  setObjectName(QStringLiteral("frmDebug"));
  setWindowTitle(QStringLiteral("Debug Screen"));
  setAttribute(Qt::WA_DeleteOnClose);
  ReleaseOnClose(this, windows.frmDebug);
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("frmDebugClient"));
  client->setFont(ProgramFont(FontKind::Sans));
  setCentralWidget(client);
  BuildControls(client, kControls);
  box_ = client->findChild<LineView*>(QStringLiteral("DebugBox"));
  model_ = new DebugLinesModel(QStringLiteral("Label1"), this);
  box_->setModel(model_);
  // The list grows with the window; a resizable window suits a log.
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box_);
  SetClientSizeTwips(this, 5400, 6000, /*fixed=*/false);
}

// The view follows the end of the list while the user has not scrolled away
// from it.
void FrmDebug::AppendLines(LineList&& lines) { model_->Append(std::move(lines)); }

QString FrmDebug::Text() const { return model_->Text(); }

FrmDebug* ShowDebugScreen(TlmWindows& windows) {
  return ShowWindow(windows.frmDebug, [&windows] { return new FrmDebug(windows); });
}

}  // namespace pindaro
