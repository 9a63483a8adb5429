/*
 * Holds running downloads to a limit and keeps the others in a first-in, first-out line. A request
 * either starts its job or puts it in the line; when a watched job ends, an idle callback on the
 * main loop fills the free places from the front.
 */
#include "windows/download_manager/download_queue.h"

#include <glibmm/main.h>

#include <algorithm>

namespace orvalis::download_manager {

int DownloadQueue::Running() const {
    return static_cast<int>(
        std::count_if(jobs_.begin(), jobs_.end(), [](const DownloadJob* j) { return j->Downloading() && !j->Queued(); }));
}

void DownloadQueue::Watch(DownloadJob& job) {
    // A second connection to the same job would report each of its ends twice.
    if (std::find(jobs_.begin(), jobs_.end(), &job) != jobs_.end()) return;
    jobs_.push_back(&job);
    // The next one starts from the main loop, once the ended download's handlers are done.
    job.SignalEnded().connect(sigc::mem_fun(*this, &DownloadQueue::OneEnded));
}

void DownloadQueue::OneEnded(bool) {
    // Several ends before the loop is idle share one callback, which fills every free place.
    if (!startSoon_.connected())
        startSoon_ = Glib::signal_idle().connect([this] {
            StartWaiting();
            return false;
        });
}

bool DownloadQueue::Request(DownloadJob& job, const std::string& url, const std::string& typed) {
    Watch(job);
    // Asked again while it waits: it keeps its place in the line.
    if (job.Queued() && Running() >= limit_) {
        job.Queue(url, typed);
        return false;
    }
    // Taken out first, so a job is never in the line twice.
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &job), waiting_.end());
    // A restart keeps the place it holds: with three of three running, it still goes ahead.
    const bool runs = job.Downloading() && !job.Queued();
    if (runs || Running() < limit_) {
        job.Start(url, typed);
        return true;
    }
    job.Queue(url, typed);
    waiting_.push_back(&job);
    return false;
}

void DownloadQueue::Forget(DownloadJob& job) {
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &job), waiting_.end());
}

void DownloadQueue::StartWaiting() {
    while (!waiting_.empty() && Running() < limit_) {
        DownloadJob* next = waiting_.front();
        waiting_.pop_front();
        if (!next->Queued()) continue;  // stopped while it waited
        next->StartQueued();
        started_.emit(*next);
    }
}

}  // namespace orvalis::download_manager
