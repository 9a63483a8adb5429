/*
 * Averages the growth between ticks over a ring of four slots. Reset has to precede a new
 * transfer, or its first sample is measured from the old total.
 */
#include "windows/download_manager/speed_meter.h"

#include "windows/download_manager/download_figures.h"

namespace orvalis::download_manager {

void SpeedMeter::Reset() {
    previousKB = 0;
    speedSamples = {};
    sampleCount = 0;
    next_ = 0;
}

double SpeedMeter::Tick(double receivedKilobytes) {
    double d = CutToHundredths(receivedKilobytes - previousKB);
    previousKB = receivedKilobytes;
    if (d == 0) d = 1;
    speedSamples[next_] = d;
    next_ = (next_ + 1) % speedSamples.size();
    // Until the ring is full, the first sampleCount slots are the filled ones.
    if (sampleCount < static_cast<int16_t>(speedSamples.size())) ++sampleCount;
    double sum = 0;
    for (int16_t i = 0; i < sampleCount; ++i) sum += speedSamples[static_cast<std::size_t>(i)];
    return sum / sampleCount;
}

}  // namespace orvalis::download_manager
