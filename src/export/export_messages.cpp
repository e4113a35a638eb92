/*
 * Turns a failed export into the error message the user sees, under the title of the format that
 * was being written.
 */
#include "export/export_messages.h"

#include <cstring>
#include <string>

namespace pindaro {

UserMessage ExportFailureMessage(const ExportError& error, std::string_view title) {
  if (error.kind == ExportErrorKind::Open)
    return UserMessage{std::string(kOpenOutputText), std::string(title), MessageIcon::Error};
  // A write failure gives the path and the system's description of its errno, with the sentence
  // closed by a full stop.
  return UserMessage{"Unable to write the file " + error.path + ":\n" + std::strerror(error.err) + ".",
                     std::string(title), MessageIcon::Error};
}

}  // namespace pindaro
