/*
 * Turns a running total into per-tick differences and averages them in separate groups of four,
 * not as a sliding mean.
 */
#include "downloader/speed_meter.h"

#include "downloader/download_figures.h"

namespace orvalis::downloader {

void SpeedMeter::Reset() {
    // A total that starts over needs this first, or its first difference can be negative.
    previousKB = 0;
    speedSamples = {};
    sampleCount = 0;
}

std::optional<double> SpeedMeter::Tick(double receivedKB) {
    double d = CutToHundredths(receivedKB - previousKB);
    previousKB = receivedKB;
    if (sampleCount <= 3) {
        if (d == 0) d = 1;
        speedSamples[static_cast<std::size_t>(sampleCount)] = d;
        ++sampleCount;
    }
    if (sampleCount > 3) {
        // Stored samples 1, 4, 6, 1 give 3; previousKB stays, so the next group continues from
        // this tick.
        sampleCount = 0;
        return (speedSamples[0] + speedSamples[1] + speedSamples[2] + speedSamples[3]) / 4;
    }
    return std::nullopt;
}

}  // namespace orvalis::downloader
