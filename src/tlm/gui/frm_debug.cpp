#include "tlm/gui/frm_debug.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "tlm/gui/tlm_windows.h"
#include "ui/controls.h"

namespace pindaro {
namespace {

const ControlSpec kControls[] = {
    // clang-format off
    {.name = "DebugBox", .kind = ControlKind::TextBox, .text = "Label1",
     .left = 0, .top = 0, .width = 5400, .height = 6000, .font = FontKind::Fixed},
    // clang-format on
};

// The first source character may be any code from 1 to 127. Controls among
// them are shown as their Unicode pictures, so that every frame keeps exactly
// one line and nothing in a capture can move the text around.
void AppendShown(QString& out, const std::string& line) {
  for (const char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20) {
      out += QChar(static_cast<char16_t>(0x2400 + c));
    } else if (c == 0x7F) {
      out += QChar(static_cast<char16_t>(0x2421));
    } else {
      out += QLatin1Char(static_cast<char>(c));
    }
  }
}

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
  box_ = client->findChild<QPlainTextEdit*>(QStringLiteral("DebugBox"));
  box_->setReadOnly(true);
  // Read-only, but the keys a reader pages and copies with still work.
  box_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box_->setLineWrapMode(QPlainTextEdit::NoWrap);
  box_->setUndoRedoEnabled(false);
  // The list grows with the window; a resizable window suits a log.
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box_);
  SetClientSizeTwips(this, 5400, 6000, /*fixed=*/false);
}

void FrmDebug::AppendLines(std::span<const std::string> lines) {
  if (lines.empty()) return;
  QString text;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  text.reserve(static_cast<qsizetype>(size));
  for (const std::string& line : lines) {
    AppendShown(text, line);
    text += QLatin1Char('\n');
  }
  // Follow the end of the list while the user has not scrolled away from it.
  QScrollBar* bar = box_->verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum();
  QTextCursor cursor(box_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  if (atEnd) bar->setValue(bar->maximum());
}

QString FrmDebug::Text() const { return box_->toPlainText(); }

FrmDebug* ShowDebugScreen(TlmWindows& windows) {
  return ShowWindow(windows.frmDebug, [&windows] { return new FrmDebug(windows); });
}

}  // namespace pindaro
