// A 128-bit digest of a file's content, by which the archive knows a file it
// has already taken whole without reading its rows. Its value is the same on
// every machine (the bytes are taken as little-endian words), as the archive
// keeps it; it is no defence against a file made to collide.
#pragma once

#include <array>
#include <cstdint>

#include "core/shared_state.h"

namespace pindaro {

class ContentDigest {
 public:
  // The bytes may come in pieces of any size: the digest is the same.
  void Add(ByteView bytes);
  ByteString Finish() const;

 private:
  void Block(const std::uint8_t* p);
  std::uint64_t h1_ = 0x9E3779B97F4A7C15ULL, h2_ = 0xC2B2AE3D27D4EB4FULL;
  std::uint64_t length_ = 0;
  std::array<std::uint8_t, 16> tail_{};
  std::size_t tailSize_ = 0;
};

}  // namespace pindaro
