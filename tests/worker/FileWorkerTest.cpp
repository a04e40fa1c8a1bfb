// The worker without a window: the order of work, wake-ups, Stop, retries, removal and progress.

#include "worker/CVNFileThread.h"
#include "worker/ProgressMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;

const char* const AlgorithmNames[] = {"CRC32", "SHA1", "SHA256", "SHA512", "MD5"};

// A row's events in few words: "started 1 MD5", "finished 1 MD5", "failed 1: <reason>",
// "abandoned 1"; progress is kept apart.
std::string Describe(const TFileEvent& event) {
    const std::string id = std::to_string(event.Id);
    const std::string algorithm = AlgorithmNames[static_cast<int>(event.Algorithm)];
    switch (event.Kind) {
    case TFileEvent::Started:
        return "started " + id + " " + algorithm;
    case TFileEvent::Finished:
        return "finished " + id + " " + algorithm;
    case TFileEvent::Failed:
        return "failed " + id + ": " + event.Text;
    case TFileEvent::Abandoned:
        return "abandoned " + id;
    case TFileEvent::Changed:
        return "changed " + id;
    case TFileEvent::Checked:
        return "checked " + id;
    default:
        return "progress " + id;
    }
}

// What the scripted compute step does with a file.
enum class TScript {
    Digest,   // returns at once
    Hold,     // waits until released or abandoned
    HoldLate, // waits until released, abandoned or not, then returns
    Missing,  // fails as a missing file does
    Slow,     // ten reports of a tenth of 100 MB, each a fifth of a second later
    Quick,    // ten reports of a tenth of 100 MB within 0.4 s
};

class FileWorker : public ::testing::Test {
protected:
    // The fake clock; only the test moves it, except where a script does.
    std::atomic<int64_t> FNow{0};
    std::mutex FLock;
    std::condition_variable FChanged;
    std::map<std::string, TScript> FScripts;
    std::map<std::string, bool> FReleased;
    std::vector<std::string> FCalls;
    std::vector<std::string> FOutcomes;
    bool FNotified = false;
    std::vector<TFileEvent> FEvents;
    std::unique_ptr<TCVNFileThread> FWorker;
    // Where the rows' files are; the working folder unless a test makes real files.
    std::filesystem::path FFolder;
    std::vector<std::vector<std::string>> FBatches;
    std::map<std::string, int64_t> FVersions;

    void TearDown() override {
        {
            const std::lock_guard lock(FLock);
            for (auto& [file, released] : FReleased)
                released = true;
        }
        FChanged.notify_all();
        FWorker.reset();
    }

    TWorkTime Now() const { return TWorkTime(std::chrono::nanoseconds(FNow.load())); }
    void Advance(std::chrono::nanoseconds by) { FNow += by.count(); }

    void Script(const std::string& file, TScript script) {
        const std::lock_guard lock(FLock);
        FScripts[file] = script;
        FReleased[file] = false;
    }
    // The file is another from now on, as far as its identity tells.
    void ChangeFile(const std::string& file) {
        const std::lock_guard lock(FLock);
        ++FVersions[file];
    }
    TFileIdentity IdentityOf(const std::string& file) {
        const std::lock_guard lock(FLock);
        TFileIdentity identity;
        identity.Size = FVersions[file];
        return identity;
    }
    void Release(const std::string& file) {
        const std::lock_guard lock(FLock);
        FReleased[file] = true;
        FChanged.notify_all();
    }

    // With batches on `batchJobs` threads; else one row at a time.
    void Start(std::chrono::milliseconds idleSlice = 5ms, unsigned batchJobs = 0) {
        TFileWorkSetup setup;
        setup.Compute =
            EachAlone([this](TAlgorithm algorithm, const std::filesystem::path& path,
                             const std::atomic<bool>* abandon, TProgressSink* progress) {
                const std::string file = path.filename().string();
                return TFileDigest(Compute(algorithm, file, abandon, progress), IdentityOf(file));
            });
        setup.Identify = [this](const std::filesystem::path& path) {
            return IdentityOf(path.filename().string());
        };
        setup.ComputeBatch = {};
        if (batchJobs > 0) {
            setup.ComputeBatch = [this](TAlgorithm, std::span<const std::filesystem::path> paths,
                                        const std::atomic<bool>* abandon) {
                return Batch(paths, abandon);
            };
            setup.Jobs = batchJobs;
        }
        setup.Retry.FirstDelay = 1000ms;
        setup.Clock = [this] { return Now(); };
        setup.IdleSlice = idleSlice;
        FWorker = std::make_unique<TCVNFileThread>(setup, [this] {
            const std::lock_guard lock(FLock);
            FNotified = true;
            FChanged.notify_all();
        });
    }

    // Rows 1..n (or the given ids) with files of the same names, wanting MD5.
    void Add(std::vector<TRowId> ids, TAlgorithm algorithm = TAlgorithm::MD5) {
        std::vector<TFileJob> jobs;
        for (TRowId id : ids)
            jobs.push_back({id, FFolder / std::to_string(id), algorithm});
        FWorker->Add(std::move(jobs));
    }

    // Takes events until the described one has come, or fails after ten seconds.
    void WaitFor(const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            const std::vector<std::string> log = Log();
            if (std::find(log.begin(), log.end(), wanted) != log.end())
                return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "no " << wanted << " after " << ::testing::PrintToString(log);
            Take(10ms);
        }
    }

    // Takes what comes within the given time.
    void Take(std::chrono::milliseconds within) {
        {
            std::unique_lock lock(FLock);
            FChanged.wait_for(lock, within, [this] { return FNotified; });
            FNotified = false;
        }
        for (TFileEvent& event : FWorker->TakeEvents())
            FEvents.push_back(std::move(event));
    }

    std::vector<std::string> Log() const {
        std::vector<std::string> log;
        for (const TFileEvent& event : FEvents)
            if (event.Kind != TFileEvent::Progress)
                log.push_back(Describe(event));
        return log;
    }

    std::vector<TFileEvent> ProgressOf(TRowId id) const {
        std::vector<TFileEvent> progress;
        for (const TFileEvent& event : FEvents)
            if (event.Kind == TFileEvent::Progress && event.Id == id)
                progress.push_back(event);
        return progress;
    }

    std::vector<std::string> Calls() {
        const std::lock_guard lock(FLock);
        return FCalls;
    }
    std::vector<std::string> Outcomes() {
        const std::lock_guard lock(FLock);
        return FOutcomes;
    }

    // Real files 1..count of a few bytes in a folder of the test's own, and the large ones
    // (sparse, above the lanes' limit).
    void MakeFiles(int count, const std::vector<int>& large = {}) {
        FFolder = std::filesystem::temp_directory_path() /
                  ("corvanth-worker-" +
                   std::to_string(::testing::UnitTest::GetInstance()->current_test_info()->line()));
        std::filesystem::remove_all(FFolder);
        std::filesystem::create_directories(FFolder);
        for (int id = 1; id <= count; ++id) {
            const std::filesystem::path path = FFolder / std::to_string(id);
            std::FILE* out = std::fopen(path.string().c_str(), "wb");
            ASSERT_NE(out, nullptr);
            std::fputs("small", out);
            std::fclose(out);
            if (std::find(large.begin(), large.end(), id) != large.end())
                std::filesystem::resize_file(path, TFileLanes::LaneFileLimit + 1);
        }
    }

    // The ids of the rows with events of this kind, in the order told.
    std::vector<TRowId> IdsOf(TFileEvent::TKind kind) const {
        std::vector<TRowId> ids;
        for (const TFileEvent& event : FEvents)
            if (event.Kind == kind)
                ids.push_back(event.Id);
        return ids;
    }

    std::vector<std::vector<std::string>> Batches() {
        const std::lock_guard lock(FLock);
        return FBatches;
    }

private:
    // The batch step: each file as its script says, the batch's files one after another.
    std::vector<TFileLanes::TOutcome> Batch(std::span<const std::filesystem::path> paths,
                                            const std::atomic<bool>* abandon) {
        std::vector<TFileLanes::TOutcome> outcomes(paths.size());
        std::vector<std::string> names;
        for (const std::filesystem::path& path : paths)
            names.push_back(path.filename().string());
        std::unique_lock lock(FLock);
        FBatches.push_back(names);
        for (std::size_t k = 0; k < names.size(); ++k) {
            const auto script = FScripts.find(names[k]);
            if (script != FScripts.end() && script->second == TScript::Hold)
                while (!FReleased[names[k]] && !*abandon)
                    FChanged.wait_for(lock, 2ms);
            if (*abandon)
                outcomes[k].Error = std::make_exception_ptr(EDigestAbandoned());
            else if (script != FScripts.end() && script->second == TScript::Missing)
                outcomes[k].Error =
                    std::make_exception_ptr(std::system_error(ENOENT, std::generic_category()));
            else
                outcomes[k].Digest = "digest";
        }
        return outcomes;
    }

    std::string Compute(TAlgorithm algorithm, const std::string& file,
                        const std::atomic<bool>* abandon, TProgressSink* progress) {
        TScript script = TScript::Digest;
        {
            std::unique_lock lock(FLock);
            FCalls.push_back(file + " " + AlgorithmNames[static_cast<int>(algorithm)]);
            if (const auto found = FScripts.find(file); found != FScripts.end())
                script = found->second;
            if (script == TScript::Hold || script == TScript::HoldLate)
                // The abandon flag cannot wake the wait, so it is looked at now and then.
                while (!FReleased[file] && !*abandon)
                    FChanged.wait_for(lock, 2ms);
            if (script == TScript::Hold && *abandon) {
                FOutcomes.push_back(file + " abandoned");
                throw EDigestAbandoned();
            }
            if (script == TScript::HoldLate)
                FOutcomes.push_back(file + " returned late");
        }
        if (script == TScript::Missing)
            throw std::system_error(ENOENT, std::generic_category());
        if (script == TScript::Slow || script == TScript::Quick) {
            constexpr int64_t total = 100'000'000;
            for (int step = 0; step < 10; ++step) {
                progress->Report(0, total, total / 10 * step);
                Advance(script == TScript::Slow ? 200ms : 40ms);
                // Time for the test to take what was told.
                std::this_thread::sleep_for(10ms);
            }
            progress->Report(0, total, total);
        }
        return "digest";
    }
};

TEST_F(FileWorker, TopDownOneRowAfterAnotherWithChoicesMadeOnTheWay) {
    Start();
    Script("1", TScript::Hold);
    Add({1, 2, 3});
    WaitFor("started 1 MD5");
    // Chosen while row 1's first digest is computed: row 1 gets both, from one read, before row
    // 2 is touched; the rows below get their three from one read each, told in table order.
    FWorker->Want(TAlgorithm::CRC32);
    FWorker->Want(TAlgorithm::SHA256);
    Release("1");
    WaitFor("finished 3 MD5");
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "started 1 MD5", "finished 1 MD5", "started 1 CRC32", "finished 1 CRC32",
                         "finished 1 SHA256", "started 2 CRC32", "finished 2 CRC32",
                         "finished 2 SHA256", "finished 2 MD5", "started 3 CRC32",
                         "finished 3 CRC32", "finished 3 SHA256", "finished 3 MD5"}));

    // What is known is not computed again; the worker has work only while a digest is missing.
    EXPECT_FALSE(FWorker->HasWork());
    FWorker->Want(TAlgorithm::MD5);
    EXPECT_FALSE(FWorker->HasWork());
    FWorker->Want(TAlgorithm::SHA1);
    WaitFor("finished 3 SHA1");
    EXPECT_FALSE(FWorker->HasWork());
    EXPECT_EQ(Calls().size(), 12u);
}

// A row's digests belong to its file as it was read: a check drops those of a file changed since
// (and nothing else), a digest of a changed file drops the row's older ones, and Redo works a row
// out anew; what is dropped is worked out again.
TEST_F(FileWorker, DigestsOfAChangedFileAreDroppedAndWorkedOutAnew) {
    Start();
    Add({1, 2});
    FWorker->Want(TAlgorithm::SHA1);
    // Every digest told, so that what follows starts from a quiet worker.
    WaitFor("finished 2 SHA1");
    for (const auto deadline = std::chrono::steady_clock::now() + 10s; FWorker->HasWork();)
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    Take(1ms);

    FEvents.clear();
    ChangeFile("2");
    const std::string checked = "checked " + std::to_string(FWorker->Check({1, 2, 7}));
    WaitFor("finished 2 MD5");
    EXPECT_EQ(Log(), (std::vector<std::string>{"changed 2", checked, "started 2 SHA1",
                                               "finished 2 SHA1", "finished 2 MD5"}));

    FEvents.clear();
    ChangeFile("1");
    FWorker->Want(TAlgorithm::SHA256);
    WaitFor("finished 2 SHA256");
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"started 1 SHA256", "changed 1", "finished 1 SHA256",
                                        "started 1 SHA1", "finished 1 SHA1", "finished 1 MD5",
                                        "started 2 SHA256", "finished 2 SHA256"}));

    FEvents.clear();
    FWorker->Redo({2});
    WaitFor("finished 2 MD5");
    EXPECT_EQ(Log(), (std::vector<std::string>{"started 2 SHA1", "finished 2 SHA1",
                                               "finished 2 SHA256", "finished 2 MD5"}));
    EXPECT_FALSE(FWorker->HasWork());
}

// With an idle wait of an hour, only a wake-up gets the work done within the test's patience.
TEST_F(FileWorker, AskingForWorkWakesItAtOnce) {
    Start(std::chrono::hours(1));
    std::this_thread::sleep_for(20ms);
    Add({1});
    WaitFor("finished 1 MD5");

    std::this_thread::sleep_for(20ms);
    FWorker->Want(TAlgorithm::SHA1);
    WaitFor("finished 1 SHA1");

    // Stopped, then asked again in each of the three ways.
    const std::function<void()> asks[] = {[&] { FWorker->Resume(); }, [&] { Add({2}); },
                                          [&] { FWorker->Want(TAlgorithm::MD5); }};
    Script("3", TScript::Hold);
    Add({3});
    WaitFor("started 3 MD5");
    for (const auto& ask : asks) {
        FWorker->Stop();
        WaitFor("abandoned 3");
        FEvents.clear();
        EXPECT_TRUE(FWorker->Stopped());
        ask();
        EXPECT_FALSE(FWorker->Stopped());
        WaitFor("started 3 MD5");
    }
}

TEST_F(FileWorker, StopAbandonsTheDigestStoresNothingAndStaysIdle) {
    Start();
    Script("1", TScript::Hold);
    Add({1, 2});
    WaitFor("started 1 MD5");
    FWorker->Stop();
    WaitFor("abandoned 1");
    EXPECT_EQ(Outcomes(), std::vector<std::string>{"1 abandoned"});
    // Many idle slices later, still nothing started.
    Take(100ms);
    EXPECT_EQ(Log(), (std::vector<std::string>{"started 1 MD5", "abandoned 1"}));

    // Row 1 was left without its digest, so it is computed from the start.
    Release("1");
    FWorker->Resume();
    WaitFor("finished 2 MD5");
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"started 1 MD5", "abandoned 1", "started 1 MD5",
                                        "finished 1 MD5", "started 2 MD5", "finished 2 MD5"}));
}

TEST_F(FileWorker, FailedRowsAreTriedAgainLaterWithDoublingWaits) {
    Start();
    Script("1", TScript::Missing);
    Add({1, 2});
    // The rows below are served meanwhile.
    WaitFor("finished 2 MD5");
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"started 1 MD5", "failed 1: No such file or directory",
                                        "started 2 MD5", "finished 2 MD5"}));
    // A row to be tried again is work still to do.
    EXPECT_TRUE(FWorker->HasWork());
    const auto triedAfter = [&](std::chrono::milliseconds wait) {
        FEvents.clear();
        Advance(wait);
        Take(60ms);
        return !Log().empty();
    };
    EXPECT_FALSE(triedAfter(999ms));
    EXPECT_TRUE(triedAfter(1ms));
    WaitFor("failed 1: No such file or directory");
    // The second wait is twice the first.
    EXPECT_FALSE(triedAfter(1000ms));
    EXPECT_TRUE(triedAfter(1000ms));
    WaitFor("failed 1: No such file or directory");

    // Choosing an algorithm tries it again at once.
    Script("1", TScript::Digest);
    FEvents.clear();
    FWorker->Want(TAlgorithm::MD5);
    WaitFor("finished 1 MD5");
}

TEST_F(FileWorker, RemovedRowUnderWorkIsToldNothing) {
    // Abandoned mid-way, or its digest arriving after the removal: either way nothing of it.
    for (const TScript script : {TScript::Hold, TScript::HoldLate}) {
        SCOPED_TRACE(script == TScript::Hold ? "abandoned" : "late");
        Start();
        FEvents.clear();
        Script("1", script);
        Add({1, 2});
        WaitFor("started 1 MD5");
        FWorker->Remove({1});
        Release("1");
        WaitFor("finished 2 MD5");
        EXPECT_EQ(Log(),
                  (std::vector<std::string>{"started 1 MD5", "started 2 MD5", "finished 2 MD5"}));
        EXPECT_EQ(Outcomes().back(), script == TScript::Hold ? "1 abandoned" : "1 returned late");
        EXPECT_FALSE(FWorker->HasWork());
        FWorker.reset();
    }
}

TEST_F(FileWorker, ProgressOnlyForDigestsThatTakeAWhile) {
    Start();
    Script("1", TScript::Slow);
    Script("2", TScript::Quick);
    Add({1, 2});
    WaitFor("finished 2 MD5");

    // Two seconds for row 1: told from its first half second on, a few times a second, always
    // further and never complete.
    const std::vector<TFileEvent> slow = ProgressOf(1);
    ASSERT_GE(slow.size(), 2u);
    for (std::size_t i = 0; i < slow.size(); ++i) {
        EXPECT_EQ(slow[i].Total, 100'000'000);
        EXPECT_LT(slow[i].Done, slow[i].Total);
        EXPECT_GE(slow[i].Elapsed, TProgressMeter::QuietPeriod);
        if (i > 0) {
            EXPECT_GT(slow[i].Done, slow[i - 1].Done);
            EXPECT_GE(slow[i].Elapsed - slow[i - 1].Elapsed, TProgressMeter::RefreshPeriod);
        }
    }
    EXPECT_TRUE(ProgressOf(2).empty());
}

// Small files in batches on two threads: rows start in their order, a batch together, and finish
// in their order; a large file goes alone, by the single road, at its turn; a failure in a batch
// is a failure of its row alone, tried again later.
TEST_F(FileWorker, SmallFilesInBatchesStartAndFinishTopDown) {
    constexpr int Rows = 300;
    MakeFiles(Rows, {150});
    Script("7", TScript::Missing);
    Start(5ms, 2);
    std::vector<TRowId> ids;
    for (int id = 1; id <= Rows; ++id)
        ids.push_back(static_cast<TRowId>(id));
    Add(ids);
    WaitFor("finished 300 MD5");
    std::filesystem::remove_all(FFolder);

    std::vector<TRowId> done = IdsOf(TFileEvent::Finished);
    const std::vector<TRowId> failed = IdsOf(TFileEvent::Failed);
    EXPECT_EQ(failed, std::vector<TRowId>{7});
    EXPECT_EQ(IdsOf(TFileEvent::Started), ids);
    std::vector<TRowId> told = done;
    told.insert(told.begin() + 6, 7);
    EXPECT_EQ(told, ids);
    // Each row finishes after it started; a row starts no later than the ones above finish
    // plus a few batches.
    std::map<TRowId, std::size_t> startedAt, finishedAt;
    for (std::size_t i = 0; i < FEvents.size(); ++i)
        (FEvents[i].Kind == TFileEvent::Started ? startedAt : finishedAt)[FEvents[i].Id] = i;
    for (TRowId id : ids)
        EXPECT_LT(startedAt[id], finishedAt[id]) << id;
    // The large file by the single road, the others in batches of more than one row.
    EXPECT_EQ(Calls(), std::vector<std::string>{"150 MD5"});
    std::size_t batched = 0;
    EXPECT_GT(Batches().front().size(), 1u);
    for (const std::vector<std::string>& batch : Batches()) {
        EXPECT_LE(batch.size(), 128u);
        batched += batch.size();
        EXPECT_TRUE(std::find(batch.begin(), batch.end(), "150") == batch.end());
    }
    EXPECT_EQ(batched, static_cast<std::size_t>(Rows - 1));
    EXPECT_TRUE(FWorker->HasWork()); // row 7, to be tried again
}

// Stop gives up the batches under way: their rows not yet hashed are abandoned and wait again;
// a row removed meanwhile is told nothing more, and the rest are done after Resume.
TEST_F(FileWorker, StopAndRemovalDuringBatches) {
    MakeFiles(100);
    Script("1", TScript::Hold);
    Start(5ms, 2);
    std::vector<TRowId> ids;
    for (TRowId id = 1; id <= 100; ++id)
        ids.push_back(id);
    Add(ids);
    WaitFor("started 1 MD5");
    FWorker->Remove({2});
    FWorker->Stop();
    WaitFor("abandoned 3");
    // Every row that started and is still listed is abandoned, or finished where its batch was
    // done before the Stop; row 1's batch is given up.
    std::vector<TRowId> started, told, finished;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        Take(10ms);
        started = IdsOf(TFileEvent::Started);
        std::erase(started, 2);
        told = IdsOf(TFileEvent::Abandoned);
        finished = IdsOf(TFileEvent::Finished);
        told.insert(told.end(), finished.begin(), finished.end());
        std::sort(told.begin(), told.end());
    } while (told != started && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(told, started);
    EXPECT_EQ(IdsOf(TFileEvent::Abandoned).front(), 1u);
    Take(20ms);
    EXPECT_EQ(IdsOf(TFileEvent::Started).size(), started.size() + 1) << "started after Stop";

    FEvents.clear();
    Release("1");
    FWorker->Resume();
    WaitFor("finished 100 MD5");
    std::filesystem::remove_all(FFolder);
    std::vector<TRowId> rest;
    for (TRowId id : ids)
        if (id != 2 && std::find(finished.begin(), finished.end(), id) == finished.end())
            rest.push_back(id);
    EXPECT_EQ(IdsOf(TFileEvent::Finished), rest);
    EXPECT_FALSE(FWorker->HasWork());
}

// With the real compute step: each failing row says why, and a named pipe, which would wait for
// a writer for ever, fails at once instead of holding up the rows below it.
TEST(FileWorkerReasons, RealFilesFailWithTheSystemsReason) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
#ifdef _WIN32
    // The C runtime's words, as elsewhere.
    const std::string missing = "No such file or directory", isFolder = "Is a directory";
#else
    const std::string missing = "No such file or directory", isFolder = "Is a directory";
#endif
    std::vector<std::pair<std::filesystem::path, std::string>> rows = {
        {folder / "corvanth-no-such-file", "failed: " + missing}, {folder, "failed: " + isFolder}};
#ifndef _WIN32
    const std::filesystem::path pipe =
        folder / ("corvanth-worker-pipe-" + std::to_string(::getpid()));
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    rows.push_back({pipe, "failed: Is a named pipe"});
#endif
    // The row below them is hashed.
    const std::filesystem::path file = folder / "corvanth-worker-empty-file";
    {
        std::FILE* out = std::fopen(file.string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fclose(out);
    }
    rows.push_back({file, "finished"});

    std::mutex lock;
    std::condition_variable told;
    std::vector<std::string> outcomes;
    {
        TCVNFileThread worker({}, [&] {
            const std::lock_guard guard(lock);
            told.notify_all();
        });
        std::vector<TFileJob> jobs;
        for (std::size_t i = 0; i < rows.size(); ++i)
            jobs.push_back({i + 1, rows[i].first, TAlgorithm::MD5});
        worker.Add(std::move(jobs));
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (outcomes.size() < rows.size() && std::chrono::steady_clock::now() < deadline) {
            {
                std::unique_lock guard(lock);
                told.wait_for(guard, 10ms);
            }
            for (const TFileEvent& event : worker.TakeEvents())
                if (event.Kind == TFileEvent::Failed)
                    outcomes.push_back("failed: " + event.Text);
                else if (event.Kind == TFileEvent::Finished)
                    outcomes.push_back("finished");
        }
#ifndef _WIN32
        // Should the worker wait in the pipe after all, a writer lets it go, so the test ends.
        if (const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
            ::close(writer);
        std::filesystem::remove(pipe);
#endif
    }
    std::filesystem::remove(file);
    std::vector<std::string> expected;
    for (const auto& row : rows)
        expected.push_back(row.second);
    EXPECT_EQ(outcomes, expected);
}

// With the real steps: a row verifying a line of another length than its algorithm's default
// gets that length (never through the lanes, which hash the default), and a row's wishes of
// other lengths come from one read of their own, told with their Bits.
TEST(FileWorkerLengths, DigestsOfTheLengthAsked) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("corvanth-worker-lengths-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    const auto contentOf = [](int id) { return "content " + std::to_string(id); };
    for (int id = 1; id <= 4; ++id) {
        std::FILE* out = std::fopen((folder / std::to_string(id)).string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs(contentOf(id).c_str(), out);
        std::fclose(out);
    }
    const auto digestOf = [&](int id, TAlgorithm algorithm, int bits) {
        const std::string content = contentOf(id);
        return DigestOfBuffer(algorithm, content.data(), content.size(), bits);
    };

    std::mutex lock;
    std::condition_variable told;
    std::atomic<bool> holding{false};
    std::atomic<bool> held{true};
    std::map<std::string, int> reads;
    TFileWorkSetup setup;
    setup.Compute = [&](TAlgorithmSet algorithms, const TAlgorithmMap<int>& bits,
                        const std::filesystem::path& path, const std::atomic<bool>* abandon,
                        TProgressSink* progress) {
        if (path.filename() == "4") {
            holding = true;
            while (held && !*abandon)
                std::this_thread::sleep_for(2ms);
        }
        {
            const std::lock_guard guard(lock);
            ++reads[path.filename().string()];
        }
        return DigestsOfListedFile(algorithms, bits, path, abandon, progress);
    };
    std::vector<TFileEvent> events;
    TCVNFileThread worker(setup, [&] {
        const std::lock_guard guard(lock);
        told.notify_all();
    });
    const auto waitForFinished = [&](std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        const auto finished = [&] {
            return static_cast<std::size_t>(
                std::count_if(events.begin(), events.end(), [](const TFileEvent& event) {
                    return event.Kind == TFileEvent::Finished;
                }));
        };
        while (finished() < count && std::chrono::steady_clock::now() < deadline) {
            {
                std::unique_lock guard(lock);
                told.wait_for(guard, 10ms);
            }
            for (TFileEvent& event : worker.TakeEvents())
                events.push_back(std::move(event));
        }
        ASSERT_EQ(finished(), count);
    };
    const auto textOf = [&](TRowId id, TAlgorithm algorithm, int bits) {
        for (const TFileEvent& event : events)
            if (event.Kind == TFileEvent::Finished && event.Id == id &&
                event.Algorithm == algorithm && event.Bits == bits)
                return event.Text;
        return std::string();
    };

    std::vector<TFileJob> jobs;
    jobs.push_back({1, folder / "1", TAlgorithm::BLAKE2b});
    jobs.push_back({2, folder / "2", TAlgorithm::BLAKE2b, TAlgorithm::BLAKE2b, {}, 256});
    jobs.push_back({3, folder / "3", TAlgorithm::MD5, TAlgorithm::BLAKE3, {}, 64});
    worker.Add(std::move(jobs));
    waitForFinished(4);
    EXPECT_EQ(textOf(1, TAlgorithm::BLAKE2b, 0), digestOf(1, TAlgorithm::BLAKE2b, 0));
    EXPECT_EQ(textOf(2, TAlgorithm::BLAKE2b, 0), digestOf(2, TAlgorithm::BLAKE2b, 256));
    EXPECT_EQ(textOf(3, TAlgorithm::BLAKE3, 0), digestOf(3, TAlgorithm::BLAKE3, 64));
    EXPECT_EQ(textOf(3, TAlgorithm::MD5, 0), digestOf(3, TAlgorithm::MD5, 0));

    // Asked while the worker is busy, so that both wait for the same read.
    TFileJob busy{4, folder / "4", TAlgorithm::MD5};
    busy.Also.Add(TAlgorithm::SHA1);
    worker.Add({busy});
    while (!holding)
        std::this_thread::sleep_for(2ms);
    worker.WantSized(1, TAlgorithm::BLAKE2b, 128);
    worker.WantSized(1, TAlgorithm::BLAKE3, 512);
    held = false;
    waitForFinished(8);
    EXPECT_EQ(textOf(1, TAlgorithm::BLAKE2b, 128), digestOf(1, TAlgorithm::BLAKE2b, 128));
    EXPECT_EQ(textOf(1, TAlgorithm::BLAKE3, 512), digestOf(1, TAlgorithm::BLAKE3, 512));
    {
        const std::lock_guard guard(lock);
        EXPECT_EQ(reads["1"], 1); // the first read went through the lanes
    }
    std::filesystem::remove_all(folder);
}

} // namespace
