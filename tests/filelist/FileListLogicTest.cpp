// The file list's logic without a window: adding, verifying, saving, removal during work and the
// order in which rows are worked on.
#include "RefereeDigest.h"
#include "TestContent.h"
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
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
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
        idle.Compute = [](TAlgorithm, const std::filesystem::path&, const std::atomic<bool>*,
                          TProgressSink*) -> std::string { throw std::runtime_error("no"); };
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
                                                  static_cast<int>(list.Count() - 1)}));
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
    // for a file that is not there; the counts follow, and the rows of a removed line go.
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
        list.Clear();
        QVERIFY(!list.Verifying());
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
        QVERIFY(list.HasWork());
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
    // back as written, escaped names included; of one algorithm they stay plain. Rows missing a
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
