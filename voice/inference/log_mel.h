#pragma once
// The log-mel front end (melspectrogram.onnx), run by our own code: frames of 512 samples every
// 160 (10 ms at 16 kHz) through the model's windowed Fourier transform (two matrices: real and
// imaginary parts), power, 32 mel bands, 10*log10 with a floor of 1e-10, then every value
// raised to at least 80 dB below the loudest value of the same call (the model's ReduceMax
// spans its whole input, so what one call covers is part of the result).
#include <Eigen/Core>
#include <string>
#include <vector>

namespace orvalis::voice {

struct OnnxGraph;

inline constexpr int kMelWindow = 512;  // samples per frame
inline constexpr int kMelHop = 160;     // samples between frames

class LogMel {
public:
    // False with `error` set when the file is missing, damaged or not the model this code runs.
    bool Load(const std::string& path, std::string& error);
    // The same from a parsed model (`error` then names no file).
    bool Load(const OnnxGraph& graph, std::string& error);

    // The frames of `count` samples (16-bit sample values as floats, not scaled):
    // (count - kMelWindow) / kMelHop + 1 frames of 32 bands, frame after frame, in dB.
    std::vector<float> Compute(const float* samples, size_t count) const;

private:
    Eigen::MatrixXf real_, imag_;  // bins x kMelWindow
    Eigen::MatrixXf mel_;          // bands x bins
    float floorPower_ = 1e-10f;    // before the logarithm
    float scale_ = 10.0f / 2.3025851f;
    float offset_ = 0;
    float range_ = 80;  // dB below the loudest value
};

}  // namespace orvalis::voice
