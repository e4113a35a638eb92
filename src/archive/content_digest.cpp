#include "archive/content_digest.h"

#include <openssl/evp.h>

namespace pindaro {

void ContentDigest::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

ContentDigest::ContentDigest() : context_(EVP_MD_CTX_new()) {
  if (context_ != nullptr) EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr);
}

ContentDigest::~ContentDigest() = default;

void ContentDigest::Add(ByteView bytes) {
  if (context_ != nullptr && !bytes.empty()) EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
}

// Without a context (no memory for one) the digest is empty, which matches
// no file's: the file is then read row by row, as a new one is.
ByteString ContentDigest::Finish() {
  ByteString out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  if (context_ == nullptr || EVP_DigestFinal_ex(context_.get(), out.data(), &size) != 1) size = 0;
  context_.reset();
  out.resize(size);
  return out;
}

}  // namespace pindaro
