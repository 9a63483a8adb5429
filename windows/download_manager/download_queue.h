#pragma once
// How many downloads run at once: the rest wait, in the order they were asked for, and each
// starts as soon as one ends.
#include <sigc++/trackable.h>

#include <deque>
#include <string>
#include <vector>

#include "windows/download_manager/download_job.h"

namespace orvalis::download_manager {

inline constexpr int kSimultaneousDownloads = 3;

class DownloadQueue : public sigc::trackable {
public:
    explicit DownloadQueue(int limit = kSimultaneousDownloads) : limit_(limit < 1 ? 1 : limit) {}
    ~DownloadQueue() { startSoon_.disconnect(); }
    DownloadQueue(const DownloadQueue&) = delete;
    DownloadQueue& operator=(const DownloadQueue&) = delete;

    // Starts the download of `url` under `typed` now when the job runs already (a restart) or
    // a place is free, else queues it. True when it started.
    bool Request(DownloadJob& job, const std::string& url, const std::string& typed);
    // The job goes (before it is destroyed).
    void Forget(DownloadJob& job);
    int Running() const;
    int Limit() const { return limit_; }
    // A download started from the queue: the name it writes is known now.
    sigc::signal<void, DownloadJob&>& SignalStarted() { return started_; }

private:
    void Watch(DownloadJob& job);
    void OneEnded(bool ok);
    void StartWaiting();

    int limit_;
    std::vector<DownloadJob*> jobs_;
    std::deque<DownloadJob*> waiting_;
    sigc::connection startSoon_;
    sigc::signal<void, DownloadJob&> started_;
};

}  // namespace orvalis::download_manager
