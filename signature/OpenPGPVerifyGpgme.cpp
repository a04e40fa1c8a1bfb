/*
 * Checks OpenPGP signatures by running gpg through GPGME. VerifyOpenPGP makes a fresh context for
 * each call and wraps the signature as memory data, with the signed text too for a detached check,
 * then asks GPGME to verify. The engine is checked once, the first time EngineReady runs, which
 * PrepareOpenPGP forces early. Each signature GPGME reports becomes a state and key description,
 * and the heaviest by Weight is copied into the caller's result. GPGME handles are held by
 * unique_ptr types whose deleters release them on every return path.
 */
#include "signature/OpenPGPVerify.h"

#include <gpgme.h>

#include <memory>

// Tells callers that this build checks signatures; the build without GPGME defines it false.
const bool OpenPGPVerifyBuilt = true;

namespace {

struct TContextRelease {
    void operator()(gpgme_ctx_t context) const { gpgme_release(context); }
};
struct TDataRelease {
    void operator()(gpgme_data_t data) const { gpgme_data_release(data); }
};
struct TKeyRelease {
    void operator()(gpgme_key_t key) const { gpgme_key_unref(key); }
};
using TContext = std::unique_ptr<std::remove_pointer_t<gpgme_ctx_t>, TContextRelease>;
using TData = std::unique_ptr<std::remove_pointer_t<gpgme_data_t>, TDataRelease>;
using TKey = std::unique_ptr<std::remove_pointer_t<gpgme_key_t>, TKeyRelease>;

// Whether gpg can be run; asked once, as the answer does not change while the program runs.
bool EngineReady() {
    // A function-local static is set up once, even when several threads call at once.
    // gpgme_check_version(nullptr) initialises the library before any other GPGME call; its return
    // is not needed here.
    static const bool ready = [] {
        gpgme_check_version(nullptr);
        return gpgme_engine_check_version(GPGME_PROTOCOL_OpenPGP) == GPG_ERR_NO_ERROR;
    }();
    return ready;
}

// Returns an empty TData when GPGME cannot make the object, which VerifyOpenPGP reports as out of
// memory.
TData MemoryData(std::string_view bytes) {
    gpgme_data_t data = nullptr;
    // Not copied: the bytes outlive the check.
    if (gpgme_data_new_from_mem(&data, bytes.data(), bytes.size(), 0) != GPG_ERR_NO_ERROR)
        return nullptr;
    return TData(data);
}

// GPGME_VALIDITY_UNKNOWN and any value not listed fall through to Unknown.
TKeyValidity ValidityOf(gpgme_validity_t validity) {
    switch (validity) {
    case GPGME_VALIDITY_ULTIMATE:
        return TKeyValidity::Ultimate;
    case GPGME_VALIDITY_FULL:
        return TKeyValidity::Full;
    case GPGME_VALIDITY_MARGINAL:
        return TKeyValidity::Marginal;
    case GPGME_VALIDITY_NEVER:
        return TKeyValidity::Never;
    case GPGME_VALIDITY_UNDEFINED:
        return TKeyValidity::Undefined;
    case GPGME_VALIDITY_UNKNOWN:
        break;
    }
    return TKeyValidity::Unknown;
}

std::string ErrorText(gpgme_error_t error) {
    return gpgme_strerror(error);
}

// The key's first user id that is not revoked, its validity (the signature's tells full for an
// ultimately trusted key), and its primary key's fingerprint.
void DescribeKey(gpgme_ctx_t context, const char* fingerprint, TListSignature& result) {
    // Set first so that the signature's fingerprint stays when the key cannot be looked up; the
    // key's own fpr replaces it when the key is found.
    result.Fingerprint = fingerprint;
    gpgme_key_t found = nullptr;
    if (gpgme_get_key(context, fingerprint, &found, 0) != GPG_ERR_NO_ERROR || found == nullptr)
        return;
    const TKey key(found);
    if (key->fpr != nullptr)
        result.Fingerprint = key->fpr;
    // The user id's validity overwrites what the signature gave. It stays as the signature's when
    // every user id is revoked or has no text.
    for (gpgme_user_id_t id = key->uids; id != nullptr; id = id->next)
        if (id->uid != nullptr && !id->revoked) {
            result.UserId = id->uid;
            result.Validity = ValidityOf(id->validity);
            break;
        }
}

// How much each outcome weighs when a list carries several signatures: one bad signature spoils
// the list, else one good one makes it good.
int Weight(TSignatureState state) {
    switch (state) {
    case TSignatureState::Bad:
        return 4;
    case TSignatureState::Good:
        return 3;
    case TSignatureState::UnknownKey:
        return 2;
    case TSignatureState::NotChecked:
        return 1;
    case TSignatureState::Unsigned:
        break;
    }
    return 0;
}

} // namespace

void PrepareOpenPGP() {
    EngineReady();
}

void VerifyOpenPGP(std::string_view signature, std::string_view signedText, std::string* plaintext,
                   TListSignature& result) {
    // NotChecked is the answer for every early return until gpg reports a signature.
    result.State = TSignatureState::NotChecked;
    if (!EngineReady()) {
        result.Reason = "gpg cannot be run";
        return;
    }
    gpgme_ctx_t made = nullptr;
    if (const gpgme_error_t error = gpgme_new(&made); error != GPG_ERR_NO_ERROR) {
        result.Reason = ErrorText(error);
        return;
    }
    const TContext context(made);
    gpgme_set_protocol(context.get(), GPGME_PROTOCOL_OpenPGP);
    // Nothing is fetched: a missing key is reported, not looked up.
    gpgme_set_offline(context.get(), 1);

    const TData signatureData = MemoryData(signature);
    // A clear-signed check passes no signed text but an output buffer for the plaintext; a
    // detached check passes the text and no output.
    const TData textData = plaintext == nullptr ? MemoryData(signedText) : nullptr;
    gpgme_data_t outData = nullptr;
    if (plaintext != nullptr)
        gpgme_data_new(&outData);
    TData out(outData);
    // Out of memory is reported when a data object was asked for but not made, including an output
    // buffer gpgme_data_new failed to create.
    if (!signatureData || (plaintext == nullptr ? !textData : !out)) {
        result.Reason = "out of memory";
        return;
    }
    // The returned error is used only to explain a result with no signatures; each signature's
    // state comes from the verify result.
    const gpgme_error_t error =
        gpgme_op_verify(context.get(), signatureData.get(), textData.get(), out.get());
    const gpgme_verify_result_t verified = gpgme_op_verify_result(context.get());
    if (verified == nullptr || verified->signatures == nullptr) {
        // An OpenPGP signature that gpg cannot read was damaged: as good as bad.
        result.State = TSignatureState::Bad;
        result.Reason =
            "the signature cannot be read (" +
            ErrorText(error != GPG_ERR_NO_ERROR ? error : gpgme_error(GPG_ERR_NO_DATA)) + ")";
        return;
    }
    if (plaintext != nullptr) {
        std::size_t size = 0;
        // release() hands the data object to gpgme_data_release_and_get_mem, which frees it, so
        // out no longer owns it. The bytes are then freed with gpgme_free. plaintext is left as it
        // was when no buffer comes back.
        char* bytes = gpgme_data_release_and_get_mem(out.release(), &size);
        if (bytes != nullptr) {
            plaintext->assign(bytes, size);
            gpgme_free(bytes);
        }
    }

    // best starts Unsigned with weight 0, and every state the switch sets weighs at least 1, so
    // the first signature always replaces it.
    TListSignature best;
    for (gpgme_signature_t each = verified->signatures; each != nullptr; each = each->next) {
        TListSignature one;
        // A missing fingerprint becomes an empty string, as DescribeKey and Fingerprint take it as
        // a C string.
        const char* fingerprint = each->fpr != nullptr ? each->fpr : "";
        switch (gpg_err_code(each->status)) {
        case GPG_ERR_NO_ERROR:
        case GPG_ERR_SIG_EXPIRED:
        case GPG_ERR_KEY_EXPIRED:
            // A sound signature whatever the key's trust; an expired one is still what the
            // publisher signed then, and gpg calls it good too.
            one.State = TSignatureState::Good;
            one.Validity = ValidityOf(each->validity);
            DescribeKey(context.get(), fingerprint, one);
            if (gpg_err_code(each->status) != GPG_ERR_NO_ERROR)
                one.Reason = gpg_err_code(each->status) == GPG_ERR_KEY_EXPIRED
                                 ? "the key has expired"
                                 : "the signature has expired";
            break;
        case GPG_ERR_BAD_SIGNATURE:
            one.State = TSignatureState::Bad;
            one.Reason = "the list or its signature was changed";
            DescribeKey(context.get(), fingerprint, one);
            break;
        case GPG_ERR_CERT_REVOKED:
            one.State = TSignatureState::Bad;
            one.Reason = "the key was revoked";
            DescribeKey(context.get(), fingerprint, one);
            break;
        case GPG_ERR_NO_PUBKEY:
            one.State = TSignatureState::UnknownKey;
            // The key is not in the keyring, so it is not looked up; only the name the signature
            // gives is kept.
            one.Fingerprint = fingerprint;
            break;
        // Any other status keeps GnuPG's own words as the reason.
        default:
            one.State = TSignatureState::NotChecked;
            one.Reason = ErrorText(each->status);
            break;
        }
        // Example: a good signature, then a bad one. Good (3) replaces the empty best (0), then
        // bad (4) replaces good, and a later good (3) cannot displace bad. Among equal weights the
        // first is kept.
        if (Weight(one.State) > Weight(best.State))
            best = std::move(one);
    }
    // Only the verdict fields are copied, so the caller's result.Found stays as it was.
    result.State = best.State;
    result.UserId = std::move(best.UserId);
    result.Fingerprint = std::move(best.Fingerprint);
    result.Validity = best.Validity;
    result.Reason = std::move(best.Reason);
}
