#include "signature/ListSignature.h"

#include "TestKeyring.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A list with what catches a careless reading of clear-signed text: a line that gets a dash
// escape, spaces at a line end (not signed) and a CR LF line end.
constexpr const char* ListText = "5d41402abc4b2a76b9719d911017c592  hello.txt\n"
                                 "-dashed  name\n"
                                 "7d793037a0760186574b0282f2f435e7  world.txt   \r\n";
// The same as GnuPG gives it back: the escape gone, the spaces at the line end dropped.
constexpr const char* SignedListText = "5d41402abc4b2a76b9719d911017c592  hello.txt\n"
                                       "-dashed  name\n"
                                       "7d793037a0760186574b0282f2f435e7  world.txt\r\n";

class ListSignatureTest : public testing::Test {
protected:
    void SetUp() override {
        Folder = fs::temp_directory_path() /
                 ("corvanth-sig-" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        List = Folder / "SHA256SUMS";
        Write(List, ListText);
    }
    void TearDown() override { fs::remove_all(Folder); }

    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    static TTestKeyring& Keyring() { return TestKeyring(); }

    fs::path Folder;
    fs::path List;
};

// GnuPG runs only where the build checks signatures; these tests skip elsewhere.
#define REQUIRE_GPGME()                                                                            \
    do {                                                                                           \
        if (!SignatureCheckBuilt())                                                                \
            GTEST_SKIP() << "built without GPGME";                                                 \
    } while (false)

TEST_F(ListSignatureTest, AListWithNothingBesideItIsUnsignedAndNotHeld) {
    const TListSignature signature = CheckListSignature(List);
    EXPECT_EQ(signature.State, TSignatureState::Unsigned);
    EXPECT_TRUE(signature.Found.ListBytes.empty());
    EXPECT_FALSE(signature.Found.ClearSigned);
}

// OpenWrt's .sig is a usign signature: never bad, and an OpenPGP one beside it wins.
TEST_F(ListSignatureTest, ASignatureThatIsNotOpenPGPIsNotChecked) {
    Write(fs::path(List) += ".sig",
          "untrusted comment: signed by key 1234\nRWSrDlf+JQLo8w7XuLvN4GqpzcLbC0DBRVBu0=\n");
    TListSignature signature = CheckListSignature(List);
    EXPECT_EQ(signature.State, TSignatureState::NotChecked);
    EXPECT_TRUE(signature.Found.NotOpenPGP);
    EXPECT_NE(signature.Reason.find("SHA256SUMS.sig is not an OpenPGP signature"),
              std::string::npos)
        << signature.Reason;

    if (!SignatureCheckBuilt())
        return;
    Keyring().Sign(TTestKeyring::Own, TTestKeyring::DetachedArmoured, List,
                   fs::path(List) += ".asc");
    signature = CheckListSignature(List);
    EXPECT_EQ(signature.State, TSignatureState::Good);
    EXPECT_EQ(signature.Found.SignatureFile, fs::path(List) += ".asc");
}

// The signed text of a clear-signed list, found without GnuPG; what lies outside its block is
// never part of it, and a block nobody signed is refused where signatures are checked.
TEST_F(ListSignatureTest, AClearSignedBlockIsSplitFromTheLinesAroundIt) {
    Write(List, std::string("Hash sums of the release\n"
                            "\n"
                            "-----BEGIN PGP SIGNED MESSAGE-----\n"
                            "Hash: SHA256\n"
                            "\n"
                            "5d41402abc4b2a76b9719d911017c592  hello.txt\n"
                            "- -dashed  name\n"
                            "7d793037a0760186574b0282f2f435e7  world.txt   \r\n"
                            "-----BEGIN PGP SIGNATURE-----\n"
                            "\n"
                            "iHUEARYIAB0WIQQTVJTBZ+GUMG9RxN3VcpCJKXrT2wUCax5M1wAKCRDVcpCJKXrT\n"
                            "=R4HB\n"
                            "-----END PGP SIGNATURE-----\n"
                            "0123456789abcdef0123456789abcdef  unsigned.txt\n"));
    const TSignedList found = FindListSignature(List);
    EXPECT_TRUE(found.ClearSigned);
    EXPECT_EQ(found.SignedText, SignedListText);
    EXPECT_EQ(found.SignedFirstLine, 6u);
    EXPECT_EQ(found.OutsideLines, (std::vector<std::uint64_t>{1, 14}));
    const TListSignature signature = CheckListSignature(found);
    EXPECT_EQ(signature.State,
              SignatureCheckBuilt() ? TSignatureState::Bad : TSignatureState::NotChecked)
        << signature.Reason;
}

TEST_F(ListSignatureTest, GoodSignaturesTellTheKeyAndItsValidity) {
    REQUIRE_GPGME();
    struct TCase {
        TTestKeyring::TSigner Signer;
        TTestKeyring::TForm Form;
        // Of the signature file; "" for a clear-signed list. A clear-signed file beside the list
        // is a signed copy of it.
        const char* Extension;
        TKeyValidity Validity;
    };
    const TCase cases[] = {
        {TTestKeyring::Own, TTestKeyring::DetachedArmoured, ".asc", TKeyValidity::Ultimate},
        {TTestKeyring::Own, TTestKeyring::DetachedBinary, ".gpg", TKeyValidity::Ultimate},
        // A key imported alone is trusted by nobody, and its signature is good all the same.
        {TTestKeyring::Imported, TTestKeyring::DetachedBinary, ".sign", TKeyValidity::Unknown},
        {TTestKeyring::Imported, TTestKeyring::ClearSigned, "", TKeyValidity::Unknown},
        {TTestKeyring::Own, TTestKeyring::ClearSigned, "", TKeyValidity::Ultimate},
        {TTestKeyring::Own, TTestKeyring::ClearSigned, ".asc", TKeyValidity::Ultimate},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(TTestKeyring::UserId(each.Signer) + " " + each.Extension);
        const fs::path plain = Folder / "plain";
        Write(plain, ListText);
        fs::path signedList = Folder / ("SUMS" + std::to_string(&each - cases));
        if (*each.Extension == '\0') {
            Keyring().Sign(each.Signer, each.Form, plain, signedList);
        } else {
            fs::copy_file(plain, signedList);
            Keyring().Sign(each.Signer, each.Form, plain, fs::path(signedList) += each.Extension);
        }
        const TListSignature signature = CheckListSignature(signedList);
        EXPECT_EQ(signature.State, TSignatureState::Good) << signature.Reason;
        EXPECT_EQ(signature.UserId, TTestKeyring::UserId(each.Signer));
        EXPECT_EQ(signature.Fingerprint, Keyring().Fingerprint(each.Signer));
        EXPECT_EQ(signature.Validity, each.Validity);
        // What is checked is what was signed, and for a clear-signed list only that.
        if (*each.Extension == '\0')
            EXPECT_EQ(signature.Found.SignedText, SignedListText);
        else
            EXPECT_EQ(signature.Found.ListBytes, ListText);
    }
}

// The text before and after a clear-signed block is no part of what was signed.
TEST_F(ListSignatureTest, TextOutsideAClearSignedBlockIsKeptOut) {
    REQUIRE_GPGME();
    const fs::path block = Folder / "block";
    Keyring().Sign(TTestKeyring::Own, TTestKeyring::ClearSigned, List, block);
    Write(List, "0123456789abcdef0123456789abcdef  before.txt\n" + Read(block) +
                    "0123456789abcdef0123456789abcdef  after.txt\n");
    const TListSignature signature = CheckListSignature(List);
    EXPECT_EQ(signature.State, TSignatureState::Good) << signature.Reason;
    EXPECT_EQ(signature.Found.SignedText, SignedListText);
    EXPECT_EQ(signature.Found.SignedFirstLine, 5u);
    ASSERT_EQ(signature.Found.OutsideLines.size(), 2u);
    EXPECT_EQ(signature.Found.OutsideLines[0], 1u);
}

TEST_F(ListSignatureTest, AChangedListOrSignatureIsBad) {
    REQUIRE_GPGME();
    const fs::path block = Folder / "block";
    Keyring().Sign(TTestKeyring::Own, TTestKeyring::ClearSigned, List, block);
    const std::string clearSigned = Read(block);
    const fs::path asc = fs::path(List) += ".asc";
    Keyring().Sign(TTestKeyring::Own, TTestKeyring::DetachedArmoured, List, asc);
    const std::string armoured = Read(asc);

    // Each case writes the list and its .asc (none when empty).
    struct TCase {
        const char* What;
        std::string List;
        std::string Asc;
    };
    std::string changedText = clearSigned;
    changedText.replace(changedText.find("hello.txt"), 9, "hellO.txt");
    std::string changedBlock = clearSigned;
    // A letter of the signature's base64, not of its armour checksum.
    const std::size_t body =
        changedBlock.find("\n\n", changedBlock.find("-----BEGIN PGP SIGNATURE-----")) + 10;
    changedBlock[body] = changedBlock[body] == 'A' ? 'B' : 'A';
    std::string changedSignature = armoured;
    const std::size_t at = changedSignature.find("\n\n") + 10;
    changedSignature[at] = changedSignature[at] == 'A' ? 'B' : 'A';
    const TCase cases[] = {
        {"listed digest changed", std::string(ListText) + "00  extra\n", armoured},
        {"detached signature changed", ListText, changedSignature},
        {"detached signature cut short", ListText, armoured.substr(0, armoured.size() / 2)},
        {"signed text changed", changedText, ""},
        {"clear signature changed", changedBlock, ""},
        {"list is not its signed copy", std::string(ListText) + "00  extra\n", clearSigned},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.What);
        fs::remove(asc);
        Write(List, each.List);
        if (!each.Asc.empty())
            Write(asc, each.Asc);
        const TListSignature signature = CheckListSignature(List);
        EXPECT_EQ(signature.State, TSignatureState::Bad);
        EXPECT_FALSE(signature.Reason.empty());
    }
}

TEST_F(ListSignatureTest, AnUnknownKeyIsNamedWithHowToGetIt) {
    REQUIRE_GPGME();
    const fs::path clear = Folder / "clear";
    Keyring().Sign(TTestKeyring::Stranger, TTestKeyring::ClearSigned, List, clear);
    Keyring().Sign(TTestKeyring::Stranger, TTestKeyring::DetachedBinary, List,
                   fs::path(List) += ".sig");
    for (const fs::path& list : {List, clear}) {
        const TListSignature signature = CheckListSignature(list);
        EXPECT_EQ(signature.State, TSignatureState::UnknownKey) << signature.Reason;
        EXPECT_TRUE(signature.UserId.empty());
        // gpg names the key by its fingerprint where the signature carries it, else by its id.
        const std::string& full = Keyring().Fingerprint(TTestKeyring::Stranger);
        ASSERT_GE(signature.Fingerprint.size(), 16u);
        EXPECT_TRUE(full.ends_with(signature.Fingerprint)) << signature.Fingerprint;
    }
}

} // namespace
