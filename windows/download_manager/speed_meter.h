#pragma once
// The speed figure of the download manager: one sample a second, shown at every tick as the
// mean of the last four samples (fewer in the first seconds, so a figure stands from the first
// second on). A second in which less than 0.01 kilobytes arrived counts as 1.
#include <array>
#include <cstdint>

namespace orvalis::download_manager {

class SpeedMeter {
public:
    // Back to nothing measured yet.
    void Reset();

    // One tick of the speed timer with the kilobytes received so far: the figure to show.
    double Tick(double receivedKilobytes);

    double previousKB = 0;
    std::array<double, 4> speedSamples{};
    int16_t sampleCount = 0;  // samples held, 0 to 4

private:
    std::size_t next_ = 0;  // where the next sample goes
};

}  // namespace orvalis::download_manager
