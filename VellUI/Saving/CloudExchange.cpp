#include "Saving/CloudExchange.h"

#include "Saving/StorageNotices.h"
#include "Stores/DocumentStore.h"

#include <iterator>
#include <utility>

namespace vell {

CloudExchange::CloudExchange(DocumentStore& store, StorageNotices& notices, Date::Clock clock,
                             std::chrono::milliseconds pollInterval, Hooks hooks, QObject* parent)
    : QObject(parent), store_(store), notices_(notices), clock_(std::move(clock)),
      pollInterval_(pollInterval), hooks_(std::move(hooks)) {
    mergeTimer_.setSingleShot(true);
    mergeTimer_.setTimerType(Qt::PreciseTimer);
    mergeTimer_.setInterval(mergeDelayMilliseconds);
    connect(&mergeTimer_, &QTimer::timeout, this, &CloudExchange::merge);
}

void CloudExchange::start(std::optional<QString> syncFolder, const QString& localFile) {
    DocumentSync::lookUp(std::move(syncFolder), localFile, this,
                         [this](DocumentSync::Found found) { attach(std::move(found)); });
}

void CloudExchange::attach(DocumentSync::Found found) {
    // The watch belongs to the store and goes with it, so its callback never outlives the store.
    cloud_ = std::make_unique<CloudSync>(
        found.sharedCopy, [this] { scheduleMerge(); }, pollInterval_);
    const auto showProblem = [this] {
        if (const std::optional<QString> problem = cloud_->problem())
            notices_.set(StorageNotices::Topic::sync, *problem);
        else
            notices_.clear(StorageNotices::Topic::sync);
    };
    connect(cloud_.get(), &CloudSync::problemChanged, this, showProblem);
    showProblem();
    sync_.keepBaseIn(std::move(found.baseFile), found.sharedCopy, std::move(found.base));
    sync_.attach(cloud_.get());
    sync_.mergeInBackground(
        this, [this](DocumentSync::Fetched fetched) { land(std::move(fetched)); }, [this] { push(); });
    scheduleMerge();
}

void CloudExchange::scheduleMerge() {
    mergeTimer_.start();
}

void CloudExchange::merge() {
    sync_.fetchInBackground();
}

void CloudExchange::syncNow() {
    mergeTimer_.stop();
    // What stopped syncing may be gone by now.
    if (cloud_) cloud_->retry();
    merge();
    push();
}

void CloudExchange::finishWrites() {
    if (!cloud_) return;
    cloud_->finishWrites();
    while (sync_.landNow()) {
        hooks_.finishFileWrites();
        cloud_->finishWrites();
    }
}

void CloudExchange::land(DocumentSync::Fetched fetched) {
    // The merge before this one is agreed on first, so that this one folds against it (the rare merge
    // that comes while the one before it is still being written waits for that write).
    if (concluding_) hooks_.finishFileWrites();
    // Folded into the document as it stands now, with whatever was typed while it was read: what was typed
    // takes its dots first, so that the merge keeps it line by line.
    store_.commitLines();
    auto merge = sync_.land(std::move(fetched), store_.document(), store_.usingStarterDocument(), now());
    if (!merge) return;
    if (merge->replacesStarter) store_.leaveStarterDocument();
    if (merge->document)
        hooks_.adopt(std::move(*merge->document));
    else if (merge->takenIn.empty())
        return push();
    // Written at once, off this thread; the conflict versions go and the result is pushed once the file
    // holds it (pushWritten). A merge that lands before the write of the one before it reports is
    // concluded with it by the later write, which holds both.
    const std::uint64_t generation = hooks_.writeNow();
    std::vector<SharedCopy::ConflictVersion> takenIn = std::move(merge->takenIn);
    if (concluding_)
        takenIn.insert(takenIn.begin(), std::make_move_iterator(concluding_->takenIn.begin()),
                       std::make_move_iterator(concluding_->takenIn.end()));
    concluding_ = Concluding{generation, std::move(takenIn)};
}

void CloudExchange::push() {
    if (!sync_.attached()) return;
    if (Bytes bytes = hooks_.bytesToPush())
        push(std::move(bytes));
    else
        pushAwaitsWrite_ = true;
}

void CloudExchange::push(Bytes bytes) {
    // A copy another computer changed since it was last read here is not written over: the push finds
    // out where the write is made, merges first and pushes the result instead.
    if (sync_.attached()) sync_.push(std::move(bytes));
}

std::optional<CloudExchange::Concluding> CloudExchange::writeReported(std::uint64_t generation, bool written,
                                                                      bool answersRequest) {
    // The write a merge waited for: its result goes out with the versions it took in.
    std::optional<Concluding> concluded;
    if (concluding_ && generation >= concluding_->generation)
        concluded = std::exchange(concluding_, std::nullopt);
    if (pushAwaitsWrite_ && answersRequest) {
        pushAwaitsWrite_ = false;
        // The shared copy may be the one place left for the document: it is pushed all the same.
        if (!written && !concluded && !concluding_ && sync_.attached()) push(hooks_.encoded());
    }
    if (!written) return std::nullopt;
    return concluded;
}

void CloudExchange::pushWritten(Bytes bytes, std::optional<Concluding> concluded) {
    if (concluded) return sync_.conclude(concluded->takenIn, std::move(bytes));
    // Written before the merge's result: it lacks what the merge brought, and is not pushed.
    if (concluding_) return;
    if (sync_.attached()) push(std::move(bytes));
}

} // namespace vell
