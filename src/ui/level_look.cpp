/*
 * Gives a label the look of a limit level and of an older value. On the first call that changes
 * anything, the label's own palette, font and fill are stored as dynamic properties. Every later
 * call rebuilds the look from that stored original, so looks never pile up, and Ok with no dimming
 * restores it exactly.
 */
#include "ui/level_look.h"

#include <QLabel>
#include <QVariant>

namespace pindaro {
namespace {

// The label's own look, kept the first time a level is shown on it.
constexpr const char* kRestPalette = "pindaroRestPalette";
constexpr const char* kRestFont = "pindaroRestFont";
constexpr const char* kRestFill = "pindaroRestFill";

}  // namespace

// A level that is neither red nor yellow returns an invalid QColor.
QColor LevelGround(LimitLevel level) {
  if (IsRed(level)) return kRedGround;
  if (IsYellow(level)) return kYellowGround;
  return {};
}

void ShowValueLook(QLabel* label, LimitLevel level, bool dimmed) {
  // A label that is only ever shown as Ok and undimmed is never touched and stores nothing.
  if (!label->property(kRestPalette).isValid()) {
    if (level == LimitLevel::Ok && !dimmed) return;
    label->setProperty(kRestPalette, QVariant::fromValue(label->palette()));
    label->setProperty(kRestFont, QVariant::fromValue(label->font()));
    label->setProperty(kRestFill, label->autoFillBackground());
  }
  auto palette = label->property(kRestPalette).value<QPalette>();
  auto font = label->property(kRestFont).value<QFont>();
  bool fill = label->property(kRestFill).toBool();
  if (level != LimitLevel::Ok) {
    palette.setColor(QPalette::Window, LevelGround(level));
    palette.setColor(QPalette::WindowText, IsRed(level) ? QColor(Qt::white) : QColor(Qt::black));
    font.setBold(true);
    fill = true;
  }
  if (dimmed) {
    // A levelled value keeps its ground and says its age by the slant alone.
    if (level == LimitLevel::Ok) {
      // Dimmed Ok text takes the midpoint of the text and ground colours; for example, black on
      // white gives (127, 127, 127).
      const QColor text = palette.color(QPalette::WindowText);
      const QColor ground = palette.color(QPalette::Window);
      palette.setColor(QPalette::WindowText,
                       QColor((text.red() + ground.red()) / 2, (text.green() + ground.green()) / 2,
                              (text.blue() + ground.blue()) / 2));
    }
    font.setItalic(true);
  }
  label->setPalette(palette);
  label->setFont(font);
  label->setAutoFillBackground(fill);
}

}  // namespace pindaro
