#include "signature/ListSignature.h"

#include "io/InputFile.h"
#include "platform/PathNames.h"
#include "signature/OpenPGPVerify.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t HeadSize = 64 * 1024;
constexpr std::uintmax_t MaxSignatureFileSize = 1u << 20;

constexpr std::string_view ClearSignedBegin = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::string_view SignatureBegin = "-----BEGIN PGP SIGNATURE-----";
constexpr std::string_view SignatureEnd = "-----END PGP SIGNATURE-----";

// A line without its line end and the spaces and tabs before it, as armour lines are compared.
std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' ||
                             line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

// Reads up to `limit` more bytes; raises on a read error.
void ReadInto(std::FILE* file, std::string& bytes, std::uintmax_t limit) {
    std::array<char, 64 * 1024> buffer;
    while (bytes.size() < limit) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uintmax_t>(buffer.size(), limit - bytes.size()));
        const std::size_t got = std::fread(buffer.data(), 1, want, file);
        bytes.append(buffer.data(), got);
        if (got < want) {
            if (std::ferror(file))
                throw std::system_error(errno != 0 ? errno : EIO, std::generic_category());
            return;
        }
    }
}

// Calls line(start, text) for each line of bytes, its line end included.
template <typename F>
void ForEachLine(std::string_view bytes, F line) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (!line(start, bytes.substr(start, next - start)))
            return;
        start = next;
    }
}

// A line of signed text as GnuPG gives it back: spaces and tabs at its end dropped, its line end
// kept, and one added to a last line without.
void AppendSignedLine(std::string& text, std::string_view line) {
    std::string_view end = "\n";
    if (line.ends_with("\r\n"))
        end = "\r\n";
    line.remove_suffix(line.ends_with('\n') ? end.size() : 0);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    text.append(line).append(end);
}

bool StartsClearSigned(std::string_view head) {
    bool found = false;
    ForEachLine(head, [&](std::size_t, std::string_view line) {
        found = Trimmed(line) == ClearSignedBegin;
        return !found;
    });
    return found;
}

// The signed text of the first clear-signed block and the lines outside it, as GnuPG reads them:
// armour headers up to the first empty line, then the text up to the signature's BEGIN line.
void SplitClearSigned(TSignedList& found) {
    enum { Before, Headers, Text, Signature, After } part = Before;
    std::uint64_t number = 0;
    ForEachLine(found.ListBytes, [&](std::size_t start, std::string_view line) {
        ++number;
        const std::string_view trimmed = Trimmed(line);
        switch (part) {
        case Before:
        case After:
            if (part == Before && trimmed == ClearSignedBegin) {
                part = Headers;
                found.BlockStart = start;
            } else if (!trimmed.empty()) {
                found.OutsideLines.push_back(number);
            }
            break;
        case Headers:
            if (trimmed.empty()) {
                part = Text;
                found.SignedFirstLine = number + 1;
            }
            break;
        case Text: {
            if (trimmed == SignatureBegin) {
                part = Signature;
                break;
            }
            AppendSignedLine(found.SignedText, line.starts_with("- ") ? line.substr(2) : line);
            break;
        }
        case Signature:
            if (trimmed == SignatureEnd) {
                part = After;
                found.BlockEnd = start + line.size();
            }
            break;
        }
        return true;
    });
    if (found.BlockEnd == 0) // an unfinished block: GnuPG is handed all of it and refuses it
        found.BlockEnd = found.ListBytes.size();
}

bool IsOpenPGP(std::string_view signature) {
    // A binary packet has its top bit set; an armoured one starts with its BEGIN line.
    if (!signature.empty() && (static_cast<unsigned char>(signature[0]) & 0x80) != 0)
        return true;
    bool armoured = false;
    ForEachLine(signature, [&](std::size_t, std::string_view line) {
        armoured = Trimmed(line) == SignatureBegin;
        return !armoured;
    });
    return armoured;
}

bool ReadSmallFile(const fs::path& path, std::string& bytes) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    try {
        const TOpenFile file = OpenInput(path);
        ReadInto(file.get(), bytes, MaxSignatureFileSize);
    } catch (const std::system_error&) {
        return false; // as if it were not there: the list is then unsigned or not checked
    }
    return true;
}

} // namespace

bool SignatureCheckBuilt() {
    return OpenPGPVerifyBuilt;
}

TSignedList FindListSignature(const fs::path& list) {
    PrepareOpenPGP();
    TSignedList found;
    // A pipe's bytes, once read here, would be lost to the list's own reading.
    std::error_code error;
    if (!fs::is_regular_file(list, error))
        return found;
    const TOpenFile file = OpenInput(list);
    ReadInto(file.get(), found.ListBytes, HeadSize);
    found.ClearSigned = StartsClearSigned(found.ListBytes);
    if (!found.ClearSigned) {
        for (const char* extension : {".asc", ".gpg", ".sig", ".sign"}) {
            fs::path candidate = list;
            candidate += extension;
            std::string bytes;
            if (!ReadSmallFile(candidate, bytes))
                continue;
            const bool copy = StartsClearSigned(bytes);
            if (copy || IsOpenPGP(bytes)) {
                found.SignedCopy = copy;
                found.SignatureFile = candidate;
                found.SignatureBytes = std::move(bytes);
                found.NotCheckedReason.clear();
                found.NotOpenPGP = false;
                break;
            }
            if (found.SignatureFile.empty()) {
                found.SignatureFile = candidate;
                found.NotCheckedReason =
                    NameOfPath(candidate.filename()) + " is not an OpenPGP signature";
                found.NotOpenPGP = true;
            }
        }
        if (found.SignatureFile.empty() || !found.NotCheckedReason.empty()) {
            found.ListBytes.clear();
            return found;
        }
    }
    ReadInto(file.get(), found.ListBytes, MaxSignedListSize + 1);
    if (found.ListBytes.size() > MaxSignedListSize) {
        found.ListBytes.clear();
        found.NotCheckedReason = "the list is too large to check its signature";
        return found;
    }
    if (found.ClearSigned)
        SplitClearSigned(found);
    return found;
}

TListSignature CheckListSignature(TSignedList found) {
    TListSignature result;
    if (!found.ClearSigned && found.SignatureFile.empty()) {
        result.Found = std::move(found);
        return result;
    }
    if (!found.NotCheckedReason.empty()) {
        result.State = TSignatureState::NotChecked;
        result.Reason = found.NotCheckedReason;
    } else if (found.ClearSigned) {
        std::string plaintext;
        VerifyOpenPGP(std::string_view(found.ListBytes)
                          .substr(found.BlockStart, found.BlockEnd - found.BlockStart),
                      {}, &plaintext, result);
        // The lines shown and checked must be the ones GnuPG verified; of a bad block, they are
        // the ones found, marked by the verdict.
        if (result.State != TSignatureState::NotChecked && result.State != TSignatureState::Bad &&
            plaintext != found.SignedText) {
            result.State = TSignatureState::Bad;
            result.Reason = "the signed text is not the text of the list";
        }
    } else if (found.SignedCopy) {
        TSignedList copy;
        copy.ListBytes = found.SignatureBytes;
        SplitClearSigned(copy);
        std::string plaintext;
        VerifyOpenPGP(std::string_view(copy.ListBytes)
                          .substr(copy.BlockStart, copy.BlockEnd - copy.BlockStart),
                      {}, &plaintext, result);
        std::string listText;
        ForEachLine(found.ListBytes, [&](std::size_t, std::string_view line) {
            AppendSignedLine(listText, line);
            return true;
        });
        if (result.State != TSignatureState::NotChecked && result.State != TSignatureState::Bad &&
            plaintext != listText) {
            result.State = TSignatureState::Bad;
            result.Reason =
                "the list is not the text signed in " + NameOfPath(found.SignatureFile.filename());
        }
    } else {
        VerifyOpenPGP(found.SignatureBytes, found.ListBytes, nullptr, result);
    }
    result.Found = std::move(found);
    return result;
}

TListSignature CheckListSignature(const fs::path& list) {
    return CheckListSignature(FindListSignature(list));
}

std::string KeyFetchCommand(const std::string& keyId) {
    return "gpg --recv-keys " + keyId;
}

const char* ValidityName(TKeyValidity validity) {
    switch (validity) {
    case TKeyValidity::Ultimate:
        return "ultimate";
    case TKeyValidity::Full:
        return "full";
    case TKeyValidity::Marginal:
        return "marginal";
    case TKeyValidity::Never:
        return "never";
    case TKeyValidity::Undefined:
        return "undefined";
    case TKeyValidity::Unknown:
        break;
    }
    return "unknown";
}
