#include "filelist/FileList.h"

#include "filelist/FileListModel.h"
#include "filelist/FileNameBytes.h"
#include "platform/PathNames.h"
#include "sums/AtomicFile.h"
#include "sums/ListPaths.h"
#include "sums/SumAlgorithms.h"
#include "sums/SumLine.h"
#include "worker/CVNFileThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <climits>
#include <iterator>
#include <system_error>

namespace {

bool IsSumFile(const QString& name) {
    return SumFileHintOfName(BytesOfName(name)).List && QFileInfo(name).isFile();
}

// Adds one listed row's verdict to the counts (a change of -1 takes it away).
void AddVerdict(TVerdictCounts& counts, TCVNInfo::TVerdict verdict, int change = 1) {
    switch (verdict) {
    case TCVNInfo::VerdictOK:
        counts.OK += change;
        break;
    case TCVNInfo::VerdictMismatch:
        counts.Mismatch += change;
        break;
    case TCVNInfo::VerdictMissing:
        counts.Missing += change;
        break;
    case TCVNInfo::NoVerdict:
        counts.Pending += change;
        break;
    }
}

// The fewest rows a turn lists when so many wait, and the most: each row costs the window
// thread a few microseconds.
constexpr std::size_t MinTurnRows = 8192;
constexpr std::size_t MostTurnRows = 16384;
// The most worker events a turn stores: each costs the window thread a few microseconds, and a
// worker that hashes small files faster than the window stores them leaves many waiting.
constexpr std::size_t MostTurnEvents = 16384;
// Rows read are listed at the latest this long after the last turn, however few.
constexpr auto ListingWait = std::chrono::milliseconds(500);

// The pieces with the rows of each list's consecutive pieces joined, so that they are listed in
// one insert; a list's first and last piece still begin and end it.
std::vector<TSumListPiece> JoinedPieces(std::vector<TSumListPiece> pieces) {
    std::vector<TSumListPiece> joined;
    for (TSumListPiece& piece : pieces) {
        if (!joined.empty() && joined.back().Serial == piece.Serial && !joined.back().Begun &&
            !joined.back().Report && !piece.Begun) {
            TSumListPiece& last = joined.back();
            last.Rows.insert(last.Rows.end(), std::make_move_iterator(piece.Rows.begin()),
                             std::make_move_iterator(piece.Rows.end()));
            last.Paths.insert(last.Paths.end(), std::make_move_iterator(piece.Paths.begin()),
                              std::make_move_iterator(piece.Paths.end()));
            last.Report = std::move(piece.Report);
            last.Found = std::move(piece.Found);
        } else {
            joined.push_back(std::move(piece));
        }
    }
    return joined;
}

} // namespace

TFileList::TFileList(TFileWorkSetup work, QObject* parent)
    : QObject(parent), FModel(new TFileListModel(this)), FWorkSetup(std::move(work)),
      FListingTimer(new QTimer(this)) {
    FListingTimer->setSingleShot(true);
    connect(FListingTimer, &QTimer::timeout, this, &TFileList::TakeReadPieces);
}

TFileList::~TFileList() {
    Close();
}

void TFileList::Close() {
    // Nothing more of the lists being read is listed.
    FReader.reset();
    FReadLists.clear();
    if (FFolderWalk.joinable())
        FFolderWalk.join();
    for (auto& [id, check] : FSignatureChecks)
        check.join();
    FSignatureChecks.clear();
    FSignatures.clear();
    // The worker drops the digest in progress and ends within one read chunk; nothing it has not
    // told yet is taken.
    FWorker.reset();
    FChecks.clear();
    FSized.clear();
    FPendingSave.reset();
    FModel->Clear();
}

int TFileList::Count() const {
    return FModel->Count();
}

TCVNInfo& TFileList::Info(int row) const {
    return *FModel->Info(row);
}

void TFileList::SetStopped(bool stopped) {
    if (stopped == FStopped)
        return;
    FStopped = stopped;
    if (FReader != nullptr) {
        FReader->Pause(stopped);
        // What was read before the Stop comes now; the reader tells only of what it reads next.
        if (!stopped)
            QMetaObject::invokeMethod(this, &TFileList::TakeReadPieces, Qt::QueuedConnection);
    }
    emit StoppedChanged(stopped);
}

void TFileList::Choose(TAlgorithm algorithm) {
    FChosen = algorithm;
    // Every row is checked, in one pass that also marks the rows.
    uint64_t ticket = 0;
    if (FWorker != nullptr) {
        std::vector<TRowId> ids(static_cast<std::size_t>(Count()));
        for (int row = 0; row < Count(); ++row)
            ids[static_cast<std::size_t>(row)] = Info(row).Id;
        FWorker->Want(algorithm);
        ticket = FWorker->Check(std::move(ids));
        FChecks[ticket] = {{}, {}, true};
        SetStopped(false);
    }
    for (int row = 0; row < Count(); ++row) {
        TCVNInfo& info = Info(row);
        info.Wanted.Add(algorithm);
        info.CheckTicket = ticket;
        // A row that could not be read is tried again at once.
        RefreshInfoStatus(info);
    }
    CountVerdicts(false);
    FModel->StatusesChanged();
    emit ListChanged();
}

void TFileList::Check(const QList<int>& rows, std::function<void()> then) {
    if (FWorker == nullptr || rows.isEmpty()) {
        if (then)
            then();
        return;
    }
    std::vector<TRowId> ids;
    ids.reserve(static_cast<std::size_t>(rows.size()));
    for (int row : rows)
        ids.push_back(Info(row).Id);
    const uint64_t ticket = FWorker->Check(ids);
    for (int row : rows) {
        TCVNInfo& info = Info(row);
        const TCVNInfo::TVerdict before = info.Verdict();
        info.CheckTicket = ticket;
        RefreshInfoStatus(info);
        RecountVerdict(info, before);
    }
    FChecks[ticket] = {std::move(ids), std::move(then), false};
    const auto [first, last] = std::minmax_element(rows.begin(), rows.end());
    FModel->StatusesChanged(*first, *last);
}

void TFileList::HashAgain(const QList<int>& rows) {
    if (FWorker == nullptr || rows.isEmpty())
        return;
    std::vector<TRowId> ids;
    for (int row : rows) {
        TCVNInfo& info = Info(row);
        if (info.FileMissing)
            continue;
        ids.push_back(info.Id);
        info.Digests = {};
        FSized.erase(info.Id);
        info.FailureReason.clear();
        info.CheckTicket = 0;
        RefreshInfoStatus(info);
    }
    FWorker->Redo(ids);
    SetStopped(false);
    CountVerdicts(false);
    const auto [first, last] = std::minmax_element(rows.begin(), rows.end());
    FModel->StatusesChanged(*first, *last);
    emit ListChanged();
}

void TFileList::WantFor(int row, TAlgorithm algorithm) {
    TCVNInfo& info = Info(row);
    if (info.Wanted.Has(algorithm) || FWorker == nullptr)
        return;
    info.Wanted.Add(algorithm);
    RefreshInfoStatus(info);
    FWorker->WantFor(info.Id, algorithm);
    SetStopped(false);
    FModel->StatusesChanged(row, row);
    emit ListChanged();
}

QString TFileList::SizedDigest(int row, TAlgorithm algorithm, int bits) {
    const TCVNInfo& info = Info(row);
    std::vector<TSizedDigest>& sized = FSized[info.Id];
    for (const TSizedDigest& each : sized)
        if (each.Algorithm == algorithm && each.Bits == bits)
            return each.Text;
    if (FWorker == nullptr)
        return {};
    sized.push_back({algorithm, bits, {}});
    FWorker->WantSized(info.Id, algorithm, bits);
    SetStopped(false);
    return {};
}

void TFileList::WantAlso(TAlgorithmSet algorithms) {
    bool wanted = false;
    for (const TAlgorithmInfo& each : Algorithms()) {
        if (!algorithms.Has(each.Id) || FAlso.Has(each.Id))
            continue;
        wanted = true;
        for (int row = 0; row < Count(); ++row) {
            Info(row).Wanted.Add(each.Id);
            RefreshInfoStatus(Info(row));
        }
        if (FWorker != nullptr)
            FWorker->Want(each.Id);
    }
    FAlso = algorithms;
    if (!wanted)
        return;
    if (FWorker != nullptr)
        SetStopped(false);
    FModel->StatusesChanged();
    emit ListChanged();
}

void TFileList::AddPaths(const QStringList& allNames) {
    QStringList names;
    for (const QString& name : allNames) {
        if (IsSumFile(name))
            VerifySumFile(name);
        else
            names << name;
    }
    if (names.isEmpty())
        return;
    if (!NamesFolder(names)) {
        AddFiles(names);
        return;
    }
    if (FFolderWalk.joinable())
        FFolderWalk.join();
    // The result is queued on the list, so it is dropped with a list that is gone; the walk is
    // joined before that.
    FFolderWalk = std::thread([this, names] {
        TExpandedPaths expanded = ExpandedPaths(names);
        {
            const std::lock_guard lock(FWalkedLock);
            FWalked.push_back(std::move(expanded));
        }
        QMetaObject::invokeMethod(this, &TFileList::TakeWalkedFolders, Qt::QueuedConnection);
    });
}

void TFileList::TakeWalkedFolders() {
    std::vector<TExpandedPaths> walked;
    {
        const std::lock_guard lock(FWalkedLock);
        walked.swap(FWalked);
    }
    for (const TExpandedPaths& expanded : walked) {
        AddFiles(expanded.Files);
        if (expanded.Skipped > 0 || !expanded.Unreadable.isEmpty())
            emit FolderWalked(expanded.Skipped, expanded.Unreadable);
    }
}

void TFileList::AddFiles(const QStringList& names) {
    std::vector<std::unique_ptr<TCVNInfo>> records;
    std::vector<TFileJob> jobs;
    for (const QString& name : names) {
        if (!FModel->Claim(name))
            continue;
        auto info = std::make_unique<TCVNInfo>();
        info->Id = ++FLastRowId;
        info->FileName = name;
        info->Wanted = FAlso;
        info->Wanted.Add(FChosen);
        jobs.push_back({info->Id, NativePath(name), FChosen, std::nullopt, FAlso});
        records.push_back(std::move(info));
    }
    AddRecords(std::move(records), std::move(jobs));
}

void TFileList::VerifySumFile(const QString& name) {
    if (FReader == nullptr)
        // The notification is queued on the list, so one still queued when the list goes is
        // dropped with it; the reader is joined before that.
        FReader = std::make_unique<TSumListReader>([this] {
            QMetaObject::invokeMethod(this, &TFileList::TakeReadPieces, Qt::QueuedConnection);
        });
    FReadLists[FReader->Read(name)].Name = name;
    // A list verified is files added: a Stop ends.
    if (FStopped)
        Resume();
    emit ListChanged();
}

std::optional<TFileList::TReadProgress> TFileList::ReadProgress() const {
    if (FReader == nullptr)
        return std::nullopt;
    const TSumListReader::TProgress progress = FReader->Progress();
    const auto list = FReadLists.find(progress.Serial);
    if (list == FReadLists.end())
        return std::nullopt;
    return TReadProgress{list->second.Name, progress.Done, progress.Total};
}

void TFileList::TakeReadPieces() {
    using std::chrono::ceil;
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    // Stopped, no rows are listed: their work would end the Stop.
    if (FReader == nullptr || FStopped)
        return;
    // A view lays out all its rows again after each insert. So that this costs the window little
    // however long the list grows, a turn waits as long as the one before took, and until rows as
    // many as a share of those listed wait (or a while has passed); the rows of a list's pieces go
    // in one insert. A turn takes a bounded number of rows, so that none holds the window long.
    const steady_clock::time_point start = steady_clock::now();
    if (start < FNextListing) {
        FListingTimer->start(ceil<milliseconds>(FNextListing - start));
        return;
    }
    const auto share = std::min(static_cast<std::size_t>(Count()) / 16, MostTurnRows);
    const bool waited = start - FLastListing >= ListingWait;
    bool more = false;
    std::vector<TSumListPiece> pieces =
        FReader->Take(waited ? 1 : share, std::max(MinTurnRows, share), more);
    if (pieces.empty()) {
        // The few that wait are listed once the while has passed.
        if (!waited)
            FListingTimer->start(ceil<milliseconds>(FLastListing + ListingWait - start));
        return;
    }
    for (TSumListPiece& piece : JoinedPieces(std::move(pieces)))
        // Those of a list cleared meanwhile are dropped.
        if (FReadLists.count(piece.Serial) > 0)
            ListPiece(piece);
    const steady_clock::time_point end = steady_clock::now();
    FLastListing = end;
    FNextListing = end + (end - start);
    if (more)
        FListingTimer->start(ceil<milliseconds>(end - start));
}

void TFileList::ListPiece(TSumListPiece& piece) {
    TReadList& read = FReadLists[piece.Serial];
    if (piece.Begun) {
        read.SumList = ++FLastSumList;
        TSumListSignature signature;
        signature.Id = read.SumList;
        signature.Name = read.Name;
        signature.Checking = piece.CheckByGpg;
        signature.Signature = std::move(piece.Signature);
        FSignatures.push_back(std::move(signature));
    }
    if (!piece.Rows.empty()) {
        std::vector<TFileJob> jobs;
        for (std::size_t i = 0; i < piece.Rows.size(); ++i) {
            TCVNInfo& info = *piece.Rows[i];
            info.Id = ++FLastRowId;
            info.SumList = read.SumList;
            if (read.Plain)
                info.OtherAlgorithms = {};
            // The extra columns' and the other algorithms of the line's length come with the
            // rest.
            TAlgorithmSet also = FAlso;
            also.Add(info.OtherAlgorithms);
            info.Wanted = also;
            info.Wanted.Add(FChosen);
            info.Wanted.Add(*info.ExpectedAlgorithm);
            if (!info.FileMissing)
                jobs.push_back({info.Id, std::move(piece.Paths[i]), FChosen, info.ExpectedAlgorithm,
                                also, info.ExpectedBits});
        }
        const bool more = std::exchange(read.Listed, true);
        if (!more)
            read.FirstId = piece.Rows.front()->Id;
        AddRecords(std::move(piece.Rows), std::move(jobs), true, more);
    }
    if (piece.Begun)
        emit SignaturesChanged();
    // The signals' receivers may have cleared the list meanwhile.
    const auto ended = FReadLists.find(piece.Serial);
    if (!piece.Report || ended == FReadLists.end())
        return;
    const TSumFileReport& report = *piece.Report;
    const QString name = ended->second.Name;
    const int sumList = ended->second.SumList;
    const TRowId firstId = ended->second.FirstId;
    FReadLists.erase(ended);
    if (!report.Error.isEmpty() || !report.Unsupported.isEmpty() || report.NoLines ||
        !report.Improper.empty() || report.ReadFailed || !report.Outside.empty())
        emit SumFileRead(report);
    if (piece.Found) {
        // The result is queued on the list, so it is dropped with a list that is gone; the
        // check is joined before that.
        FSignatureChecks.emplace(
            sumList, std::thread([this, sumList, found = std::move(*piece.Found)]() mutable {
                TListSignature checked = CheckListSignature(std::move(found));
                {
                    const std::lock_guard lock(FCheckedLock);
                    FChecked.emplace_back(sumList, std::move(checked));
                }
                QMetaObject::invokeMethod(this, &TFileList::TakeCheckedSignatures,
                                          Qt::QueuedConnection);
            }));
    }
    // The signature of a list none of whose rows is listed (any more) goes.
    if (!RowOfListRemains(sumList, firstId)) {
        std::erase_if(FSignatures,
                      [&](const TSumListSignature& signature) { return signature.Id == sumList; });
        emit SignaturesChanged();
    }
    emit ListChanged();
    emit VerifyFinished(name);
}

bool TFileList::RowOfListRemains(int sumList, TRowId firstId) const {
    if (firstId == 0)
        return false;
    // Its rows are the first from its first one on, unless they were removed.
    for (int row = FModel->RowAtOrAfterId(firstId); row < Count(); ++row)
        if (Info(row).SumList == sumList)
            return true;
    return false;
}

void TFileList::TakeCheckedSignatures() {
    std::vector<std::pair<int, TListSignature>> checked;
    {
        const std::lock_guard lock(FCheckedLock);
        checked.swap(FChecked);
    }
    bool untrusted = false;
    for (auto& [id, result] : checked) {
        if (const auto check = FSignatureChecks.find(id); check != FSignatureChecks.end()) {
            check->second.join(); // it has handed its result over and ends
            FSignatureChecks.erase(check);
        }
        // A list whose rows went meanwhile is forgotten.
        const auto signature =
            std::find_if(FSignatures.begin(), FSignatures.end(),
                         [id = id](const TSumListSignature& each) { return each.Id == id; });
        if (signature == FSignatures.end())
            continue;
        signature->Checking = false;
        signature->Signature = std::move(result);
        if (signature->Signature.State == TSignatureState::Bad)
            for (int row = 0; row < Count(); ++row)
                if (Info(row).SumList == id) {
                    Info(row).Untrusted = true;
                    untrusted = true;
                }
    }
    if (untrusted)
        FModel->StatusesChanged();
    emit SignaturesChanged();
}

void TFileList::AddRecords(std::vector<std::unique_ptr<TCVNInfo>> records,
                           std::vector<TFileJob> jobs, bool listedRows, bool more) {
    const bool verifying = std::any_of(records.begin(), records.end(),
                                       [](const auto& info) { return info->ExpectedAlgorithm; });
    const int first = Count();
    const int added = static_cast<int>(records.size());
    FModel->Append(std::move(records));
    if (!jobs.empty()) {
        if (FWorker == nullptr)
            // The notification is queued on the list, so one still queued when the list goes is
            // dropped with it; the worker is joined before that.
            FWorker = std::make_unique<TCVNFileThread>(FWorkSetup, [this] {
                QMetaObject::invokeMethod(this, &TFileList::StoreEvents, Qt::QueuedConnection);
            });
        FWorker->Add(std::move(jobs));
        SetStopped(false);
    }
    if (added > 0) {
        FModel->NumbersChanged();
        emit RowsAdded(first, first + added - 1, more);
    }
    if (listedRows)
        // Counting them all anew for every batch of a long list would cost its square.
        CountAdded(first);
    else if (added > 0 || verifying)
        CountVerdicts(true);
    emit ListChanged();
}

void TFileList::CountAdded(int first) {
    for (int row = first; row < Count(); ++row) {
        const TCVNInfo& info = Info(row);
        if (!info.ExpectedAlgorithm)
            continue;
        FVerifying = true;
        AddVerdict(FVerdicts, info.Verdict());
    }
}

void TFileList::StoreEvents() {
    if (FWorker == nullptr)
        return;
    const std::vector<TFileEvent> events = FWorker->TakeEvents(MostTurnEvents);
    // The rest in a turn of their own, after what else waits for the window.
    if (events.size() == MostTurnEvents)
        QMetaObject::invokeMethod(this, &TFileList::StoreEvents, Qt::QueuedConnection);
    bool progressShown = false;
    bool otherMatched = false;
    int first = INT_MAX;
    int last = -1;
    std::vector<std::function<void()>> checked;
    for (const TFileEvent& event : events) {
        if (event.Kind == TFileEvent::Checked) {
            const auto found = FChecks.find(event.Id);
            if (found == FChecks.end())
                continue;
            // A later check of the same row answers for it.
            const auto answer = [&](int row) {
                TCVNInfo& info = Info(row);
                if (info.CheckTicket != event.Id)
                    return;
                const TCVNInfo::TVerdict before = info.Verdict();
                info.CheckTicket = 0;
                // A row that failed meanwhile shows it.
                if (info.Status != TCVNInfo::StatusFailed)
                    RefreshInfoStatus(info);
                RecountVerdict(info, before);
                first = std::min(first, row);
                last = std::max(last, row);
            };
            if (found->second.AllRows)
                for (int row = 0; row < Count(); ++row)
                    answer(row);
            for (TRowId id : found->second.Ids)
                if (const int row = FModel->RowOfId(id); row >= 0)
                    answer(row);
            if (found->second.Then)
                checked.push_back(std::move(found->second.Then));
            FChecks.erase(found);
            continue;
        }
        // A row removed meanwhile gets nothing.
        const int row = FModel->RowOfId(event.Id);
        if (row < 0)
            continue;
        if (event.Kind == TFileEvent::Finished && event.Bits != 0) {
            // One forgotten meanwhile (a Stop, its row's digests dropped) is not kept.
            if (const auto asked = FSized.find(event.Id); asked != FSized.end())
                for (TSizedDigest& each : asked->second)
                    if (each.Algorithm == event.Algorithm && each.Bits == event.Bits)
                        each.Text = QString::fromStdString(event.Text);
            first = std::min(first, row);
            last = std::max(last, row);
            continue;
        }
        TCVNInfo& info = Info(row);
        const TCVNInfo::TVerdict before = info.Verdict();
        info.ProgressTotal = 0;
        switch (event.Kind) {
        case TFileEvent::Started:
            info.Status = TCVNInfo::StatusCalculating;
            break;
        case TFileEvent::Progress:
            info.ProgressDone = event.Done;
            info.ProgressTotal = event.Total;
            info.ProgressSeconds = std::chrono::duration<double>(event.Elapsed).count();
            progressShown = true;
            break;
        case TFileEvent::Finished:
            info.Digests[event.Algorithm] = QString::fromStdString(event.Text);
            if (info.ExpectedSize && info.ExpectedAlgorithm == event.Algorithm) {
                std::error_code error;
                const std::uintmax_t size =
                    std::filesystem::file_size(NativePath(info.FileName), error);
                info.FoundSize = error ? std::nullopt : std::optional<uint64_t>(size);
            }
            info.FailureReason.clear();
            info.Status = TCVNInfo::StatusWaiting;
            RefreshInfoStatus(info);
            otherMatched = otherMatched ||
                           (!info.OtherAlgorithms.Empty() && info.Verdict() == TCVNInfo::VerdictOK);
            break;
        case TFileEvent::Failed:
            info.Status = TCVNInfo::StatusFailed;
            info.FailureReason = QString::fromStdString(event.Text);
            // A listed file that went away is Missing, and not tried again.
            if (info.ExpectedAlgorithm && FileIsMissing(NativePath(info.FileName))) {
                info.FileMissing = true;
                info.Status = TCVNInfo::StatusDone;
                FWorker->Remove({info.Id});
            }
            break;
        case TFileEvent::Abandoned:
            info.Status = TCVNInfo::StatusWaiting;
            RefreshInfoStatus(info);
            break;
        case TFileEvent::Changed:
            // The file is not the one they were read from: they are worked out anew.
            info.Digests = {};
            FSized.erase(info.Id);
            RefreshInfoStatus(info);
            break;
        case TFileEvent::Checked:
            break;
        }
        RecountVerdict(info, before);
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last >= 0) {
        if (otherMatched)
            DropOtherAlgorithms();
        if (progressShown)
            emit ProgressShown();
        FModel->StatusesChanged(first, last);
        emit ListChanged();
        GoOnSaving();
    }
    for (const std::function<void()>& then : checked)
        then();
}

void TFileList::DropOtherAlgorithms() {
    for (int row = 0; row < Count(); ++row) {
        TCVNInfo& info = Info(row);
        // A row being read gets them from that read anyway.
        if (info.OtherAlgorithms.Empty() || info.Verdict() != TCVNInfo::NoVerdict ||
            info.Status == TCVNInfo::StatusCalculating)
            continue;
        TAlgorithmSet dropped;
        for (const TAlgorithmInfo& algorithm : Algorithms())
            if (info.OtherAlgorithms.Has(algorithm.Id) && algorithm.Id != FChosen &&
                info.Digests[algorithm.Id].isEmpty()) {
                dropped.Add(algorithm.Id);
                info.Wanted.Remove(algorithm.Id);
            }
        info.OtherAlgorithms = {};
        FWorker->Unwant(info.Id, dropped);
    }
    // The rows still to come of the lists being read go without them from the start.
    for (auto& [serial, read] : FReadLists)
        read.Plain = true;
}

void TFileList::RecountVerdict(const TCVNInfo& info, TCVNInfo::TVerdict before) {
    if (!info.ExpectedAlgorithm)
        return;
    AddVerdict(FVerdicts, before, -1);
    AddVerdict(FVerdicts, info.Verdict());
}

void TFileList::CountVerdicts(bool rowsChanged) {
    if (!rowsChanged && !FVerifying)
        return;
    FVerdicts = {};
    FVerifying = false;
    std::vector<int> listed;
    for (int row = 0; row < Count(); ++row) {
        const TCVNInfo& info = Info(row);
        if (!info.ExpectedAlgorithm)
            continue;
        FVerifying = true;
        if (rowsChanged && (listed.empty() || listed.back() != info.SumList))
            listed.push_back(info.SumList);
        AddVerdict(FVerdicts, info.Verdict());
    }
    if (!rowsChanged)
        return;
    // The signatures of lists whose rows are all gone go too; those being read stay.
    for (const auto& [serial, read] : FReadLists)
        listed.push_back(read.SumList);
    std::sort(listed.begin(), listed.end());
    const auto gone = std::remove_if(
        FSignatures.begin(), FSignatures.end(), [&](const TSumListSignature& signature) {
            return !std::binary_search(listed.begin(), listed.end(), signature.Id);
        });
    if (gone != FSignatures.end()) {
        FSignatures.erase(gone, FSignatures.end());
        emit SignaturesChanged();
    }
}

void TFileList::RemoveRows(const std::vector<std::pair<int, int>>& blocks) {
    std::vector<TRowId> ids;
    for (const auto& [top, bottom] : blocks)
        for (int row = top; row <= bottom; ++row)
            ids.push_back(Info(row).Id);
    if (FWorker != nullptr)
        FWorker->Remove(ids);
    for (TRowId id : ids)
        FSized.erase(id);
    // Each block goes in one step, from the bottom, so that the blocks above keep their rows.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
        FModel->RemoveRows(block->first, block->second - block->first + 1);
    FModel->NumbersChanged();
    CountVerdicts(true);
    emit ListChanged();
    GoOnSaving();
}

void TFileList::Clear() {
    if (FReader != nullptr)
        FReader->Cancel();
    FReadLists.clear();
    if (FWorker != nullptr)
        FWorker->Clear();
    FSized.clear();
    FModel->Clear();
    CountVerdicts(true);
    emit ListChanged();
    GoOnSaving();
}

void TFileList::Stop() {
    if (FWorker != nullptr)
        FWorker->Stop();
    // The worker drops those it has not done; they are asked again when wanted.
    for (auto& [id, sized] : FSized)
        std::erase_if(sized, [](const TSizedDigest& each) { return each.Text.isEmpty(); });
    SetStopped(true);
}

void TFileList::Resume() {
    if (FWorker != nullptr)
        FWorker->Resume();
    SetStopped(false);
}

bool TFileList::HasWork() const {
    return FWorker != nullptr && FWorker->HasWork();
}

QStringList TFileList::MissingFiles(const QList<int>& rows) const {
    QStringList missing;
    for (int row : rows)
        if (Info(row).FileMissing && Info(row).Digests[FChosen].isEmpty())
            missing << QDir::toNativeSeparators(Info(row).FileName);
    return missing;
}

void TFileList::Save(const QString& list, const QList<int>& rows) {
    Save(list, rows, {FChosen}, OneList);
}

void TFileList::Save(const QString& list, const QList<int>& rows,
                     const std::vector<TAlgorithm>& algorithms, TSaveForm form) {
    if (FPendingSave || algorithms.empty())
        return;
    TPendingSave pending{list, NativePath(list), {}, algorithms, form, ++FLastSaveSerial};
    for (int row : rows)
        pending.Ids.push_back(Info(row).Id);
    FPendingSave = std::move(pending);
    // The digests still missing are worked out first.
    if (FStopped)
        Resume();
    Check(rows, [this, serial = FLastSaveSerial] {
        if (FPendingSave && FPendingSave->Serial == serial) {
            FPendingSave->Checked = true;
            GoOnSaving();
        }
    });
}

void TFileList::FinishSave(bool leaveOutFailed) {
    if (!FPendingSave || !FPendingSave->Asking)
        return;
    if (!leaveOutFailed) {
        CancelSave();
        return;
    }
    FPendingSave->Asking = false;
    FPendingSave->LeaveOutFailed = true;
    GoOnSaving();
}

void TFileList::CancelSave() {
    FPendingSave.reset();
}

void TFileList::GoOnSaving() {
    if (!FPendingSave || !FPendingSave->Checked || FPendingSave->Asking)
        return;
    TPendingSave& pending = *FPendingSave;
    std::vector<const TCVNInfo*> infos;
    int known = 0;
    QStringList failures;
    // Rows removed meanwhile are left out.
    for (TRowId id : pending.Ids)
        if (const int row = FModel->RowOfId(id); row >= 0) {
            const TCVNInfo& info = Info(row);
            const bool allKnown = info.CheckTicket == 0 &&
                                  std::none_of(pending.Algorithms.begin(), pending.Algorithms.end(),
                                               [&](TAlgorithm algorithm) {
                                                   return info.Digests[algorithm].isEmpty();
                                               });
            if (allKnown) {
                infos.push_back(&info);
                ++known;
            } else if (!info.FailureReason.isEmpty() || info.FileMissing) {
                // Only being retried: not waited for.
                const QString reason =
                    !info.FailureReason.isEmpty()
                        ? info.FailureReason
                        : QString::fromStdString(
                              std::make_error_code(std::errc::no_such_file_or_directory).message());
                failures << QDir::toNativeSeparators(info.FileName) + QStringLiteral(": ") + reason;
            } else {
                infos.push_back(nullptr);
            }
        }
    const int total = static_cast<int>(infos.size()) + static_cast<int>(failures.size());
    if (known + failures.size() < total) {
        emit SaveWaiting(known, total);
        return;
    }
    if (!failures.isEmpty() && !pending.LeaveOutFailed) {
        pending.Asking = true;
        emit SaveFailedRows(failures);
        return;
    }
    const TPendingSave done = std::move(*FPendingSave);
    FPendingSave.reset();
    // Each list with the algorithms of its lines.
    std::vector<std::pair<std::filesystem::path, std::vector<TAlgorithm>>> lists;
    QString shownName = done.ShownName;
    if (done.Form == ListPerAlgorithm) {
        shownName = QFileInfo(done.ShownName).absolutePath();
        for (TAlgorithm algorithm : done.Algorithms)
            lists.emplace_back(done.List.parent_path() / NativePath(ListNameOf(algorithm)),
                               std::vector{algorithm});
    } else {
        lists.emplace_back(done.List, done.Algorithms);
    }
    QString error;
    for (const auto& [list, algorithms] : lists) {
        // Plain lines where the list's name says their algorithm (SHA256SUMS, *.md5), tagged
        // ones elsewhere, so that the list never reopens as another algorithm of the same
        // length; tagged ones too where it holds several. A digest of another length than the
        // default keeps it in its tag ("BLAKE2b-256"); plain, its length is its digest's, as
        // b2sum -c reads it.
        const bool tagged = algorithms.size() > 1 ||
                            SumFileHintOfName(NameOfPath(list)).Algorithm != algorithms.front();
        std::string text;
        for (const TCVNInfo* info : infos) {
            const std::string name = NameInList(list, NativePath(info->FileName));
            for (TAlgorithm algorithm : algorithms) {
                TSumLineStyle style;
                if (tagged)
                    style.Tag = SumTag(algorithm, info->BitsOf(algorithm));
                text +=
                    SumLine(info->Digests[algorithm].toLower().toStdString(), name, style) + "\n";
            }
        }
        try {
            WriteFileAtomically(list, text);
        } catch (const std::system_error& failure) {
            // The lists written before stay; the user is told which one failed.
            if (done.Form == ListPerAlgorithm)
                shownName = ShownPath(list);
            error = QString::fromStdString(failure.code().message());
            break;
        }
    }
    emit SaveEnded(shownName, error);
}

QString ListNameOf(TAlgorithm algorithm) {
    const TAlgorithmInfo& row = InfoOf(algorithm);
    if (!row.ListNames.empty())
        return QString::fromUtf8(row.ListNames.front()).toUpper();
    // Not *.sfv: those hold lines of another layout.
    for (const std::string_view extension : row.Extensions) {
        const QString name = QStringLiteral("CHECKSUMS.") + QString::fromUtf8(extension);
        if (!SumFileHintOfName(name.toStdString()).SFV)
            return name;
    }
    return QString::fromUtf8(row.Name).toUpper() + QStringLiteral("SUMS");
}
