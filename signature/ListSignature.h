#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The OpenPGP signature of a checksum list: a clear-signed list, or a detached signature beside
// it. Checked with the user's own GnuPG keyring; nothing is fetched and no key is imported.

enum class TSignatureState {
    Unsigned,   // neither clear-signed nor a signature file beside it
    Good,       // a good signature by a key in the keyring, whatever the key's trust
    Bad,        // the list or its signature was changed, or the signature cannot be read
    UnknownKey, // made by a key that is not in the keyring
    NotChecked, // not an OpenPGP signature, or this build or system cannot check one
};

// The signing key's validity in the user's web of trust, as GnuPG computes it.
enum class TKeyValidity { Unknown, Undefined, Never, Marginal, Full, Ultimate };

// What signs a list, found without running GnuPG.
struct TSignedList {
    bool ClearSigned = false;
    // The signature beside the list: the first of NAME.asc, NAME.gpg, NAME.sig and NAME.sign
    // that is OpenPGP, else the first that exists; empty for a clear-signed or unsigned list.
    std::filesystem::path SignatureFile;
    std::string SignatureBytes;
    // The signature file is a clear-signed copy of the list (as Node publishes SHASUMS256.txt.asc
    // beside SHASUMS256.txt): the list is good when it is the copy's signed text.
    bool SignedCopy = false;
    // Why the signature cannot be checked whatever the build: the signature file is not OpenPGP
    // (a signify or usign .sig, say: NotOpenPGP), or the list is too large to hold.
    std::string NotCheckedReason;
    bool NotOpenPGP = false;
    // The whole list as read when it is signed, so that what is checked is what was verified;
    // empty for an unsigned list, which is read as usual. Of a clear-signed list, the block
    // from its BEGIN line to its END line lies at [BlockStart, BlockEnd).
    std::string ListBytes;
    std::size_t BlockStart = 0, BlockEnd = 0;
    // Of a clear-signed list: the signed text as GnuPG gives it (dash escapes taken off,
    // spaces and tabs at line ends dropped, line ends kept), the file's line number of its first
    // line, and the numbers of the non-empty lines outside the signed block, which no signature
    // covers.
    std::string SignedText;
    std::uint64_t SignedFirstLine = 0;
    std::vector<std::uint64_t> OutsideLines;
};

struct TListSignature {
    TSignatureState State = TSignatureState::Unsigned;
    // Good: the key's first user id, its primary key's full fingerprint and its validity.
    // UnknownKey: the fingerprint or key id the signature names (UserId empty).
    std::string UserId;
    std::string Fingerprint;
    TKeyValidity Validity = TKeyValidity::Unknown;
    // Bad and NotChecked: why, in a few words for a person.
    std::string Reason;
    TSignedList Found;
};

// Clear-signed lists and lists whose detached signature is found are read whole into memory up
// to this size; a larger one is not checked.
inline constexpr std::uintmax_t MaxSignedListSize = 256u << 20;

// Whether this build checks OpenPGP signatures at all (it was built with GPGME).
bool SignatureCheckBuilt();

// Looks at the list and the files beside it, without GnuPG: a list that starts with a
// clear-signed block within its first 64 KiB (lines before it are outside it) is clear-signed,
// and then a signature file beside it is not looked at. A list that is not a regular file (a
// pipe, say) is taken for unsigned, unread. Raises std::system_error when the list cannot be
// opened or read. Cost: one read of the first 64 KiB for an unsigned list, of the
// whole list for a signed one.
TSignedList FindListSignature(const std::filesystem::path& list);

// Checks what FindListSignature found, running gpg through GPGME (tens of milliseconds; call it
// off a window's thread). Never raises. Of a clear-signed list (or a clear-signed copy beside
// it), GnuPG's verified plaintext must be the text found, Found.SignedText (or the list), else
// the signature is Bad.
TListSignature CheckListSignature(TSignedList found);

// Both of the above in one; raises as FindListSignature.
TListSignature CheckListSignature(const std::filesystem::path& list);

// How a person gets a missing key: "gpg --recv-keys ID".
std::string KeyFetchCommand(const std::string& keyId);

// "ultimate", "full", "marginal", "never", "undefined" or "unknown", as gpg names them.
const char* ValidityName(TKeyValidity validity);
