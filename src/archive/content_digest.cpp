#include "archive/content_digest.h"

#include <algorithm>

namespace pindaro {

namespace {

constexpr std::uint64_t kC1 = 0x87C37B91114253D5ULL;
constexpr std::uint64_t kC2 = 0x4CF5AD432745937FULL;

std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

std::uint64_t Word(const std::uint8_t* p) {
  std::uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
  return w;
}

std::uint64_t Mix(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xFF51AFD7ED558CCDULL;
  k ^= k >> 33;
  k *= 0xC4CEB93FE53E1A87ULL;
  return k ^ (k >> 33);
}

}  // namespace

void ContentDigest::Block(const std::uint8_t* p) {
  const std::uint64_t k1 = Rotl(Word(p) * kC1, 31) * kC2;
  const std::uint64_t k2 = Rotl(Word(p + 8) * kC2, 33) * kC1;
  h1_ = (Rotl(h1_ ^ k1, 27) + h2_) * 5 + 0x52DCE729;
  h2_ = (Rotl(h2_ ^ k2, 31) + h1_) * 5 + 0x38495AB5;
}

void ContentDigest::Add(ByteView bytes) {
  length_ += bytes.size();
  std::size_t at = 0;
  if (tailSize_ > 0) {
    const std::size_t take = std::min(bytes.size(), tail_.size() - tailSize_);
    std::copy_n(bytes.begin(), take, tail_.begin() + static_cast<std::ptrdiff_t>(tailSize_));
    tailSize_ += take;
    at = take;
    if (tailSize_ < tail_.size()) return;
    Block(tail_.data());
    tailSize_ = 0;
  }
  for (; at + 16 <= bytes.size(); at += 16) Block(bytes.data() + at);
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), tail_.begin());
  tailSize_ = bytes.size() - at;
}

ByteString ContentDigest::Finish() const {
  std::array<std::uint8_t, 16> last{};
  std::copy_n(tail_.begin(), tailSize_, last.begin());
  std::uint64_t h1 = h1_ ^ (Rotl(Word(last.data()) * kC1, 31) * kC2) ^ length_;
  std::uint64_t h2 = h2_ ^ (Rotl(Word(last.data() + 8) * kC2, 33) * kC1) ^ length_;
  h1 += h2;
  h2 += h1;
  h1 = Mix(h1);
  h2 = Mix(h2);
  h1 += h2;
  h2 += h1;
  ByteString out;
  for (const std::uint64_t h : {h1, h2})
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(h >> (8 * i)));
  return out;
}

}  // namespace pindaro
