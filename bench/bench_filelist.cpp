// The file list at scale: listing a drop of many paths, choosing another algorithm, ticking an
// extra Hash column, the worker's cost per pass at the end of a long list, and verifying a long
// checksum list.
#include "app/AlgorithmColumnsMenu.h"
#include "app/frmCVNMain.h"
#include "filelist/CVNInfo.h"
#include "filelist/FileListModel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

QList<QUrl> ManyUrls(int count) {
    QList<QUrl> urls;
    urls.reserve(count);
    for (int i = 0; i < count; ++i)
        urls << QUrl::fromLocalFile(
            QStringLiteral("/srv/archive/2024/batch-%1/file-%2.dat").arg(i / 1000).arg(i));
    return urls;
}

void Drop(TCVNMainForm& form, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(8, 8), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPoint(8, 8), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
}

TFileListModel* List(const TCVNMainForm& form) {
    return static_cast<TFileListModel*>(form.FileListView->model());
}

// Every digest at once, so that a pass costs only the list work and the hand-overs.
std::string InstantDigest(TAlgorithm, const std::filesystem::path&, const std::atomic<bool>*,
                          TProgressSink*) {
    return "D41D8CD98F00B204E9800998ECF8427E";
}

// A shown window with nothing to hash yet.
std::unique_ptr<TCVNMainForm> NewForm(TSingleComputeStep compute) {
    TFileWorkSetup setup;
    setup.Compute = EachAlone(std::move(compute));
    auto form = std::make_unique<TCVNMainForm>(nullptr, std::move(setup));
    form->show();
    QCoreApplication::processEvents();
    return form;
}

// From the drop until the view has laid out and painted the rows.
void BM_ListDroppedPaths(benchmark::State& state) {
    const QList<QUrl> urls = ManyUrls(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto form = NewForm(InstantDigest);
        state.ResumeTiming();
        Drop(*form, urls);
        QCoreApplication::processEvents();
        state.PauseTiming();
        benchmark::DoNotOptimize(List(*form)->Count());
        form.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListDroppedPaths)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One pass per row, from the first row to the last: a pass at the end of a long list costs as
// much as one at its top.
void BM_WorkerPasses(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const QList<QUrl> urls = ManyUrls(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto form = NewForm(InstantDigest);
        state.ResumeTiming();
        Drop(*form, urls);
        const TCVNInfo& last = *List(*form)->Info(count - 1);
        while (last.Status != TCVNInfo::StatusDone)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["us_per_pass"] = benchmark::Counter(
        static_cast<double>(state.iterations() * count),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_WorkerPasses)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A window listing `count` files, each done with the chosen algorithm and selected, as after a
// drop.
std::unique_ptr<TCVNMainForm> FormOfDoneRows(int count) {
    auto form = NewForm(InstantDigest);
    Drop(*form, ManyUrls(count));
    const TCVNInfo& last = *List(*form)->Info(count - 1);
    while (last.Status != TCVNInfo::StatusDone)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return form;
}

// Another algorithm for every listed file, all of them already done with the first.
void BM_ChooseAlgorithm(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto form = FormOfDoneRows(count);
    auto* md5 = form->findChild<QRadioButton*>(QStringLiteral("AlgorithmGroupItem4"));
    auto* sha1 = form->findChild<QRadioButton*>(QStringLiteral("AlgorithmGroupItem1"));
    for (auto _ : state) {
        sha1->click();
        state.PauseTiming();
        md5->click();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ChooseAlgorithm)->Arg(100000)->Unit(benchmark::kMillisecond);

// An extra Hash column ticked over every listed file, all of them done with the chosen
// algorithm and selected, as after a drop: to be set beside BM_ChooseAlgorithm, which asks as
// much of the rows.
void BM_TickColumn(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto form = FormOfDoneRows(count);
    QAction* sha1 = form->AlgorithmColumnsMenu->EntryOf(TAlgorithm::SHA1);
    for (auto _ : state) {
        sha1->trigger();
        state.PauseTiming();
        sha1->trigger();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TickColumn)->Arg(100000)->Unit(benchmark::kMillisecond);

// 100,000 empty files in a hundred folders below one, written once per run.
QString FolderOfManyFiles() {
    static QTemporaryDir folder;
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 100000; ++i) {
            const QString sub = QStringLiteral("batch-%1").arg(i % 100);
            if (i < 100 && !QDir(folder.path()).mkdir(sub))
                qFatal("cannot make %s", qPrintable(sub));
            QFile file(folder.filePath(sub + QStringLiteral("/file-%1.dat").arg(i)));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(file.fileName()));
        }
        made = true;
    }
    return folder.path();
}

// A dropped folder of 100,000 files: from the drop, through the walk off the window thread, until
// the view has laid out and painted the last row.
void BM_DropFolder(benchmark::State& state) {
    const QString folder = FolderOfManyFiles();
    for (auto _ : state) {
        state.PauseTiming();
        auto form = NewForm(InstantDigest);
        state.ResumeTiming();
        Drop(*form, {QUrl::fromLocalFile(folder)});
        while (List(*form)->Count() < 100000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_DropFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// Back and forth between two algorithms already known for 100,000 real files, with the real
// worker: from the click until the worker has found every file unchanged and the last row is
// Done again. The window thread only asks; the worker looks at the files.
void BM_ChooseAlgorithmChecked(benchmark::State& state) {
    auto form = std::make_unique<TCVNMainForm>();
    form->show();
    auto* md5 = form->findChild<QRadioButton*>(QStringLiteral("AlgorithmGroupItem4"));
    auto* sha1 = form->findChild<QRadioButton*>(QStringLiteral("AlgorithmGroupItem1"));
    md5->click();
    Drop(*form, {QUrl::fromLocalFile(FolderOfManyFiles())});
    while (List(*form)->Count() < 100000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const TCVNInfo& last = *List(*form)->Info(99999);
    const auto settle = [&] {
        while (last.Status != TCVNInfo::StatusDone || last.CheckTicket != 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    settle();
    sha1->click();
    settle();
    bool toMD5 = true;
    for (auto _ : state) {
        (toMD5 ? md5 : sha1)->click();
        settle();
        toMD5 = !toMD5;
    }
    if (last.Digests[TAlgorithm::MD5].isEmpty() || last.Digests[TAlgorithm::SHA1].isEmpty())
        qFatal("a digest was lost");
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ChooseAlgorithmChecked)->Unit(benchmark::kMillisecond)->UseRealTime();

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Real files of 1 to 64 KiB, written once per run, so that they are in the page cache.
const QStringList& SmallFiles() {
    static QTemporaryDir folder;
    static QStringList paths;
    if (paths.isEmpty()) {
        QRandomGenerator random(5000);
        for (int i = 0; i < 5000; ++i) {
            QByteArray bytes(1024 + static_cast<int>(random.bounded(63 * 1024 + 1)),
                             Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            QFile file(folder.filePath(QStringLiteral("small-%1.bin").arg(i)));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(file.fileName()));
            paths << file.fileName();
        }
    }
    return paths;
}

// corvanth-sum -a NAME over the files with its default jobs, one process, its output thrown away;
// milliseconds. CORVANTH_LANES=0 in the environment compares without the lanes on both sides.
double CommandLineTime(const QStringList& paths, const char* algorithm) {
    QProcess sum;
    sum.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    sum.start(QStringLiteral(CORVANTH_SUM_PATH),
              QStringList{QStringLiteral("-a"), QLatin1String(algorithm)} + paths);
    if (!sum.waitForFinished(600000) || sum.exitCode() != 0)
        qFatal("corvanth-sum failed");
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The window with its real worker, shown, the algorithm chosen: from the drop until the last
// row is Done; milliseconds.
double WindowTime(const QStringList& paths, TAlgorithm algorithm) {
    auto form = std::make_unique<TCVNMainForm>();
    form->show();
    form->findChild<QRadioButton*>(
            QStringLiteral("AlgorithmGroupItem%1").arg(*InfoOf(algorithm).WindowItem))
        ->click();
    QCoreApplication::processEvents();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    QElapsedTimer timer;
    timer.start();
    Drop(*form, urls);
    const TCVNInfo& last = *List(*form)->Info(static_cast<int>(paths.size()) - 1);
    while (last.Status != TCVNInfo::StatusDone)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (last.Digests[algorithm].isEmpty())
        qFatal("no digest for the last file");
    return elapsed;
}

// 5,000 cached files of 1-64 KiB: the window against corvanth-sum with its default jobs, the two
// alternating round by round on the same files; the medians and their ratio.
void BM_ManySmallFiles(benchmark::State& state, TAlgorithm algorithm) {
    const QStringList& paths = SmallFiles();
    const std::string name(InfoOf(algorithm).Name);
    CommandLineTime(paths, name.c_str()); // warms the page cache and the program
    std::vector<double> window;
    std::vector<double> sum;
    for (auto _ : state)
        for (int round = 0; round < state.range(0); ++round) {
            sum.push_back(CommandLineTime(paths, name.c_str()));
            window.push_back(WindowTime(paths, algorithm));
        }
    state.counters["window_ms"] = Median(window);
    state.counters["sum_ms"] = Median(sum);
    state.counters["ratio"] = Median(window) / Median(sum);
}
BENCHMARK_CAPTURE(BM_ManySmallFiles, md5, TAlgorithm::MD5)
    ->Arg(9)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ManySmallFiles, sha256, TAlgorithm::SHA256)
    ->Arg(9)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A checksum list of 1.6 million lines, 200 MB: 1,000 small files, each listed 1,600 times, in
// lines of 125 bytes, as bench/check-memory makes it; written once per run.
const QString& LongList() {
    static QTemporaryDir folder;
    static QString list;
    if (list.isEmpty()) {
        QByteArray once;
        for (int i = 1; i <= 1000; ++i) {
            const QString name = QStringLiteral("file-%1-%2")
                                     .arg(i, 4, 10, QLatin1Char('0'))
                                     .arg(QString(48, QLatin1Char('x')));
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(100, 'a')) != 100)
                qFatal("cannot write %s", qPrintable(file.fileName()));
            once += QByteArray(64, 'e') + "  " + name.toLatin1() + '\n';
        }
        QFile file(folder.filePath(QStringLiteral("SHA256SUMS")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the list");
        for (int round = 0; round < 1600; ++round)
            if (file.write(once) != once.size())
                qFatal("cannot write the list");
        list = file.fileName();
    }
    return list;
}

// The first file's digest until the window goes, so that what listing rows costs is measured,
// not what their digests do.
std::string HeldDigest(TAlgorithm, const std::filesystem::path&, const std::atomic<bool>* abandon,
                       TProgressSink*) {
    while (!*abandon)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return "D41D8CD98F00B204E9800998ECF8427E";
}

// The long list dropped on a shown window: the time until its rows are all listed, and the
// window thread's longest stall meanwhile (the largest gap between two turns of its event loop,
// seen by a 1 ms timer, from the drop on). With 0 the worker holds its first file meanwhile;
// with 1 it hashes the rows as they come, and the time and stall run until every verdict is
// known.
void BM_VerifyLongList(benchmark::State& state) {
    const QList<QUrl> urls = {QUrl::fromLocalFile(LongList())};
    constexpr int lines = 1600000;
    const bool hashing = state.range(0) == 1;
    std::vector<double> totals;
    std::vector<double> stalls;
    for (auto _ : state) {
        TFileWorkSetup setup;
        if (!hashing) {
            setup.Compute = EachAlone(HeldDigest);
            setup.ComputeBatch = {};
        }
        auto form = std::make_unique<TCVNMainForm>(nullptr, std::move(setup));
        form->show();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        qint64 lastTurn = 0;
        qint64 longest = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.nsecsElapsed() - lastTurn);
            lastTurn = clock.nsecsElapsed();
        });
        ticks.start(1);
        clock.start();
        Drop(*form, urls);
        // Every line's digest differs from its file's.
        const QString verified = QStringLiteral("0 OK, %1 mismatch, 0 missing").arg(lines);
        while (List(*form)->Count() < lines ||
               (hashing && form->VerifySummaryLabel->toolTip() != verified))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        totals.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        // The stall the listing ended in counts too.
        QCoreApplication::processEvents();
        stalls.push_back(static_cast<double>(longest) / 1e6);
        ticks.stop();
        form.reset();
    }
    state.counters["listed_ms"] = Median(totals);
    state.counters["longest_stall_ms"] = Median(stalls);
}
BENCHMARK(BM_VerifyLongList)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyLongList)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The windows keep their settings here, not in the user's.
    const QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
