#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

// A throwaway GnuPG keyring for the tests of one program, made once (key generation costs a
// fraction of a second each) and gone with the program. GNUPGHOME points at the user's keyring,
// which holds:
//   Own:      a key made in it, so of ultimate validity;
//   Imported: a key made elsewhere whose public key alone was imported (validity unknown);
// and Stranger signs from a keyring of its own, so its key is unknown to the user's.
class TTestKeyring {
public:
    enum TSigner { Own, Imported, Stranger };

    TTestKeyring() {
        // A name of its own (the process id and a count), as each test program makes one.
        static int made = 0;
        Folder = std::filesystem::temp_directory_path() /
                 ("corvanth-gpg-" + std::to_string(ProcessId()) + "-" + std::to_string(++made));
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directory(Folder);
        for (const char* home : {"user", "imported", "stranger"}) {
            std::filesystem::create_directory(Folder / home);
            std::filesystem::permissions(Folder / home, std::filesystem::perms::owner_all);
        }
#ifdef _WIN32
        _putenv_s("GNUPGHOME", Home(Own).c_str());
#else
        setenv("GNUPGHOME", Home(Own).c_str(), 1);
#endif
        for (TSigner signer : {Own, Imported, Stranger})
            Fingerprints[signer] = MakeKey(signer);
        Run("gpg --homedir " + Quoted(Home(Imported)) +
            " --batch --no-auto-check-trustdb --export 2>/dev/null " + Fingerprints[Imported] +
            " | gpg --homedir " + Quoted(Home(Own)) +
            " --batch --quiet --no-auto-check-trustdb --import");
    }

    ~TTestKeyring() {
        for (TSigner signer : {Own, Imported, Stranger})
            std::system(("GNUPGHOME=" + Quoted(Home(signer)) + " gpgconf --kill all").c_str());
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }

    TTestKeyring(const TTestKeyring&) = delete;
    TTestKeyring& operator=(const TTestKeyring&) = delete;

    static std::string UserId(TSigner signer) {
        static const char* const names[] = {"Own Signer <own@example.org>",
                                            "Imported Signer <imported@example.org>",
                                            "Stranger <stranger@example.org>"};
        return names[signer];
    }
    const std::string& Fingerprint(TSigner signer) const {
        return Fingerprints[signer];
    }

    // Writes `to` as the signer signs `from`: clear-signed, or a detached signature (armoured or
    // binary).
    enum TForm { ClearSigned, DetachedArmoured, DetachedBinary };
    void Sign(TSigner signer, TForm form, const std::filesystem::path& from,
              const std::filesystem::path& to) const {
        const char* how = form == ClearSigned        ? "--clearsign"
                          : form == DetachedArmoured ? "--detach-sign --armor"
                                                     : "--detach-sign";
        Run("gpg --homedir " + Quoted(Home(signer)) +
            " --batch --yes --quiet --no-auto-check-trustdb --local-user " + Fingerprints[signer] +
            " " + how + " -o " + Quoted(to.string()) + " " + Quoted(from.string()));
    }

private:
    static long ProcessId() {
#ifdef _WIN32
        return _getpid();
#else
        return getpid();
#endif
    }

    std::string Home(TSigner signer) const {
        static const char* const homes[] = {"user", "imported", "stranger"};
        return (Folder / homes[signer]).string();
    }

    static std::string Quoted(const std::string& text) {
        return "'" + text + "'";
    }

    static void Run(const std::string& command) {
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("failed: " + command);
    }

    std::string MakeKey(TSigner signer) const {
        const std::string gpg =
            "gpg --homedir " + Quoted(Home(signer)) + " --batch --no-auto-check-trustdb";
        Run(gpg + " --quiet --passphrase '' --quick-gen-key " + Quoted(UserId(signer)) +
            " ed25519 sign never 2>/dev/null");
        const std::filesystem::path listed = Folder / "fingerprint";
        Run(gpg + " --with-colons --list-secret-keys 2>/dev/null > " + Quoted(listed.string()));
        std::ifstream in(listed);
        const std::string colons{std::istreambuf_iterator<char>(in), {}};
        // The first fpr record is the primary key's.
        const std::size_t record = colons.find("\nfpr:");
        const std::size_t start = colons.find_first_not_of(':', record + 5);
        return colons.substr(start, colons.find(':', start) - start);
    }

    std::filesystem::path Folder;
    std::string Fingerprints[3];
};

// The keyring shared by every test of the program.
inline TTestKeyring& TestKeyring() {
    static TTestKeyring keyring;
    return keyring;
}
