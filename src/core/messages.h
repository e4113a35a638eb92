// Messages the core hands to whoever shows them to the user. The core never
// shows anything itself; the windows turn these into message boxes and the
// command-line tool into lines on standard error.
#pragma once

#include <string>

namespace pindaro {

enum class MessageIcon { None, Error };

struct UserMessage {
  std::string text;
  std::string title;
  MessageIcon icon = MessageIcon::None;
};

}  // namespace pindaro
