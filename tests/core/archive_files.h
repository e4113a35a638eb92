// What the archive's tests share: an archive opened on a real file, and a
// WOD record's counts written as the files hold them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <variant>

#include "archive/sqlite_archive.h"

namespace pindaro::testing {

// The archive at `path`, made when missing; none, with the test failed, when
// it cannot be opened.
inline std::unique_ptr<ArchiveStore> OpenArchive(const std::filesystem::path& path) {
  auto opened = OpenSqliteArchive(path.string());
  if (auto* e = std::get_if<ArchiveError>(&opened)) {
    ADD_FAILURE() << e->text;
    return nullptr;
  }
  return std::get<std::unique_ptr<ArchiveStore>>(std::move(opened));
}

// Each count as two bytes, low byte first.
inline ByteString WodCounts(std::initializer_list<int> counts) {
  ByteString out;
  for (const int c : counts) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

}  // namespace pindaro::testing
