/*
 * Builds the error message an export shows when it meets a non-finite value, and the tool tip for
 * a panel that shows the raw count in its place.
 */
#include "export/finite_values.h"

#include "core/text.h"

namespace pindaro {

UserMessage NonFiniteValueMessage(const NonFiniteValue& where, std::string_view title) {
  std::string text(where.recordWord);
  // Capitalises the record word so it can open the sentence: "frame" becomes "Frame".
  if (!text.empty()) text[0] = static_cast<char>(text[0] - 'a' + 'A');
  text += ' ' + std::to_string(where.record) + ", channel " + where.channel + ": the calibration gives " +
          PlainForm(where.value) + " for raw count " + std::to_string(where.raw) +
          ", which is no number the file can hold; nothing was written.";
  return UserMessage{std::move(text), std::string(title), MessageIcon::Error};
}

std::string NonFiniteValueNote(std::int64_t raw) {
  return "The calibration gives no finite value for raw count " + std::to_string(raw) + "; the raw count is shown.";
}

}  // namespace pindaro
