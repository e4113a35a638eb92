// The SHA-256 digest of a file's content, by which the archive knows a file
// it has already taken whole without reading its rows. A digest made to
// collide would have a changed file taken as kept: a cryptographic one rules
// that out, and hashes faster than the file is read.
#pragma once

#include <memory>

#include "core/shared_state.h"

struct evp_md_ctx_st;

namespace pindaro {

class ContentDigest {
 public:
  ContentDigest();
  ~ContentDigest();
  ContentDigest(const ContentDigest&) = delete;
  ContentDigest& operator=(const ContentDigest&) = delete;

  // The bytes may come in pieces of any size: the digest is the same.
  void Add(ByteView bytes);
  // The 32 bytes of the digest; the digest takes no more bytes after it.
  ByteString Finish();

 private:
  struct Free {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> context_;
};

}  // namespace pindaro
