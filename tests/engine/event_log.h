#pragma once
// Test helpers for the download engine: a recorder of every event a connection raises, and
// running the main loop until a condition holds.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/data_connection.h"

namespace orvalis::testing {

struct EventLog {
    std::vector<std::string> events;  // "Connected", "QuerySent", "Bytes", "Failed 4", ...
    std::vector<int64_t> byteCounts;  // every BytesReceived count
    std::string streamed;             // every StreamBytes payload, joined
    int64_t streamedCount = 0;        // sum of the StreamBytes counts
    std::vector<std::string> moved;
    bool ended = false;               // Disconnected, or a failure that ends the download
    std::vector<int32_t> failures;

    engine::DataConnectionEvents Events() {
        engine::DataConnectionEvents e;
        e.Connected = [this](int32_t) { events.push_back("Connected"); };
        e.Disconnected = [this](int32_t) {
            events.push_back("Disconnected");
            ended = true;
        };
        e.DownloadFailed = [this](int32_t why, int32_t) {
            events.push_back("Failed " + std::to_string(why));
            failures.push_back(why);
            if (why != 4) ended = true;
        };
        e.BytesReceived = [this](int64_t count, int32_t) {
            if (events.empty() || events.back() != "Bytes") events.push_back("Bytes");
            byteCounts.push_back(count);
        };
        e.StreamBytes = [this](int32_t count, std::span<const uint8_t> bytes, int32_t) {
            streamed.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            streamedCount += count;
        };
        e.QuerySent = [this](int32_t) { events.push_back("QuerySent"); };
        e.ObjectMoved = [this](const std::string& url, int32_t) {
            events.push_back("ObjectMoved");
            moved.push_back(url);
        };
        return e;
    }
};

// Runs the default main context until `done` holds; fails the test (rather than hanging)
// when it still does not after `limit`.
inline bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "the main loop did not reach the expected state";
            return false;
        }
        // Wakes at least every 50 ms, so the limit is checked even when nothing happens.
        GSource* timer = g_timeout_source_new(50);
        g_source_set_callback(timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(timer, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
    }
    return true;
}

// Runs the loop for a short while so that anything that should not happen gets its chance.
inline void RunBriefly(int milliseconds = 200) {
    bool over = false;
    g_timeout_add(milliseconds, [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &over);
    while (!over) g_main_context_iteration(nullptr, TRUE);
}

// Equality of two byte strings that reports sizes and the first difference, never the bytes.
inline ::testing::AssertionResult SameBytes(const std::string& want, const std::string& got) {
    if (want == got) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
    return ::testing::AssertionFailure() << "expected " << want.size() << " bytes, got " << got.size()
                                         << ", first difference at offset " << at;
}

inline std::string ReadFile(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

}  // namespace orvalis::testing
