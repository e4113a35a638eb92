// How a shown value wears its level against the channel's limits, and how a
// value that is older than what it stands beside looks: the same everywhere a
// value is shown, so an operator learns it once.
#pragma once

#include <QColor>

#include "core/limits.h"

class QLabel;

namespace pindaro {

// The grounds of the two levels: red as alarms are drawn, yellow as warnings.
// Red is dark under white text and yellow light under black, so the two stay
// apart in grey as well.
inline const QColor kRedGround{0xB0, 0x00, 0x00};
inline const QColor kYellowGround{0xFF, 0xD7, 0x00};
QColor LevelGround(LimitLevel level);  // invalid for ok

// Gives the label the look of `level` (a coloured ground and a bold type) and,
// when `dimmed`, of an older value (grey or italic type). Ok and not dimmed
// bring back the look the label had before its first call.
void ShowValueLook(QLabel* label, LimitLevel level, bool dimmed = false);

}  // namespace pindaro
