/*
 * Lets a joiner prove that it knows the session password: one side makes a random nonce, the other
 * answers with a keyed hash of it, and the first recomputes the hash and compares. Both directions
 * share Prove, so the two proofs have the same layout.
 */
#include "net/session_password.h"

#include <sys/random.h>

#include <cerrno>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

bool MakeSessionNonce(SessionNonce& out) {
    size_t filled = 0;
    while (filled < out.size()) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from what is already filled.
        const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

namespace {

bool Prove(std::string_view password, const SessionNonce& nonce, SessionProof& proof) {
    // SHA-256 yields 32 bytes; the other 32 of the 64-byte field keep this zero, and the
    // comparison covers them too.
    proof.fill(0);
    unsigned int length = 0;
    // An empty key still needs a valid pointer.
    static const char kEmpty = 0;
    return HMAC(EVP_sha256(), password.empty() ? &kEmpty : password.data(), static_cast<int>(password.size()),
                nonce.data(), nonce.size(), proof.data(), &length) != nullptr;
}

}  // namespace

SessionProof ProveSessionPassword(std::string_view password, const SessionNonce& nonce) {
    SessionProof proof;
    Prove(password, nonce, proof);
    return proof;
}

bool CheckSessionPassword(std::string_view password, const SessionNonce& nonce, const SessionProof& answer) {
    SessionProof expected;
    // A failed hash must not leave two all-zero proofs that compare equal.
    const bool same = Prove(password, nonce, expected) &&
                      CRYPTO_memcmp(expected.data(), answer.data(), expected.size()) == 0;
    // Wipes the expected proof from the stack. A plain fill just before returning could be
    // optimized away.
    OPENSSL_cleanse(expected.data(), expected.size());
    return same;
}
