// The file list's logic without a window: adding, verifying, saving, removal during work and the
// order in which rows are worked on.
#include "RefereeDigest.h"
#include "TestContent.h"
#include "TestKeyring.h"
#include "filelist/FileList.h"
#include "filelist/FileListCopy.h"
#include "filelist/FileListModel.h"
#include "sums/SumAlgorithms.h"
#include "sums/SumFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the file list's statuses went through, row by row, as its model told them: each change
// of a row's status once, in the order seen.
class TStatusLog : public QObject {
public:
    struct TChange {
        int Row;
        uint8_t Status;
    };

    explicit TStatusLog(TFileList& list) : FList(list) {
        connect(list.Model(), &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                        const uint8_t status = FList.Info(row).Status;
                        const auto seen = FSeen.find(row);
                        if (seen == FSeen.end() || seen->second != status)
                            Changes.push_back({row, status});
                        FSeen[row] = status;
                    }
                    // Done from the top, then Calculating, then Waiting.
                    int phase = TCVNInfo::StatusDone;
                    for (int row = 0; row < FList.Count(); ++row) {
                        const int rank = Rank(FList.Info(row).Status);
                        if (rank > Rank(static_cast<uint8_t>(phase)))
                            OutOfOrder = true;
                        phase = FList.Info(row).Status;
                    }
                });
    }

    // The rows in the order they first took the status.
    std::vector<int> RowsBecoming(uint8_t status) const {
        std::vector<int> rows;
        for (const TChange& change : Changes)
            if (change.Status == status &&
                std::find(rows.begin(), rows.end(), change.Row) == rows.end())
                rows.push_back(change.Row);
        return rows;
    }

    std::vector<TChange> Changes;
    // Some row was Done or Calculating below one that was not.
    bool OutOfOrder = false;

private:
    static int Rank(uint8_t status) {
        return status == TCVNInfo::StatusDone ? 2 : status == TCVNInfo::StatusCalculating ? 1 : 0;
    }

    TFileList& FList;
    std::map<int, uint8_t> FSeen;
};

std::vector<int> Sequence(int count) {
    std::vector<int> rows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        rows[static_cast<std::size_t>(i)] = i;
    return rows;
}

bool AllDone(const TFileList& list) {
    for (int row = 0; row < list.Count(); ++row)
        if (list.Info(row).Status != TCVNInfo::StatusDone)
            return false;
    return true;
}

// A batch step that holds every batch holding the file named "held" until released or
// abandoned, then hashes as the real one does.
struct THeldBatches {
    std::atomic<bool> Released{false};
    std::atomic<bool> Holding{false};

    TFileWorkSetup Setup() {
        TFileWorkSetup setup;
        setup.ComputeBatch = [this](TAlgorithm algorithm,
                                    std::span<const std::filesystem::path> files,
                                    const std::atomic<bool>* abandon) {
            if (std::any_of(files.begin(), files.end(),
                            [](const auto& file) { return file.filename() == "held"; })) {
                Holding = true;
                while (!Released && !*abandon)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return DigestOfListedFiles(algorithm, files, abandon);
        };
        return setup;
    }
};

// A checksum file as corvanth-sum -c reads it: "ALGORITHM DIGEST NAME" per line, in its order.
// The worker's own digests, each read of a file counted in `reads`.
TFileWorkSetup CountingReads(std::atomic<int>& reads) {
    TFileWorkSetup setup;
    setup.Compute = [&reads](TAlgorithmSet algorithms, const TAlgorithmMap<int>& bits,
                             const std::filesystem::path& file, const std::atomic<bool>* abandon,
                             TProgressSink* progress) {
        ++reads;
        return DigestsOfListedFile(algorithms, bits, file, abandon, progress);
    };
    return setup;
}

QStringList ReadBack(const QString& path) {
    QStringList entries;
    for (const TSumEntry& entry : ReadSumFile(QFile::encodeName(path).toStdString()).Entries)
        entries << QString::fromUtf8(InfoOf(entry.Algorithm).Title) + u' ' +
                       QString::fromStdString(entry.Digest).toUpper() + u' ' +
                       QString::fromStdString(entry.Name);
    return entries;
}

} // namespace

class TFileListLogicTest : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    QString MakeFile(const QString& name, const QByteArray& content) const {
        QFile file(FDir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    }

private slots:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void duplicates_data() {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");

        // Names that differ in case only are one file on Windows and two elsewhere.
#ifdef _WIN32
        const QStringList caseTwins = {"/x/Data/a.txt"};
        const QStringList caseTwinsInOneCall = {"/x/b.txt", "/x/a.txt"};
#else
        const QStringList caseTwins = {"/x/Data/a.txt", "/x/data/A.TXT"};
        const QStringList caseTwinsInOneCall = {"/x/b.txt", "/x/a.txt", "/x/A.TXT", "/x/B.txt"};
#endif
        QTest::newRow("ASCII case")
            << QStringList{"/x/Data/a.txt"} << QStringList{"/x/data/A.TXT"} << caseTwins;
        QTest::newRow("ASCII case twins in one call")
            << QStringList{"/x/b.txt"} << QStringList{"/x/a.txt", "/x/A.TXT", "/x/B.txt"}
            << caseTwinsInOneCall;
        QTest::newRow("non-ASCII case")
            << QStringList{"/x/Ärger.txt"} << QStringList{"/x/ärger.txt"}
            << QStringList{"/x/Ärger.txt", "/x/ärger.txt"};
        QTest::newRow("same path twice in one call")
            << QStringList{} << QStringList{"/x/a.txt", "/x/b.txt", "/x/a.txt"}
            << QStringList{"/x/a.txt", "/x/b.txt"};
        QTest::newRow("names compared whole")
            << QStringList{"/x/a.txt"} << QStringList{"/x/a.txt ", "/x/a.tx", "/x/a.txt"}
            << QStringList{"/x/a.txt", "/x/a.txt ", "/x/a.tx"};
        // One file under other spellings of its path; the row keeps the name first given.
        QTest::newRow("dot, dot-dot and doubled separators")
            << QStringList{"/x/y/a.txt"}
            << QStringList{"/x/y/./a.txt", "/x/z/../y/a.txt", "/x//y///a.txt"}
            << QStringList{"/x/y/a.txt"};
        QTest::newRow("relative to the working folder")
            << QStringList{QDir::current().filePath(QStringLiteral("rel.txt"))}
            << QStringList{"rel.txt", "./rel.txt", "sub/../rel.txt"}
            << QStringList{QDir::current().filePath(QStringLiteral("rel.txt"))};
        QTest::newRow("dot-dot that leaves the folder is another file")
            << QStringList{"/x/y/a.txt"} << QStringList{"/x/y/../a.txt"}
            << QStringList{"/x/y/a.txt", "/x/y/../a.txt"};
    }

    // Adding goes through the model's rule: each name is claimed in turn, the ones taken are
    // listed, as new rows at the end, each wanting the chosen algorithm.
    void duplicates() {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);

        TFileWorkSetup idle;
        idle.ComputeBatch = {};
        idle.Compute = [](TAlgorithmSet, const TAlgorithmMap<int>&, const std::filesystem::path&,
                          const std::atomic<bool>*,
                          TProgressSink*) -> TFileDigests { throw std::runtime_error("no"); };
        TFileList list(idle);
        list.Choose(TAlgorithm::SHA1);
        QSignalSpy added_(&list, &TFileList::RowsAdded);
        list.AddFiles(listed);
        list.AddFiles(added);
        QStringList names;
        for (int row = 0; row < list.Count(); ++row) {
            names << list.Info(row).FileName;
            QVERIFY(list.Info(row).Wanted.Has(TAlgorithm::SHA1));
            QVERIFY(!list.Info(row).Wanted.Has(TAlgorithm::MD5));
        }
        QCOMPARE(names, expected);
        if (list.Count() > static_cast<int>(listed.size()))
            QCOMPARE(added_.last(), QVariantList({static_cast<int>(listed.size()),
                                                  static_cast<int>(list.Count() - 1), false}));
    }

    // A folder is walked off the caller's thread and its files added in the order of their
    // paths' bytes; files and checksum files beside it are taken as they are.
    void addingFilesFoldersAndDigests() {
        TFileList list;
        list.Choose(TAlgorithm::SHA256);
        QDir(FDir.path()).mkpath(QStringLiteral("tree/a"));
        const QString one = MakeFile(QStringLiteral("tree/b"), "b");
        const QString two = MakeFile(QStringLiteral("tree/a/x"), "x");
        const QString loose = MakeFile(QStringLiteral("loose"), "loose");
        list.AddPaths({loose, FDir.filePath(QStringLiteral("tree"))});
        QTRY_COMPARE(list.Count(), 3);
        QCOMPARE(list.Info(0).FileName, loose);
        QCOMPARE(list.Info(1).FileName, two);
        QCOMPARE(list.Info(2).FileName, one);
        QTRY_VERIFY(AllDone(list));
        QCOMPARE(list.Info(0).Digests[TAlgorithm::SHA256], RefereeDigest(2, "loose"));
        QCOMPARE(list.Info(2).Digests[TAlgorithm::SHA256], RefereeDigest(2, "b"));
        QVERIFY(!list.HasWork());
        // Another algorithm: every row wants it too.
        list.Choose(TAlgorithm::MD5);
        QTRY_VERIFY(AllDone(list));
        QCOMPARE(list.Info(1).Digests[TAlgorithm::MD5], RefereeDigest(4, "x"));
        QCOMPARE(list.Info(1).Digests[TAlgorithm::SHA256], RefereeDigest(2, "x"));
    }

    // Each line's file is hashed with the line's algorithm: OK, Mismatch, or Missing at once
    // for a file that is not there; the counts follow every change of a row, and the rows of a
    // removed line go.
    void verifyingAChecksumFile() {
        TFileList list;
        list.Choose(TAlgorithm::CRC32);
        QDir(FDir.path()).mkpath(QStringLiteral("verify"));
        MakeFile(QStringLiteral("verify/good"), "good");
        MakeFile(QStringLiteral("verify/bad"), "bad");
        const QString sums =
            MakeFile(QStringLiteral("verify/SHA1SUMS"),
                     RefereeDigest(1, "good").toLower().toLatin1() + "  good\n" +
                         RefereeDigest(1, "not bad").toLower().toLatin1() + "  bad\n" +
                         RefereeDigest(1, "gone").toLower().toLatin1() + "  gone\nnot a line\n");
        QSignalSpy notes(&list, &TFileList::SumFileRead);
        list.AddPaths({sums});
        QTRY_VERIFY(!list.Reading());
        QCOMPARE(list.Count(), 3);
        QVERIFY(list.Verifying());
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first().first().value<TSumFileReport>().Improper,
                 std::vector<std::uint64_t>{4});
        QCOMPARE(list.Info(2).Verdict(), TCVNInfo::VerdictMissing);
        QTRY_COMPARE(list.Verdicts().Pending, 0);
        QCOMPARE(list.Info(0).Verdict(), TCVNInfo::VerdictOK);
        QCOMPARE(list.Info(1).Verdict(), TCVNInfo::VerdictMismatch);
        QCOMPARE(list.Verdicts().OK, 1);
        QCOMPARE(list.Verdicts().Mismatch, 1);
        QCOMPARE(list.Verdicts().Missing, 1);
        // The chosen algorithm's digests come as well.
        QTRY_VERIFY(AllDone(list));
        QCOMPARE(list.Info(0).Digests[TAlgorithm::CRC32].size(), 8);

        list.RemoveRows({{0, 0}, {2, 2}});
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.Verdicts().OK, 0);
        QCOMPARE(list.Verdicts().Mismatch, 1);
        QCOMPARE(list.Verdicts().Missing, 0);
        // The file mended: its row is pending while it is checked, then OK.
        MakeFile(QStringLiteral("verify/bad"), "not bad");
        list.Check({0});
        QCOMPARE(list.Verdicts().Pending, 1);
        QCOMPARE(list.Verdicts().Mismatch, 0);
        QTRY_COMPARE(list.Verdicts().OK, 1);
        QCOMPARE(list.Verdicts().Pending, 0);
        QCOMPARE(list.Verdicts().Mismatch, 0);
        list.Clear();
        QVERIFY(!list.Verifying());
    }

    // Lists as projects publish them, named on the command line or verified: armour and
    // comments pass without a note, a digest alone is the file beside its list, and a size that
    // its comment gives is checked too.
    void verifyingPublishedLists() {
        // Absolute as the list resolves its names: with the drive on Windows.
        const QString layouts = QFileInfo(QStringLiteral(CORVANTH_LAYOUTS_DIR)).absoluteFilePath();
        const QString fedora = layouts + QStringLiteral("/fedora/");
        const QString iso = fedora + QStringLiteral("Fedora-Workstation-Live-x86_64-40-1.14.iso");
        TFileList list;
        list.Choose(TAlgorithm::MD5);
        QSignalSpy notes(&list, &TFileList::SumFileRead);
        list.AddPaths({fedora + QStringLiteral("Fedora-Workstation-40-1.14-x86_64-CHECKSUM"),
                       layouts + QStringLiteral("/apache/apache-ant-1.10.14-bin.tar.gz.sha512"),
                       layouts + QStringLiteral("/maven/commons-lang3-3.14.0.jar.sha1"),
                       layouts + QStringLiteral("/kernel/sha256sums.asc"),
                       layouts + QStringLiteral("/debian/SHA256SUMS.sign")});
        list.VerifySumFile(layouts +
                           QStringLiteral("/freebsd/CHECKSUM.SHA512-FreeBSD-14.1-RELEASE-amd64"));
        QTRY_VERIFY(!list.Reading());
        QTRY_VERIFY(AllDone(list));
        QCOMPARE(notes.size(), 0);
        // Files given beside checksum files are listed at once, the lists' rows as they are read.
        const QStringList expected = {
            layouts + QStringLiteral("/debian/SHA256SUMS.sign"), // a signature is hashed as a file
            iso,
            layouts + QStringLiteral("/apache/apache-ant-1.10.14-bin.tar.gz"),
            layouts + QStringLiteral("/maven/commons-lang3-3.14.0.jar"),
            layouts + QStringLiteral("/kernel/linux-6.9.3.tar.xz"),
            layouts + QStringLiteral("/kernel/patch-6.9.3.xz"),
            layouts + QStringLiteral("/freebsd/FreeBSD-14.1-RELEASE-amd64-bootonly.iso"),
            layouts + QStringLiteral("/freebsd/FreeBSD-14.1-RELEASE-amd64-disc1.iso"),
        };
        QStringList names;
        for (int row = 0; row < list.Count(); ++row)
            names << QDir::cleanPath(list.Info(row).FileName);
        QCOMPARE(names, expected);
        QCOMPARE(list.Verdicts().OK, 7);
        QCOMPARE(list.Verdicts().Mismatch, 0);
        QCOMPARE(list.Info(1).ExpectedSize, std::optional<uint64_t>(27));

        // The same list with another size: a mismatch, though the digest matches.
        QFile original(fedora + QStringLiteral("Fedora-Workstation-40-1.14-x86_64-CHECKSUM"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QByteArray text = original.readAll();
        text.replace(": 27 bytes", ": 28 bytes");
        QDir(FDir.path()).mkpath(QStringLiteral("fedora"));
        QVERIFY(
            QFile::copy(iso, FDir.filePath(QStringLiteral("fedora/") + QFileInfo(iso).fileName())));
        TFileList other;
        QSignalSpy otherNotes(&other, &TFileList::SumFileRead);
        other.AddPaths({MakeFile(QStringLiteral("fedora/x-CHECKSUM"), text)});
        QTRY_VERIFY(!other.Reading());
        QTRY_COMPARE(other.Verdicts().Pending, 0);
        QCOMPARE(other.Info(0).Verdict(), TCVNInfo::VerdictMismatch);
        QCOMPARE(other.Info(0).FoundSize, std::optional<uint64_t>(27));
        QCOMPARE(other.Info(0).Digests[TAlgorithm::SHA256].toLower().toLatin1(),
                 text.mid(text.indexOf(") = ") + 4, 64));
        QCOMPARE(otherNotes.size(), 0);

        // Every published list given at once, as a desktop opens them: no note, every file there
        // OK, and the images the lists name but nobody downloaded here Missing.
        TFileList all;
        QSignalSpy allNotes(&all, &TFileList::SumFileRead);
        QStringList lists;
        for (const char* name : {"fedora/Fedora-Workstation-40-1.14-x86_64-CHECKSUM",
                                 "rocky/CHECKSUM",
                                 "rocky/Rocky-9.4-x86_64-minimal.iso.CHECKSUM",
                                 "debian/SHA256SUMS",
                                 "debian/SHA512SUMS",
                                 "ubuntu/SHA256SUMS",
                                 "kali/SHA256SUMS",
                                 "openwrt/sha256sums",
                                 "arch/sha256sums.txt",
                                 "arch/b2sums.txt",
                                 "freebsd/CHECKSUM.SHA512-FreeBSD-14.1-RELEASE-amd64",
                                 "freebsd/CHECKSUM.SHA256-FreeBSD-14.1-RELEASE-amd64",
                                 "node/SHASUMS256.txt",
                                 "node/SHASUMS256.txt.asc",
                                 "kernel/sha256sums.asc",
                                 "apache/apache-tomcat-10.1.24-src.tar.gz.sha512",
                                 "apache/commons-io-2.16.1-bin.tar.gz.sha512",
                                 "apache/apache-ant-1.10.14-bin.tar.gz.sha512",
                                 "apache/httpd-2.4.59.tar.bz2.sha256",
                                 "maven/commons-lang3-3.14.0.jar.sha1",
                                 "maven/commons-lang3-3.14.0.jar.md5",
                                 "single/rust-1.79.0-x86_64-unknown-linux-gnu.tar.gz.sha256",
                                 "single/LibreOffice_24.2.4_Linux_x86-64_deb.tar.gz.sha256",
                                 "single/vlc-3.0.21-win64.exe.sha256"})
            lists << layouts + QLatin1Char('/') + QLatin1String(name);
        all.AddPaths(lists);
        QTRY_VERIFY(!all.Reading());
        QCOMPARE(all.Count(), 35);
        QTRY_COMPARE(all.Verdicts().Pending, 0);
        QCOMPARE(all.Verdicts().OK, 31);
        QCOMPARE(all.Verdicts().Mismatch, 0);
        QCOMPARE(all.Verdicts().Missing, 4);
        QCOMPARE(allNotes.size(), 0);
    }

    // A signed list's signature is checked off the list's thread; a bad one leaves its rows
    // untrusted, and of a clear-signed list only the signed text is listed.
    void signedChecksumFiles_data() {
        QTest::addColumn<int>("signer");
        QTest::addColumn<bool>("clearSigned");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("state");
        QTest::newRow("good, detached")
            << int(TTestKeyring::Own) << false << false << int(TSignatureState::Good);
        QTest::newRow("good, clear-signed")
            << int(TTestKeyring::Imported) << true << false << int(TSignatureState::Good);
        QTest::newRow("bad") << int(TTestKeyring::Own) << false << true
                             << int(TSignatureState::Bad);
        QTest::newRow("unknown key")
            << int(TTestKeyring::Stranger) << true << false << int(TSignatureState::UnknownKey);
    }

    void signedChecksumFiles() {
        QFETCH(int, signer);
        QFETCH(bool, clearSigned);
        QFETCH(bool, changed);
        QFETCH(int, state);
        if (!SignatureCheckBuilt())
            QSKIP("built without GPGME");
        QDir(FDir.path()).mkpath(QStringLiteral("signed"));
        MakeFile(QStringLiteral("signed/good"), "good");
        const QByteArray line = RefereeDigest(1, "good").toLower().toLatin1() + "  good\n";
        const QString plain = MakeFile(QStringLiteral("signed/plain"), line);
        const QString sums = FDir.filePath(QStringLiteral("signed/SHA1SUMS"));
        QFile::remove(sums);
        QFile::remove(sums + QStringLiteral(".asc"));
        const auto signerId = static_cast<TTestKeyring::TSigner>(signer);
        if (clearSigned) {
            const QString block = FDir.filePath(QStringLiteral("signed/block"));
            TestKeyring().Sign(signerId, TTestKeyring::ClearSigned, plain.toStdString(),
                               block.toStdString());
            QFile blockFile(block);
            QVERIFY(blockFile.open(QIODevice::ReadOnly));
            // Outside the signed block, a line that would list a file of its own.
            MakeFile(QStringLiteral("signed/SHA1SUMS"),
                     blockFile.readAll() + RefereeDigest(1, "x").toLower().toLatin1() + "  x\n");
        } else {
            QVERIFY(QFile::copy(plain, sums));
            TestKeyring().Sign(signerId, TTestKeyring::DetachedArmoured, plain.toStdString(),
                               (sums + QStringLiteral(".asc")).toStdString());
            if (changed)
                MakeFile(QStringLiteral("signed/SHA1SUMS"), line + line);
        }

        TFileList list;
        QSignalSpy notes(&list, &TFileList::SumFileRead);
        bool checking = false;
        connect(&list, &TFileList::SignaturesChanged, &list, [&] {
            checking = checking || (!list.Signatures().empty() && list.Signatures()[0].Checking);
        });
        list.AddPaths({sums});
        QTRY_VERIFY(!list.Reading());
        QCOMPARE(list.Count(), changed ? 2 : 1);
        QCOMPARE(list.Signatures().size(), 1u);
        QVERIFY(checking);
        QTRY_VERIFY(!list.Signatures()[0].Checking);
        const TListSignature& signature = list.Signatures()[0].Signature;
        QCOMPARE(int(signature.State), state);
        for (int row = 0; row < list.Count(); ++row)
            QCOMPARE(list.Info(row).Untrusted, state == int(TSignatureState::Bad));
        if (clearSigned) {
            QCOMPARE(notes.size(), 1);
            QCOMPARE(notes.first().first().value<TSumFileReport>().Outside.size(), 1u);
        }
        // A list whose rows are gone is forgotten.
        list.Clear();
        QVERIFY(list.Signatures().empty());
    }

    // A line read by its length whose digest is of another algorithm of that length is a
    // mismatch that names the algorithm; its file is read once for all of them.
    void verifyingNamesTheAlgorithmOfAMismatch_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<int>("match"); // -1: none
        const int none = -1;
        const auto id = [](TAlgorithm algorithm) { return static_cast<int>(algorithm); };
        QTest::newRow("BLAKE3 in an unnamed list")
            << "sums.txt" << id(TAlgorithm::BLAKE3) << id(TAlgorithm::BLAKE3);
        QTest::newRow("XXH128, 32 digits as MD5")
            << "sums.txt" << id(TAlgorithm::XXH128) << id(TAlgorithm::XXH128);
        QTest::newRow("standard CRC-32")
            << "sums.txt" << id(TAlgorithm::CRC32ISO) << id(TAlgorithm::CRC32ISO);
        QTest::newRow("the name says SHA-256") << "SHA256SUMS" << id(TAlgorithm::BLAKE3) << none;
        QTest::newRow("the default matches") << "sums.txt" << id(TAlgorithm::SHA256) << none;
    }
    void verifyingNamesTheAlgorithmOfAMismatch() {
        QFETCH(QString, list);
        QFETCH(int, algorithm);
        QFETCH(int, match);
        // Larger than a read block, so that the engines work side by side.
        const QByteArray content = TestContent(300000, 7);
        const std::string bytes = content.toStdString();
        QDir(FDir.path()).mkpath(QStringLiteral("other"));
        MakeFile(QStringLiteral("other/file"), content);
        const std::string digest =
            DigestOfBuffer(static_cast<TAlgorithm>(algorithm), bytes.data(), bytes.size());
        const QString sums = MakeFile(QStringLiteral("other/") + list,
                                      QByteArray::fromStdString(digest).toLower() + "  file\n");
        std::atomic<int> reads{0};
        TFileList files(CountingReads(reads));
        files.Choose(TAlgorithm::MD5);
        files.VerifySumFile(sums);
        QTRY_VERIFY(!files.Reading());
        QTRY_VERIFY(AllDone(files));
        const TCVNInfo& info = files.Info(0);
        const bool good = algorithm == static_cast<int>(TAlgorithm::SHA256);
        QCOMPARE(info.Verdict(), good ? TCVNInfo::VerdictOK : TCVNInfo::VerdictMismatch);
        const std::optional<TAlgorithm> other = info.OtherMatch();
        QCOMPARE(other ? static_cast<int>(*other) : -1, match);
        QCOMPARE(reads.load(), 1);
        QFile::remove(sums);
    }

    void verifyingDigestsOfTheirLinesLength_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("line"); // %1 the digest
        QTest::addColumn<int>("chosen");
        const auto id = [](TAlgorithm algorithm) { return static_cast<int>(algorithm); };
        const int blake2b = id(TAlgorithm::BLAKE2b);
        const int blake3 = id(TAlgorithm::BLAKE3);
        const int md5 = id(TAlgorithm::MD5);
        QTest::newRow("b2sum -l 256 --tag")
            << "sums.txt" << blake2b << 256 << "BLAKE2b-256 (file) = %1" << md5;
        QTest::newRow("b2sum -l 256 in B2SUMS") << "B2SUMS" << blake2b << 256 << "%1  file" << md5;
        QTest::newRow("b2sum -l 256, BLAKE2b chosen")
            << "B2SUMS" << blake2b << 256 << "%1  file" << blake2b;
        QTest::newRow("b2sum -l 8") << "B2SUMS" << blake2b << 8 << "%1  file" << md5;
        QTest::newRow("b2sum --tag")
            << "sums.txt" << blake2b << 512 << "BLAKE2b (file) = %1" << blake2b;
        QTest::newRow("b3sum -l 8") << "B3SUMS" << blake3 << 64 << "%1  file" << md5;
        QTest::newRow("b3sum -l 16, BLAKE3 chosen")
            << "sums.b3" << blake3 << 128 << "%1  file" << blake3;
        QTest::newRow("b3sum -l 64") << "B3SUMS" << blake3 << 512 << "%1  file" << md5;
    }
    // A line of a length other than its algorithm's default is checked at its length, in the same
    // read as the row's other digests: the good file is OK and another file a mismatch.
    void verifyingDigestsOfTheirLinesLength() {
        QFETCH(QString, list);
        QFETCH(int, algorithm);
        QFETCH(int, bits);
        QFETCH(QString, line);
        QFETCH(int, chosen);
        const QByteArray content = TestContent(300000, 11);
        const std::string bytes = content.toStdString();
        QDir(FDir.path()).mkpath(QStringLiteral("lengths"));
        MakeFile(QStringLiteral("lengths/file"), content);
        MakeFile(QStringLiteral("lengths/other"), content.left(1000));
        const QString digest = QString::fromStdString(
            DigestOfBuffer(static_cast<TAlgorithm>(algorithm), bytes.data(), bytes.size(), bits));
        const QString otherLine =
            QString(line).replace(QStringLiteral("file"), QStringLiteral("other"));
        const QString sums =
            MakeFile(QStringLiteral("lengths/") + list,
                     (line.arg(digest.toLower()) + u'\n' + otherLine.arg(digest.toLower()) + u'\n')
                         .toUtf8());
        std::atomic<int> reads{0};
        TFileWorkSetup setup = CountingReads(reads);
        setup.ComputeBatch = {};
        TFileList files(setup);
        files.Choose(static_cast<TAlgorithm>(chosen));
        files.VerifySumFile(sums);
        QTRY_VERIFY(!files.Reading());
        QTRY_VERIFY(AllDone(files));
        QCOMPARE(files.Count(), 2);
        QCOMPARE(files.Info(0).Verdict(), TCVNInfo::VerdictOK);
        QCOMPARE(files.Info(1).Verdict(), TCVNInfo::VerdictMismatch);
        QVERIFY(!files.Info(1).OtherMatch());
        QCOMPARE(files.Info(0).Digests[static_cast<TAlgorithm>(algorithm)], digest);
        QCOMPARE(reads.load(), 2);
        QFile::remove(sums);

        // Saved to a list whose name says the algorithm or does not, and copied, the good row
        // reads back at its length: OK again.
        const std::vector<TAlgorithm> lineAlgorithm = {static_cast<TAlgorithm>(algorithm)};
        QSignalSpy ended(&files, &TFileList::SaveEnded);
        for (const QString& name : {QStringLiteral("saved.txt"), ListNameOf(lineAlgorithm[0])}) {
            const QString saved = FDir.filePath(QStringLiteral("lengths/") + name);
            files.Save(saved, {0}, lineAlgorithm, TFileList::OneList);
            QTRY_VERIFY(!files.Saving());
            QCOMPARE(ended.last().last().toString(), QString());
            QVERIFY2(VerifiesOK(saved), qPrintable(name));
            QFile::remove(saved);
        }
        // A copy of one algorithm is tagged where a plain line would be read as another
        // algorithm or length, and then reads back from any list; else from one named for it.
        const TCVNInfo& info = files.Info(0);
        const QString copied = MakeFile(QStringLiteral("lengths/") +
                                            (info.ExpectedBits != 0 ? QStringLiteral("copied.txt")
                                                                    : ListNameOf(lineAlgorithm[0])),
                                        ChecksumLines({{info.FileName,
                                                        {info.Digests[lineAlgorithm[0]]},
                                                        {info.BitsOf(lineAlgorithm[0])}}},
                                                      lineAlgorithm)
                                            .toUtf8());
        QVERIFY(VerifiesOK(copied));
        QFile::remove(copied);
    }

    // Whether each line of the list is OK in a list of its own.
    bool VerifiesOK(const QString& sums) {
        TFileList list;
        list.VerifySumFile(sums);
        if (!QTest::qWaitFor([&] { return !list.Reading() && list.Verdicts().Pending == 0; }))
            return false;
        return list.Count() > 0 && list.Verdicts().OK == list.Count();
    }

    // A checksum file of `lines` lines naming files that are not there (so nothing is hashed),
    // made on the fly.
    QString MissingFilesList(const QString& name, int lines) const {
        const QByteArray digest = RefereeDigest(2, "x").toLower().toLatin1();
        QByteArray text;
        text.reserve(lines * 90);
        for (int line = 0; line < lines; ++line)
            text += digest + "  gone/" + QByteArray::number(line) + '\n';
        return MakeFile(name, text);
    }

    // A long list is read off the list's thread: its events keep coming (a timer fires) while the
    // rows arrive in batches, and what it found is told once it is read.
    void verifyingALongListLeavesTheThreadFree() {
        constexpr int lines = 200000;
        const QString sums = MissingFilesList(QStringLiteral("long.sha256"), lines);
        TFileList list;
        QSignalSpy finished(&list, &TFileList::VerifyFinished);
        int ticksWhilePartial = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, &list, [&] {
            if (list.Count() > 0 && list.Count() < lines)
                ++ticksWhilePartial;
        });
        timer.start(1);
        list.VerifySumFile(sums);
        QVERIFY(list.Reading());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished.first().first().toString(), sums);
        QVERIFY2(ticksWhilePartial > 1, qPrintable(QString::number(ticksWhilePartial)));
        QCOMPARE(list.Count(), lines);
        QCOMPARE(list.Verdicts().Missing, lines);
        // On Windows the listed name joins its list's folder with the system's separator.
        QCOMPARE(QDir::fromNativeSeparators(list.Info(lines - 1).FileName),
                 FDir.filePath(QStringLiteral("gone/199999")));
        QVERIFY(!list.ReadProgress());
        QFile::remove(sums);
    }

    // Clear during a long read ends it: no row of it comes afterwards, and a list verified next is
    // listed alone; a list destroyed during a read ends it too.
    void clearingDuringARead() {
        const QString sums = MissingFilesList(QStringLiteral("cleared.sha256"), 200000);
        const QString small = MissingFilesList(QStringLiteral("small.sha256"), 3);
        TFileList list;
        QSignalSpy finished(&list, &TFileList::VerifyFinished);
        list.VerifySumFile(sums);
        QTRY_VERIFY(list.Count() > 0);
        QVERIFY(list.Reading());
        list.Clear();
        QVERIFY(!list.Reading());
        QCOMPARE(list.Count(), 0);
        QSignalSpy added(&list, &TFileList::RowsAdded);
        // One list is read after another, so the small one comes after all there was of the first.
        list.VerifySumFile(small);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toString(), small);
        QCOMPARE(list.Count(), 3);
        QCOMPARE(added.size(), 1);
        QVERIFY(list.Signatures().size() == 1 && list.Signatures()[0].Name == small);

        {
            TFileList gone;
            gone.VerifySumFile(sums);
            QTRY_VERIFY(gone.Count() > 0);
        }
        QFile::remove(sums);
        QFile::remove(small);
    }

    // Lists verified one after another are listed in that order, however long the first.
    void verifiedListsKeepTheirOrder() {
        const QString first = MissingFilesList(QStringLiteral("first.sha256"), 50000);
        const QString second = MissingFilesList(QStringLiteral("second.sha256"), 2);
        TFileList list;
        QSignalSpy finished(&list, &TFileList::VerifyFinished);
        list.VerifySumFile(first);
        list.VerifySumFile(second);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
        QCOMPARE(finished[0].first().toString(), first);
        QCOMPARE(finished[1].first().toString(), second);
        QCOMPARE(list.Count(), 50002);
        QCOMPARE(list.Info(49999).SumList, list.Signatures()[0].Id);
        QCOMPARE(list.Info(50000).SumList, list.Signatures()[1].Id);
        QCOMPARE(list.Signatures()[1].Name, second);
        QFile::remove(first);
        QFile::remove(second);
    }

    // Once a line read by its length matched, the rows not yet read go without the other
    // algorithms of their length.
    void verifyingDropsTheOtherAlgorithmsOnceALineMatched() {
        QDir(FDir.path()).mkpath(QStringLiteral("drop"));
        QByteArray lines;
        for (const char* name : {"1", "2", "3"}) {
            const std::string bytes = std::string("content ") + name;
            MakeFile(QStringLiteral("drop/") + name, QByteArray::fromStdString(bytes));
            lines += QByteArray::fromStdString(
                         DigestOfBuffer(name[0] == '1' ? TAlgorithm::SHA256 : TAlgorithm::BLAKE3,
                                        bytes.data(), bytes.size()))
                         .toLower() +
                     "  " + name + "\n";
        }
        const QString sums = MakeFile(QStringLiteral("drop/sums.txt"), lines);
        std::mutex lock;
        std::map<std::string, TAlgorithmSet> asked;
        std::atomic<bool> released{false};
        TFileWorkSetup setup;
        setup.Compute = [&](TAlgorithmSet algorithms, const TAlgorithmMap<int>& bits,
                            const std::filesystem::path& file, const std::atomic<bool>* abandon,
                            TProgressSink* progress) {
            {
                const std::lock_guard guard(lock);
                asked[file.filename().string()] = algorithms;
            }
            // The second row is read while the first one's verdict is taken.
            while (file.filename() == "2" && !released && !*abandon)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return DigestsOfListedFile(algorithms, bits, file, abandon, progress);
        };
        TFileList files(setup);
        files.Choose(TAlgorithm::MD5);
        files.VerifySumFile(sums);
        QTRY_VERIFY(!files.Reading());
        QTRY_COMPARE(files.Info(0).Verdict(), TCVNInfo::VerdictOK);
        released = true;
        QTRY_VERIFY(AllDone(files));
        QVERIFY(!files.HasWork());
        const std::lock_guard guard(lock);
        QVERIFY(asked["1"].Has(TAlgorithm::BLAKE3) && asked["1"].Has(TAlgorithm::SHA3_256));
        QVERIFY(asked["2"].Has(TAlgorithm::BLAKE3));
        QVERIFY(!asked["3"].Has(TAlgorithm::BLAKE3) && !asked["3"].Has(TAlgorithm::SHA3_256));
        QVERIFY(asked["3"].Has(TAlgorithm::SHA256) && asked["3"].Has(TAlgorithm::MD5));
        // The row read before still tells what it is; the one after is a plain mismatch.
        QCOMPARE(files.Info(1).OtherMatch(), std::optional(TAlgorithm::BLAKE3));
        QCOMPARE(files.Info(2).Verdict(), TCVNInfo::VerdictMismatch);
        QVERIFY(!files.Info(2).OtherMatch());
    }

    // A save waits for the digests it writes, tells how many it waits for, and writes the list
    // once they are known, rows removed meanwhile left out.
    void saveWaitsForItsDigests() {
        THeldBatches held;
        TFileList list(held.Setup());
        list.Choose(TAlgorithm::SHA256);
        QDir(FDir.path()).mkpath(QStringLiteral("save"));
        const QString first = MakeFile(QStringLiteral("save/held"), "held");
        const QString second = MakeFile(QStringLiteral("save/second"), "second");
        const QString third = MakeFile(QStringLiteral("save/third"), "third");
        list.AddFiles({first, second, third});
        QTRY_VERIFY(held.Holding);
        list.Stop();

        QSignalSpy waiting(&list, &TFileList::SaveWaiting);
        QSignalSpy ended(&list, &TFileList::SaveEnded);
        const QString saved = FDir.filePath(QStringLiteral("save/SHA256SUMS"));
        list.Save(saved, {0, 1, 2});
        // Saving resumes the stopped work.
        QVERIFY(!list.Stopped());
        QVERIFY(list.Saving());
        // Once the worker has looked at the files.
        QTRY_VERIFY(!waiting.isEmpty());
        QCOMPARE(waiting.last(), QVariantList({0, 3}));
        list.RemoveRows({{1, 1}});
        QCOMPARE(waiting.last(), QVariantList({0, 2}));
        QVERIFY(!QFile::exists(saved));
        held.Released = true;
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.first(), QVariantList({saved, QString()}));
        QVERIFY(!list.Saving());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 RefereeDigest(2, "held").toLower() + "  held\n" +
                     RefereeDigest(2, "third").toLower() + "  third\n");

        // A name that does not say the algorithm gets tagged lines, which reopen as SHA-256
        // whatever other algorithm has digests of that length.
        const QString other = FDir.filePath(QStringLiteral("save/checksums.txt"));
        list.Save(other, {0});
        QTRY_COMPARE(ended.size(), 2);
        QFile tagged(other);
        QVERIFY(tagged.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(tagged.readAll()),
                 "SHA256 (held) = " + RefereeDigest(2, "held").toLower() + "\n");
    }

    // Rows listed before the extra algorithms are wanted and rows added after both get them. A
    // save of several algorithms waits for every digest and writes one tagged list, or one list
    // per algorithm named from the table; each reads back as written.
    void severalAlgorithmsSavedBothWays() {
        TFileList list;
        list.Choose(TAlgorithm::SHA256);
        QDir(FDir.path()).mkpath(QStringLiteral("several"));
        const QByteArray contents[] = {"before", "after"};
        const QString before = MakeFile(QStringLiteral("several/before"), contents[0]);
        list.AddFiles({before});
        QTRY_VERIFY(AllDone(list));
        TAlgorithmSet also;
        also.Add(TAlgorithm::MD5);
        also.Add(TAlgorithm::SHA1);
        list.WantAlso(also);
        // The listed row is asked for them too (the worker may be done before a look at it).
        QTRY_VERIFY(!list.Info(0).Digests[TAlgorithm::MD5].isEmpty() &&
                    !list.Info(0).Digests[TAlgorithm::SHA1].isEmpty());
        list.AddFiles({MakeFile(QStringLiteral("several/after name"), contents[1])});
        QTRY_VERIFY(AllDone(list));

        const std::vector<TAlgorithm> algorithms = {TAlgorithm::SHA256, TAlgorithm::MD5,
                                                    TAlgorithm::SHA1};
        const int refereeItems[] = {2, 4, 1};
        const QString names[] = {QStringLiteral("before"), QStringLiteral("after name")};
        QStringList expected;
        std::map<TAlgorithm, QStringList> expectedOf;
        for (int row = 0; row < 2; ++row)
            for (std::size_t i = 0; i < algorithms.size(); ++i) {
                const QString digest = RefereeDigest(refereeItems[i], contents[row]);
                QCOMPARE(list.Info(row).Digests[algorithms[i]], digest);
                const QString entry = QString::fromUtf8(InfoOf(algorithms[i]).Title) + u' ' +
                                      digest + u' ' + names[row];
                expected << entry;
                expectedOf[algorithms[i]] << entry;
            }

        QSignalSpy ended(&list, &TFileList::SaveEnded);
        const QString one = FDir.filePath(QStringLiteral("several/MD5SUMS"));
        list.Save(one, {0, 1}, algorithms, TFileList::OneList);
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.last(), QVariantList({one, QString()}));
        // Tagged, though the name says MD5: the lines of the others must not read as MD5.
        QCOMPARE(ReadBack(one), expected);

        const QString typed = FDir.filePath(QStringLiteral("several/typed"));
        list.Save(typed, {0, 1}, algorithms, TFileList::ListPerAlgorithm);
        QTRY_COMPARE(ended.size(), 2);
        QCOMPARE(ended.last(), QVariantList({FDir.filePath(QStringLiteral("several")), QString()}));
        QVERIFY(!QFile::exists(typed));
        for (TAlgorithm algorithm : algorithms)
            QCOMPARE(ReadBack(FDir.filePath(QStringLiteral("several/") + ListNameOf(algorithm))),
                     expectedOf[algorithm]);
        QFile plain(FDir.filePath(QStringLiteral("several/SHA256SUMS")));
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QVERIFY(plain.readAll().startsWith(RefereeDigest(2, contents[0]).toLower().toLatin1()));
    }

    // Each window algorithm's own list has a name of its own that reads back as it: one that
    // says the algorithm, or one that says none (its lines then tagged), never another layout.
    void listNamesPerAlgorithm() {
        QSet<QString> seen;
        for (const TAlgorithmInfo& row : Algorithms()) {
            if (!row.WindowItem)
                continue;
            const QString name = ListNameOf(row.Id);
            QVERIFY2(!seen.contains(name), qPrintable(name));
            seen << name;
            const TSumFileHint hint = SumFileHintOfName(name.toStdString());
            QVERIFY2(!hint.SFV && hint.Unsupported.empty(), qPrintable(name));
            QVERIFY2(!hint.Algorithm || hint.Algorithm == row.Id, qPrintable(name));
        }
        QCOMPARE(ListNameOf(TAlgorithm::SHA256), QStringLiteral("SHA256SUMS"));
    }

    // Copied checksum lines of several algorithms are tagged, a row's lines together, and read
    // back as written, escaped names included; of one algorithm they stay plain where that reads
    // back as the same algorithm. Rows missing a
    // digest are left out of both copies and counted.
    void copiedLinesReadBack() {
        const QString sha256 = RefereeDigest(2, "x");
        const QString md5 = RefereeDigest(4, "x");
        const QList<TCopiedRow> rows = {
            {QStringLiteral("/d/two words"), {sha256, md5}},
            {QStringLiteral("/d/new\nline"), {sha256, md5}},
            {QStringLiteral("/d/waiting"), {sha256, QString()}},
        };
        const QString copied = FDir.filePath(QStringLiteral("copied"));
        const auto readBack = [&](const QString& text) {
            QFile file(copied);
            if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
                qFatal("cannot write the copy");
            file.close();
            return ReadBack(copied);
        };
        QCOMPARE(
            readBack(ChecksumLines(rows, {TAlgorithm::SHA256, TAlgorithm::MD5})),
            QStringList({"SHA-256 " + sha256 + " /d/two words", "MD5 " + md5 + " /d/two words",
                         "SHA-256 " + sha256 + " /d/new\nline", "MD5 " + md5 + " /d/new\nline"}));
        QCOMPARE(RowsLeftOut(rows, true), 1);

        const QList<TCopiedRow> single = {{QStringLiteral("/d/a"), {sha256}}};
        QCOMPARE(ChecksumLines(single, {TAlgorithm::SHA256}), sha256 + "  /d/a\n");
        // Every window algorithm's lines alone come back as that algorithm, not as another of
        // their length.
        for (const TAlgorithmInfo& row : Algorithms()) {
            if (!row.WindowItem)
                continue;
            const QString digest(qsizetype(DigestTextLength(row.Id)), u'A');
            QCOMPARE(readBack(ChecksumLines({{QStringLiteral("/d/a"), {digest}}}, {row.Id})),
                     QStringList(QString::fromUtf8(row.Title) + u' ' + digest + " /d/a"));
        }
        QCOMPARE(DigestLines(rows), sha256 + u'\t' + md5 + u'\n' + sha256 + u'\t' + md5 + u'\n');
        QCOMPARE(RowsLeftOut(rows, false), 1);
    }

    // A row removed while its batch is hashed is told nothing more; the others are done.
    void removalDuringWork() {
        THeldBatches held;
        TFileList list(held.Setup());
        QStringList paths;
        QDir(FDir.path()).mkpath(QStringLiteral("removal"));
        for (const char* name : {"held", "r1", "r2", "r3"})
            paths << MakeFile(QStringLiteral("removal/") + QLatin1String(name), name);
        list.AddFiles(paths);
        QTRY_VERIFY(held.Holding);
        QTRY_COMPARE(list.Info(0).Status, TCVNInfo::StatusCalculating);
        list.RemoveRows({{0, 1}});
        QCOMPARE(list.Count(), 2);
        held.Released = true;
        QTRY_VERIFY(AllDone(list));
        QCOMPARE(list.Info(0).FileName, paths[2]);
        QCOMPARE(list.Info(0).Digests[TAlgorithm::MD5], RefereeDigest(4, "r2"));
        QCOMPARE(list.Info(1).Digests[TAlgorithm::MD5], RefereeDigest(4, "r3"));
        QVERIFY(!list.HasWork());
    }

    // Events that piled up while the list's thread was busy are stored over several turns, and
    // none is left behind: the worker tells of waiting events only once, when they start.
    void eventsThatPiledUpAllArrive() {
        constexpr int rows = 12000; // a Started and a Finished event each: more than a turn takes
        std::atomic<int> computed{0};
        TFileWorkSetup instant;
        instant.ComputeBatch = {};
        instant.Compute = [&computed](TAlgorithmSet algorithms, const TAlgorithmMap<int>&,
                                      const std::filesystem::path&, const std::atomic<bool>*,
                                      TProgressSink*) {
            TFileDigests digests;
            for (const TAlgorithmInfo& row : Algorithms())
                if (algorithms.Has(row.Id))
                    digests.Texts[row.Id] = "D41D8CD98F00B204E9800998ECF8427E";
            ++computed;
            return digests;
        };
        TFileList list(instant);
        QStringList names;
        for (int i = 0; i < rows; ++i)
            names << QStringLiteral("/piled/%1").arg(i);
        list.AddFiles(names);
        // The list's thread takes no event until the worker is done.
        while (computed < rows)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QTRY_VERIFY(AllDone(list));
        QCOMPARE(list.Info(rows - 1).Digests[TAlgorithm::MD5],
                 QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    }

    // Many small files go in batches on every core, and yet rows turn Calculating from the top
    // down and Done from the top down; a large file among them goes alone at its turn.
    void orderOfWorkWithBatches_data() {
        QTest::addColumn<int>("algorithm");
        QTest::newRow("MD5") << static_cast<int>(TAlgorithm::MD5);
        QTest::newRow("SHA-512") << static_cast<int>(TAlgorithm::SHA512);
    }
    void orderOfWorkWithBatches() {
        QFETCH(int, algorithm);
        const auto chosen = static_cast<TAlgorithm>(algorithm);
        constexpr int Rows = 400;
        QDir(FDir.path()).mkpath(QStringLiteral("many"));
        QStringList paths;
        for (int i = 0; i < Rows; ++i)
            paths << MakeFile(QStringLiteral("many/%1").arg(i, 4, 10, QLatin1Char('0')),
                              TestContent(i == 200 ? (1 << 20) + 5 : 1 + i * 37, i));
        TFileWorkSetup setup;
        setup.Jobs = 2;
        TFileList list(setup);
        list.Choose(chosen);
        TStatusLog log(list);
        list.AddFiles(paths);
        QTRY_VERIFY_WITH_TIMEOUT(AllDone(list), 30000);

        // What the list showed: rows Done from the top, then Calculating, then Waiting, at every
        // change; rows seen Calculating (a row may start and finish between two looks) in their
        // order, and every row Done in its order.
        QVERIFY(!log.OutOfOrder);
        const std::vector<int> calculating = log.RowsBecoming(TCVNInfo::StatusCalculating);
        QVERIFY(std::is_sorted(calculating.begin(), calculating.end()));
        QCOMPARE(log.RowsBecoming(TCVNInfo::StatusDone), Sequence(Rows));
        for (int row : {0, 199, 200, Rows - 1})
            QCOMPARE(list.Info(row).Digests[chosen],
                     RefereeDigest(chosen == TAlgorithm::MD5 ? 4 : 3,
                                   TestContent(row == 200 ? (1 << 20) + 5 : 1 + row * 37, row)));
    }
};

QTEST_GUILESS_MAIN(TFileListLogicTest)
#include "FileListLogicTest.moc"
