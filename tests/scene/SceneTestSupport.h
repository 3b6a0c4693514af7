/*
 * Runs a stereo signal through an EQ scene and supplies the maths to predict and measure the
 * result. A test adds bands with addSceneBand, prepares the scene itself and passes a Stereo to
 * runScene. It then fits a phasor to the settled output and compares it with the input phasor
 * taken through each band's response by applyRouted. FakeOwner stands in for the element that owns
 * a scene.
 */
#pragma once

#include "common/TestSupport.h"
#include "eq/EQScene.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <vector>

namespace pallvenor::test
{
constexpr double twoPi = 6.283185307179586476925286766559;
using cd = std::complex<double>;

/** Left and right channel of a stereo signal. */
struct Stereo
{
    // Both vectors must keep the same length, as size() looks only at the left one.
    std::vector<double> left, right;
    explicit Stereo (size_t n = 0) : left (n), right (n) {}
    size_t size() const { return left.size(); }
};

/** Runs a signal through the scene in blocks; the side chain, when given, is handed over per block. */
inline Stereo runScene (EQScene& scene, const Stereo& in, int block, const Stereo* sideChain = nullptr,
                        const std::function<void (size_t)>& beforeBlock = {})
{
    Stereo out (in.size());
    SSE2Buffer pairs, sc;

    for (size_t start = 0; start < in.size(); start += (size_t) block)
    {
        // The last block may be shorter: 1000 samples in blocks of 256 end with one of 232.
        const int n = (int) std::min ((size_t) block, in.size() - start);
        if (beforeBlock)
            beforeBlock (start);
        pairs.setSize (n);
        // _mm_set_pd takes the high lane first, so left lands in lane 1 and right in lane 0; the
        // read-back below relies on that.
        for (int i = 0; i < n; ++i)
            pairs[i] = _mm_set_pd (in.left[start + (size_t) i], in.right[start + (size_t) i]);

        if (sideChain != nullptr)
        {
            sc.setSize (n);
            for (int i = 0; i < n; ++i)
                sc[i] = _mm_set_pd (sideChain->left[start + (size_t) i], sideChain->right[start + (size_t) i]);
            scene.setExternalSideChain (&sc);
        }

        scene.process (pairs);
        // sc is local to this call, so the scene must not keep a pointer to it after the block.
        scene.setExternalSideChain (nullptr);

        for (int i = 0; i < n; ++i)
        {
            out.right[start + (size_t) i] = pairs[i][0];
            out.left[start + (size_t) i] = pairs[i][1];
        }
    }

    return out;
}

/** The phasor of a sine at w fitted to x[from .. to) by least squares: x = Re (X e^{jwn}). */
inline cd fitPhasor (const std::vector<double>& x, double w, size_t from, size_t to)
{
    double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
    for (size_t n = from; n < to; ++n)
    {
        const double c = std::cos (w * (double) n), s = std::sin (w * (double) n);
        cc += c * c;
        ss += s * s;
        cs += c * s;
        xc += x[n] * c;
        xs += x[n] * s;
    }
    // Zero when w is a multiple of pi, where the sine column vanishes, or when the range is empty;
    // callers must avoid both.
    const double det = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / det;
    const double b = (xs * cc - xc * cs) / det;
    // Re ((a - jb) e^{jwn}) = a cos wn + b sin wn, hence the minus sign.
    return { a, -b };
}

/** H (e^{jw}) of a biquad, written out from its coefficients. */
inline cd biquadResponse (const BiquadCoefficients& c, double w)
{
    const cd z1 = std::polar (1.0, -w), z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

/** A band's operator on the (left, right) phasors for its channel code. */
inline void applyRouted (cd& l, cd& r, cd h, int chan)
{
    switch (chan)
    {
        case 1: l *= h; break;
        case 2: r *= h; break;
        case 3:
        case 4:
        {
            // Code 3 filters the sum and 4 the difference. With l = 1, r = 0, h = 0 and code 3, m
            // becomes 0 and s stays -1, giving l = 0.5 and r = -0.5.
            cd m = l + r, s = r - l;
            (chan == 3 ? m : s) *= h;
            r = (s + m) * 0.5;
            l = (m - s) * 0.5;
            break;
        }
        default: l *= h; r *= h; break;
    }
}

/** An EQ element's options as a scene sees them. */
struct FakeOwner : EQSceneOwner
{
    double width = 0.4, gainQ = 1.25, boost = -0.5;
    bool linear = false, choose = false;
    int order = 12, ratioIndex = 0, latencyCalls = 0;

    double getDefaultWidth() const override { return width; }
    double getDefaultGainQInteraction() const override { return gainQ; }
    double getDefaultBoostRatio() const override { return boost; }
    bool defaultsToLinearPhase() const override { return linear; }
    bool choosesTypeOnCreate() const override { return choose; }
    int getDftOrder() const override { return order; }
    int getOversamplingRatioIndex() const override { return ratioIndex; }
    void sceneLatencyMayHaveChanged() override { ++latencyCalls; }
};

inline EQSceneBand* addSceneBand (EQScene& scene, int type, double hz, double gainDb, double q, int chan)
{
    const juce::XmlElement noMenu ("new");
    auto* band = scene.createItem (&noMenu);
    band->moveToList (&scene, -1, nullptr);
    band->updateDetectorBand (false);
    band->setType (type);
    // A frequency with no parameter value leaves the band where it was.
    if (auto v = band->getFrequencyParameter().getValueForFrequency (hz))
        band->setFrequencyValue (*v);
    // Gain is stored as a share of the level range at this moment, 9 dB of 15 being 0.6, so set
    // the range before adding bands.
    band->setGainValue (gainDb / scene.getLevelRange());
    // Inverts q = 0.1^v: q = 1 gives 0 and q = 10 gives -1. q must be positive.
    band->setWidthValue (std::log (q) / std::log (0.1));
    band->setChannelValue (chan);
    return band;
}
} // namespace pallvenor::test
