#pragma once
// The speed figure of the download manager: one sample a second, shown as the mean of each
// group of four samples. A second in which less than 0.01 kilobytes arrived counts as 1.
#include <array>
#include <cstdint>
#include <optional>

namespace orvalis::downloader {

class SpeedMeter {
public:
    // Back to the state of a freshly loaded window (nothing measured yet).
    void Reset();

    // One tick of the speed timer with the kilobytes received so far. Gives the figure to
    // show when this tick completes a group of four; nothing otherwise.
    std::optional<double> Tick(double receivedKB);

    double previousKB = 0;
    std::array<double, 4> speedSamples{};
    int16_t sampleCount = 0;
};

}  // namespace orvalis::downloader
