// Synthesis of the click with sample-by-sample recurrences (damped
// oscillators, one-pole filters): only additions and multiplications per
// sample, so the output does not depend on the maths library's rounding.
#include "tools/gen-sound/click.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A damped sine started by an impulse at a given sample: frequency in Hz,
// decay time constant in seconds.
struct CResonance {
    double dFrequency;
    double dDecaySeconds;
    double dAmplitude;
};

struct CStrike {
    int nStart;     // sample where the strike lands
    double dGain;   // relative loudness
    double dDetune; // frequency factor: the swing-back hits at another spot
};

// Adds g * resonance rung at nStart, through the recurrence
// y[n] = 2 r cos(w) y[n-1] - r^2 y[n-2].
void AddRinging(std::vector<double>& out, const CResonance& res, const CStrike& strike)
{
    const double w = 2.0 * kPi * res.dFrequency * strike.dDetune / kClickSampleRate;
    const double r = std::exp(-1.0 / (res.dDecaySeconds * kClickSampleRate));
    const double a1 = 2.0 * r * std::cos(w);
    const double a2 = -r * r;
    double y1 = 0.0;
    double y2 = 0.0;
    const double x0 = res.dAmplitude * strike.dGain * std::sin(w);
    for (int n = strike.nStart; n < int(out.size()); ++n) {
        const double y = a1 * y1 + a2 * y2 + (n == strike.nStart ? x0 : 0.0);
        out[std::size_t(n)] += y;
        y2 = y1;
        y1 = y;
    }
}

// The snap itself: a short doublet (no net offset), smoothed by a one-pole
// low-pass so it is sharp but not a single-sample spike.
void AddSnap(std::vector<double>& out, int nStart, double dGain)
{
    const double shape[] = {0.0, 0.9, 1.0, 0.35, -0.55, -0.9, -0.6, -0.2};
    double y = 0.0;
    for (int i = 0; i < 48 && nStart + i < int(out.size()); ++i) {
        const double x = i < int(std::size(shape)) ? shape[i] : 0.0;
        y = 0.55 * x + 0.45 * y;
        out[std::size_t(nStart + i)] += dGain * y;
    }
}

} // namespace

std::vector<std::int16_t> MakeClickSamples()
{
    std::vector<double> mix(kClickSampleCount, 0.0);
    auto ms = [](double d) { return int(d * kClickSampleRate / 1000.0); };

    // The switch body: a bright, fast click tone and two metallic rings.
    const CResonance body[] = {
        {3150.0, 0.0030, 1.00},
        {1870.0, 0.0045, 0.60},
        {2640.0, 0.0380, 0.22}, // housing ring
        {4410.0, 0.0240, 0.16}, // spring ring
    };
    // The chain: small, quickly damped taps of beads against the housing.
    const CResonance bead[] = {
        {5230.0, 0.0020, 0.45},
        {3720.0, 0.0035, 0.30},
    };

    const CStrike pull = {ms(4.0), 1.0, 1.0};
    AddSnap(mix, pull.nStart, 0.9);
    for (const CResonance& res : body) {
        AddRinging(mix, res, pull);
    }
    // Rattle: beads tapping as the chain jerks, fading.
    const CStrike taps[] = {
        {ms(21.0), 0.40, 1.00}, {ms(33.5), 0.28, 1.04}, {ms(49.0), 0.22, 0.97},
        {ms(68.0), 0.14, 1.02}, {ms(91.0), 0.09, 0.99},
    };
    for (const CStrike& tap : taps) {
        for (const CResonance& res : bead) {
            AddRinging(mix, res, tap);
        }
    }
    // The swing back: a smaller click of the same mechanism.
    const CStrike back = {ms(148.0), 0.42, 0.93};
    AddSnap(mix, back.nStart, 0.9 * back.dGain);
    for (const CResonance& res : body) {
        AddRinging(mix, res, back);
    }
    for (const CStrike& tap : {CStrike{ms(171.0), 0.12, 1.01}, CStrike{ms(196.0), 0.06, 0.98}}) {
        for (const CResonance& res : bead) {
            AddRinging(mix, res, tap);
        }
    }

    // Remove any offset: a one-pole high-pass at about 40 Hz.
    const double rHp = 1.0 - 2.0 * kPi * 40.0 / kClickSampleRate;
    double x1 = 0.0;
    double y1 = 0.0;
    for (double& v : mix) {
        const double y = v - x1 + rHp * y1;
        x1 = v;
        y1 = y;
        v = y;
    }
    // A short fade at the end so the last sample is silent.
    const int nFade = ms(12.0);
    for (int i = 0; i < nFade; ++i) {
        mix[std::size_t(kClickSampleCount - 1 - i)] *= double(i) / nFade;
    }

    double dPeak = 0.0;
    for (double v : mix) {
        dPeak = std::max(dPeak, std::fabs(v));
    }
    const double dScale = dPeak > 0.0 ? 0.80 * 32767.0 / dPeak : 0.0;
    std::vector<std::int16_t> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        samples[i] = std::int16_t(std::lround(mix[i] * dScale));
    }
    return samples;
}

std::vector<std::uint8_t> MakeClickWave()
{
    const std::vector<std::int16_t> samples = MakeClickSamples();
    const std::uint32_t nData = std::uint32_t(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + nData);
    auto tag = [&](const char* p) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(std::uint8_t(p[i]));
        }
    };
    auto u16 = [&](std::uint32_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    tag("RIFF");
    u32(36 + nData);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kClickSampleRate);
    u32(kClickSampleRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(nData);
    for (std::int16_t s : samples) {
        u16(std::uint16_t(s));
    }
    return out;
}
