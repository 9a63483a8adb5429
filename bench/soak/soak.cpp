// Soak run of the download engine against real servers on 127.0.0.1: many sequential
// downloads direct and through every proxy kind, then rounds of concurrent downloads, all in
// one long-lived process the way the browser runs them. Every download is compared byte for
// byte with the served file; open file descriptors and resident memory are sampled after a
// warm-up and at the end, so any growth per download shows.
//
//   orvalis_soak [SEQUENTIAL] [PER_PROXY] [CONCURRENT] [ROUNDS]
//       defaults 10000 1000 24 20: 10,000 direct downloads, 1,000 through each proxy kind,
//       ROUNDS rounds of CONCURRENT downloads at once
//
// Exits 1 on any wrong byte, any failed download, or growth of descriptors or memory.
#include <dirent.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_connection.h"
#include "support/http_server_fixture.h"
#include "support/proxy_servers.h"
#include "support/temp_folder.h"

using namespace orvalis;
using engine::DataConnection;
using testing::ProxyServer;

namespace {

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n - 3;  // ".", ".." and the descriptor of the listing itself
}

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Route {
    std::string name;
    int32_t type = 0;  // ProxyType
    bool remoteDns = false;
    int port = 0;      // proxy port
};

struct Totals {
    long downloads = 0, wrong = 0, failed = 0;
    double bytes = 0;
};

// One connection per route, reused for every download through it, as a download manager
// window reuses its connection.
class Runner {
public:
    Runner(const Route& route, const std::string& folder, int index) : route_(route) {
        path_ = folder + "/" + route.name + "-" + std::to_string(index) + ".bin";
        engine::DataConnectionEvents e;
        e.Disconnected = [this](int32_t) { done_ = true; };
        e.DownloadFailed = [this](int32_t why, int32_t) {
            failure_ = why;
            done_ = true;
        };
        connection_ = std::make_unique<DataConnection>(e);
        connection_->SetUseTempFile(false);
        connection_->SetFilename(path_);
        connection_->SetPacketSize(10000);  // the download manager's packet size
        connection_->SetProxyType(route.type);
        connection_->SetProxyHostname("127.0.0.1");
        connection_->SetProxyPort(route.port);
        connection_->SetProxyUseRemoteDNS(route.remoteDns);
    }
    void Start(const std::string& url) {
        done_ = false;
        failure_ = -1;
        connection_->FetchURLString(url);
    }
    bool Done() const { return done_; }
    // Judges the finished download against the expected bytes.
    void Judge(const std::string& expected, Totals& totals) {
        ++totals.downloads;
        if (failure_ != -1) {
            ++totals.failed;
            if (totals.failed <= 5) std::fprintf(stderr, "soak: %s failed with %d\n", route_.name.c_str(), failure_);
            return;
        }
        const std::string got = ReadFile(path_);
        totals.bytes += static_cast<double>(got.size());
        if (got != expected) {
            ++totals.wrong;
            if (totals.wrong <= 5)
                std::fprintf(stderr, "soak: %s delivered %zu bytes, %zu expected, or other bytes\n",
                             route_.name.c_str(), got.size(), expected.size());
        }
    }

private:
    Route route_;
    std::string path_;
    std::unique_ptr<DataConnection> connection_;
    bool done_ = false;
    int32_t failure_ = -1;
};

void RunUntil(const std::function<bool()>& done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace

int main(int argc, char** argv) {
    const long sequential = argc > 1 ? std::atol(argv[1]) : 10000;
    const long perProxy = argc > 2 ? std::atol(argv[2]) : 1000;
    const int concurrent = argc > 3 ? std::atoi(argv[3]) : 24;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 20;

    testing::ProxyServers servers;
    testing::TempFolder out;
    // Files of a few sizes, cycled: empty, smaller and larger than a packet, a few packets,
    // and one large enough to take many reads.
    const std::vector<std::size_t> sizes = {0, 1, 9999, 10000, 10001, 65536, 150000, 1 << 20};
    std::vector<std::string> names, bodies;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        names.push_back("f" + std::to_string(i) + ".bin");
        bodies.push_back(testing::TestBytes(sizes[i], static_cast<uint32_t>(i + 1)));
        servers.WriteFile(names.back(), bodies.back());
    }
    const int origin = servers.StartOrigin();
    if (origin == 0) {
        std::fprintf(stderr, "soak: nginx did not start\n");
        return 1;
    }
    auto url = [&](std::size_t i, const char* host = "127.0.0.1") {
        return "http://" + std::string(host) + ":" + std::to_string(origin) + "/" + names[i % names.size()];
    };

    std::vector<Route> routes = {{"direct", 0, false, 0}};
    const struct {
        const char* name;
        int32_t type;
        bool remote;
        ProxyServer server;
    } kinds[] = {
        {"http-tinyproxy", 1, false, ProxyServer::Tinyproxy},
        {"socks4-dante", 2, false, ProxyServer::Dante},
        {"socks4a-perl", 2, true, ProxyServer::PerlSocks},
        {"socks5-microsocks", 3, false, ProxyServer::Microsocks},
        {"socks5h-dante", 3, true, ProxyServer::Dante},
    };
    for (const auto& k : kinds) {
        const int port = servers.Start(k.server);
        if (port == 0) {
            std::fprintf(stderr, "soak: %s did not start; left out\n", k.name);
            continue;
        }
        routes.push_back({k.name, k.type, k.remote, port});
    }

    bool growth = false;
    Totals all;
    std::printf("%-20s %9s %7s %6s %10s %9s %8s %8s %9s %9s\n", "route", "downloads", "wrong", "failed", "MiB",
                "seconds", "per s", "fd+", "RSS KiB", "RSS+ KiB");
    for (const Route& route : routes) {
        const long count = route.type == 0 ? sequential : perProxy;
        Runner runner(route, out.Path(), 0);
        Totals totals;
        const long warmup = std::min<long>(count / 10, 200);
        int fdStart = 0;
        long rssStart = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < count; ++i) {
            if (i == warmup) {
                fdStart = OpenDescriptors();
                rssStart = ResidentKiB();
            }
            // The remote-DNS kinds are given a name, which the proxy resolves.
            runner.Start(url(static_cast<std::size_t>(i), route.remoteDns ? "localhost" : "127.0.0.1"));
            RunUntil([&] { return runner.Done(); });
            runner.Judge(bodies[static_cast<std::size_t>(i) % bodies.size()], totals);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int fdGrowth = OpenDescriptors() - fdStart;
        const long rssEnd = ResidentKiB();
        std::printf("%-20s %9ld %7ld %6ld %10.1f %9.1f %8.0f %8d %9ld %9ld\n", route.name.c_str(), totals.downloads,
                    totals.wrong, totals.failed, totals.bytes / 1048576, seconds, totals.downloads / seconds, fdGrowth,
                    rssEnd, rssEnd - rssStart);
        std::fflush(stdout);
        // Memory may settle by a few pages (allocator caches); a leak grows with the count.
        if (fdGrowth > 0 || rssEnd - rssStart > 2048) growth = true;
        all.downloads += totals.downloads;
        all.wrong += totals.wrong;
        all.failed += totals.failed;
    }

    // Concurrent: CONCURRENT connections at once, direct and through the proxies in turn.
    {
        std::vector<std::unique_ptr<Runner>> runners;
        for (int i = 0; i < concurrent; ++i)
            runners.push_back(std::make_unique<Runner>(routes[static_cast<std::size_t>(i) % routes.size()], out.Path(), i));
        Totals totals;
        int fdStart = 0;
        long rssStart = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < rounds; ++round) {
            if (round == 1) {
                fdStart = OpenDescriptors();
                rssStart = ResidentKiB();
            }
            for (int i = 0; i < concurrent; ++i) {
                const Route& r = routes[static_cast<std::size_t>(i) % routes.size()];
                runners[static_cast<std::size_t>(i)]->Start(
                    url(static_cast<std::size_t>(round + i), r.remoteDns ? "localhost" : "127.0.0.1"));
            }
            RunUntil([&] {
                for (auto& r : runners)
                    if (!r->Done()) return false;
                return true;
            });
            for (int i = 0; i < concurrent; ++i)
                runners[static_cast<std::size_t>(i)]->Judge(bodies[static_cast<std::size_t>(round + i) % bodies.size()], totals);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int fdGrowth = OpenDescriptors() - fdStart;
        const long rssEnd = ResidentKiB();
        char name[32];
        std::snprintf(name, sizeof name, "concurrent x%d", concurrent);
        std::printf("%-20s %9ld %7ld %6ld %10.1f %9.1f %8.0f %8d %9ld %9ld\n", name, totals.downloads, totals.wrong,
                    totals.failed, totals.bytes / 1048576, seconds, totals.downloads / seconds, fdGrowth, rssEnd,
                    rssEnd - rssStart);
        if (fdGrowth > 0 || rssEnd - rssStart > 4096) growth = true;
        all.downloads += totals.downloads;
        all.wrong += totals.wrong;
        all.failed += totals.failed;
    }
    std::printf("total %ld downloads, %ld wrong, %ld failed, %s\n", all.downloads, all.wrong, all.failed,
                growth ? "GROWTH of descriptors or memory" : "no growth of descriptors or memory");
    return (all.wrong || all.failed || growth) ? 1 : 0;
}
