// Checksum lists in the layouts projects publish them in (tests/sums/layouts, one folder per
// publisher, each list beside small files it lists).
#include "platform/AsciiText.h"
#include "sums/ListPaths.h"
#include "sums/SumFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The macro CORVANTH_LAYOUTS_DIR must expand to the folder that holds one subfolder per publisher.
const fs::path Layouts = CORVANTH_LAYOUTS_DIR;

// Reads in binary mode so the bytes hashed are exactly those on disk on every platform.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every list is read whole, with nothing improper, and each entry's digest is that of the file it
// names, where the file is there (the lists also name downloads that were not made).
TEST(SumLayouts, EveryPublishedLayoutReadsWhole) {
    // One published list: its path under Layouts, the entry names in the order the list gives
    // them, and the algorithm name every entry must carry.
    struct TCase {
        std::string List;
        std::vector<std::string> Names; // as the entries give them
        std::string Algorithm;          // of every entry
    };
    // The cases include lists named after the one file they cover and signed lists ending in .asc.
    // Both kinds must read with no improper lines.
    const TCase cases[] = {
        {"fedora/Fedora-Workstation-40-1.14-x86_64-CHECKSUM",
         {"Fedora-Workstation-Live-x86_64-40-1.14.iso"},
         "sha256"},
        {"rocky/CHECKSUM", {"Rocky-9.4-x86_64-boot.iso", "Rocky-9.4-x86_64-minimal.iso"}, "sha256"},
        {"rocky/Rocky-9.4-x86_64-minimal.iso.CHECKSUM", {"Rocky-9.4-x86_64-minimal.iso"}, "sha256"},
        {"debian/SHA256SUMS",
         {"debian-12.5.0-amd64-netinst.iso", "debian-edu-12.5.0-amd64-netinst.iso"},
         "sha256"},
        {"debian/SHA512SUMS",
         {"debian-12.5.0-amd64-netinst.iso", "debian-edu-12.5.0-amd64-netinst.iso"},
         "sha512"},
        {"ubuntu/SHA256SUMS", {"ubuntu-24.04-desktop-amd64.iso"}, "sha256"},
        {"kali/SHA256SUMS", {"kali-linux-2024.2-installer-amd64.iso"}, "sha256"},
        {"openwrt/sha256sums",
         {"openwrt-23.05.3-x86-64-generic-ext4-combined.img.gz",
          "openwrt-23.05.3-x86-64-rootfs.tar.gz"},
         "sha256"},
        {"arch/sha256sums.txt",
         {"archlinux-2024.06.01-x86_64.iso", "archlinux-x86_64.iso"},
         "sha256"},
        {"arch/b2sums.txt", {"archlinux-2024.06.01-x86_64.iso", "archlinux-x86_64.iso"}, "blake2b"},
        {"freebsd/CHECKSUM.SHA512-FreeBSD-14.1-RELEASE-amd64",
         {"FreeBSD-14.1-RELEASE-amd64-bootonly.iso", "FreeBSD-14.1-RELEASE-amd64-disc1.iso"},
         "sha512"},
        {"freebsd/CHECKSUM.SHA256-FreeBSD-14.1-RELEASE-amd64",
         {"FreeBSD-14.1-RELEASE-amd64-bootonly.iso", "FreeBSD-14.1-RELEASE-amd64-disc1.iso"},
         "sha256"},
        {"node/SHASUMS256.txt",
         {"node-v20.14.0-linux-x64.tar.xz", "node-v20.14.0.tar.gz"},
         "sha256"},
        {"node/SHASUMS256.txt.asc",
         {"node-v20.14.0-linux-x64.tar.xz", "node-v20.14.0.tar.gz"},
         "sha256"},
        {"kernel/sha256sums.asc", {"linux-6.9.3.tar.xz", "patch-6.9.3.xz"}, "sha256"},
        {"apache/apache-tomcat-10.1.24-src.tar.gz.sha512",
         {"apache-tomcat-10.1.24-src.tar.gz"},
         "sha512"},
        {"apache/commons-io-2.16.1-bin.tar.gz.sha512", {"commons-io-2.16.1-bin.tar.gz"}, "sha512"},
        {"apache/apache-ant-1.10.14-bin.tar.gz.sha512",
         {"apache-ant-1.10.14-bin.tar.gz"},
         "sha512"},
        {"apache/httpd-2.4.59.tar.bz2.sha256", {"httpd-2.4.59.tar.bz2"}, "sha256"},
        {"maven/commons-lang3-3.14.0.jar.sha1", {"commons-lang3-3.14.0.jar"}, "sha1"},
        {"maven/commons-lang3-3.14.0.jar.md5", {"commons-lang3-3.14.0.jar"}, "md5"},
        {"single/rust-1.79.0-x86_64-unknown-linux-gnu.tar.gz.sha256",
         {"rust-1.79.0-x86_64-unknown-linux-gnu.tar.gz"},
         "sha256"},
        {"single/LibreOffice_24.2.4_Linux_x86-64_deb.tar.gz.sha256",
         {"LibreOffice_24.2.4_Linux_x86-64_deb.tar.gz"},
         "sha256"},
        {"single/vlc-3.0.21-win64.exe.sha256", {"vlc-3.0.21-win64.exe"}, "sha256"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.List);
        const fs::path list = Layouts / c.List;
        // No algorithm is passed, so each list's algorithm must follow from its name or its lines
        // alone.
        const TSumFileContent content = ReadSumFile(list);
        EXPECT_TRUE(content.Improper.empty());
        std::vector<std::string> names;
        for (const TSumEntry& entry : content.Entries) {
            names.push_back(entry.Name);
            // The name from InfoOf must equal the lowercase name in the case, for instance
            // "blake2b" for the b2sums list.
            EXPECT_EQ(InfoOf(entry.Algorithm).Name, c.Algorithm);
            // PathOfListedName resolves the entry's name against the list's location. Files that
            // are absent are skipped, so their digests go unchecked while their names still count.
            const fs::path file = PathOfListedName(list, entry.Name);
            if (!fs::exists(file))
                continue;
            const std::string data = ReadWhole(file);
            // The digest is computed with the entry's own Bits, so variable-length entries hash at
            // the right size. The comparison ignores ASCII case.
            EXPECT_TRUE(SameTextAscii<char>(
                DigestOfBuffer(entry.Algorithm, data.data(), data.size(), entry.Bits),
                entry.Digest))
                << entry.Name;
            // Fedora's and Rocky's lists give each file's size in a comment.
            EXPECT_EQ(entry.Size, c.List.find("CHECKSUM") != std::string::npos &&
                                          c.List.find("freebsd") == std::string::npos
                                      ? std::optional<std::uint64_t>(data.size())
                                      : std::nullopt)
                << entry.Name;
        }
        // Names are compared whole and in order, so an entry that is lost or added fails even when
        // its file is absent.
        EXPECT_EQ(names, c.Names);
    }
}

} // namespace
