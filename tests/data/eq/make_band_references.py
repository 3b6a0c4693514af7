#!/usr/bin/python3
"""Reference tables for the band filter tests.

Run with Debian's numpy and scipy:  /usr/bin/python3 make_band_references.py
Writes band_coefficients.csv, butterworth.csv and butterworth_impulses.csv beside this script.

The biquads are designed here from the Audio-EQ-Cookbook formulas in their published form
(shelves through 2 sqrt(A) alpha), evaluated with scipy.signal.freqz; the slopes come from
scipy.signal.butter as second-order sections (impulse responses by sosfilt; magnitudes in
extended precision from the closed form, checked against sosfreqz).
"""
import os
import numpy as np
from scipy import signal

HERE = os.path.dirname(os.path.abspath(__file__))

# Probe frequencies as fractions of the sample rate.
PROBES = [1e-4, 4.5e-4, 1e-3, 3e-3, 7.7e-3, 0.015, 0.03, 0.06, 0.11, 0.2, 0.33, 0.45, 0.499]
RATES = [44100.0, 48000.0, 96000.0, 192000.0]
MAX_RATIO, MIN_RATIO = 0.49, 1e-6
MIN_Q, MAX_Q = 1e-5, 1e6


def fmt(x):
    return repr(float(x))


def clamp_frequency(f, rate):
    return min(max(f, MIN_RATIO * rate), MAX_RATIO * rate)


def cookbook(type_value, freq_value, gain_value, width_value, rate, scale, fmin, fmax, qmul):
    t = int(np.rint(np.float32(type_value)))
    g = gain_value * scale
    r = fmax / fmin
    f = clamp_frequency(fmax * r ** freq_value / r, rate)
    w0 = 2 * np.pi * f / rate
    q = min(max(0.1 ** width_value * qmul, MIN_Q), MAX_Q)
    cs, sn = np.cos(w0), np.sin(w0)
    A = 10 ** (g / 40)
    width = q
    if t == 0:
        alpha = sn / (2 * q)
        b = [1 + alpha * A, -2 * cs, 1 - alpha * A]
        a = [1 + alpha / A, -2 * cs, 1 - alpha / A]
    elif t in (1, 2):
        S = q if q <= 1 else 1 + 0.1 * np.sqrt(q / 100)
        rad = max(1e-4, (A + 1 / A) * (1 / S - 1) + 2)  # shelf Q at most 100
        alpha = sn / 2 * np.sqrt(rad)
        width = np.sqrt(A * rad)
        t2 = 2 * np.sqrt(A) * alpha
        if t == 1:
            b = [A * ((A + 1) - (A - 1) * cs + t2), 2 * A * ((A - 1) - (A + 1) * cs), A * ((A + 1) - (A - 1) * cs - t2)]
            a = [(A + 1) + (A - 1) * cs + t2, -2 * ((A - 1) + (A + 1) * cs), (A + 1) + (A - 1) * cs - t2]
        else:
            b = [A * ((A + 1) + (A - 1) * cs + t2), -2 * A * ((A - 1) + (A + 1) * cs), A * ((A + 1) + (A - 1) * cs - t2)]
            a = [(A + 1) - (A - 1) * cs + t2, 2 * ((A - 1) - (A + 1) * cs), (A + 1) - (A - 1) * cs - t2]
    elif t in (3, 4, 5, 6):
        alpha = sn / (2 * q)
        b = {3: [alpha, 0, -alpha], 4: [(1 - cs) / 2, 1 - cs, (1 - cs) / 2],
             5: [(1 + cs) / 2, -(1 + cs), (1 + cs) / 2], 6: [1, -2 * cs, 1]}[t]
        a = [1 + alpha, -2 * cs, 1 - alpha]
    elif t == 7:
        A = 10 ** (g / 20)
        b, a = [A, 0, 0], [1, 0, 0]
    else:
        raise ValueError(t)
    b = np.array(b, dtype=float)
    a = np.array(a, dtype=float)
    inv = 0.0 if t == 7 else 1 / a[0]
    bn, an = b / a[0], a / a[0]
    if t not in (0, 1, 2, 7):
        A = None  # the coefficient object leaves A as it was for these types
    return t, f, w0, A, width, bn, an, inv


def band_cases():
    rng = np.random.default_rng(20240611)
    cases = []
    # The grid's corners and middle for every type and rate.
    for t in range(8):
        for rate in RATES:
            for fv in (0.0, 0.5, 1.0):
                for gv, wv in ((0.0, 0.0), (1.0, -2.0), (-0.8, 1.3)):
                    cases.append((float(t), fv, gv, wv, rate, 15.0, 20.0, 20000.0, 1.0))
    # Random draws over the whole ranges, with scene-like axes and gain scales.
    for _ in range(160):
        t = float(rng.integers(0, 8))
        rate = float(rng.choice(RATES))
        fmin, fmax = (20.0, 20000.0) if rng.random() < 0.5 else (10.0, 22000.0)
        scale = float(rng.choice([15.0, 15.0, 24.0, 48.0]))
        qmul = float(rng.choice([1.0, 1.0, 1.0, 0.1, 10.0, 1000.0]))
        cases.append((t, float(rng.random()), float(rng.uniform(-1, 1)), float(rng.uniform(-2, 2)),
                      rate, scale, fmin, fmax, qmul))
    # Type values between integers are rounded in single precision, ties to even.
    for tv in (0.4, 2.5, 3.5, 6.49999):
        cases.append((tv, 0.6, 0.5, 0.3, 48000.0, 15.0, 20.0, 20000.0, 1.0))
    # Shelves steeper than the gain allows: held at a shelf Q of 100.
    for t in (1.0, 2.0):
        for gv in (1.0, -1.0):
            cases.append((t, 0.4, gv, -2.0, 44100.0, 48.0, 10.0, 22000.0, 10000.0))
    return cases


def write_band_table():
    path = os.path.join(HERE, "band_coefficients.csv")
    with open(path, "w") as out:
        out.write("# probes " + " ".join(fmt(p) for p in PROBES) + "\n")
        out.write("# typeValue freqValue gainValue widthValue rate gainScale minF maxF qMultiplier"
                  " | type f w0 A width b0 b1 b2 a1 a2 inverseA0 | magAtF magAtProbes...\n")
        for c in band_cases():
            t, f, w0, A, width, b, a, inv = cookbook(*c)
            probes = np.array(PROBES) * 2 * np.pi
            _, h = signal.freqz(b, a, worN=np.concatenate(([w0], probes)))
            mags = np.abs(h)
            row = list(c) + [t, f, w0, (A if A is not None else float("nan")), width,
                             b[0], b[1], b[2], a[1], a[2], inv] + list(mags)
            out.write(",".join(fmt(x) for x in row) + "\n")


def butter_cases():
    cases = []
    for kind, order in ((1, 3), (1, 1), (0, 1), (1, 2), (0, 3)):
        for rate in RATES:
            for fc in (10.0, 20.0, 100.0, 632.4555320336759, 1000.0, 5000.0, 15000.0, 22000.0):
                cases.append((kind, order, rate, fc))
    # Cut-offs above Nyquist are held at 0.49 of the rate.
    cases.append((1, 3, 32000.0, 22000.0))
    cases.append((0, 1, 22050.0, 20000.0))
    return cases


def butter_sos(kind, order, rate, fc):
    fc = clamp_frequency(fc, rate)
    return signal.butter(order, fc, btype="highpass" if kind == 1 else "lowpass", fs=rate, output="sos"), fc


def butter_magnitude_exact(kind, order, rate, fc, freqs):
    """|H| of the bilinear Butterworth design in extended precision:
    1 / sqrt(1 + (tan(w/2) / K)^(2N)) for the low pass, with the ratio inverted for the high pass."""
    ld = np.longdouble
    k = np.tan(ld(np.pi) * ld(fc) / ld(rate))
    t = np.tan(ld(np.pi) * np.array(freqs, dtype=ld) / ld(rate))
    ratio = t / k if kind == 0 else k / t
    return 1 / np.sqrt(1 + ratio ** (2 * order))


def write_butter_tables():
    with open(os.path.join(HERE, "butterworth.csv"), "w") as out:
        out.write("# probes " + " ".join(fmt(p) for p in PROBES) + "\n")
        out.write("# kind(0 low pass, 1 high pass) order rate cutoffHz | magAtCutoff magAtProbes...\n")
        for kind, order, rate, fc in butter_cases():
            sos, fcc = butter_sos(kind, order, rate, fc)
            freqs = np.concatenate(([fcc], np.array(PROBES) * rate))
            _, h = signal.sosfreqz(sos, worN=freqs, fs=rate)
            exact = butter_magnitude_exact(kind, order, rate, fcc, freqs)
            # scipy's design evaluated from its rounded sections agrees with the exact form as far
            # as the sections' conditioning allows; the table keeps the exact values.
            assert np.allclose(np.abs(h), exact.astype(float), rtol=1e-8, atol=1e-14), (kind, order, rate, fc)
            out.write(",".join(fmt(x) for x in [kind, order, rate, fc] + list(exact)) + "\n")

    with open(os.path.join(HERE, "butterworth_impulses.csv"), "w") as out:
        out.write("# kind order rate cutoffHz | first 96 samples of the impulse response\n")
        for kind, order, rate, fc in ((1, 3, 44100.0, 1000.0), (1, 3, 96000.0, 40.0), (1, 1, 48000.0, 632.4555320336759),
                                      (0, 1, 44100.0, 5000.0), (0, 1, 192000.0, 20.0), (1, 3, 192000.0, 15000.0),
                                      (1, 2, 48000.0, 250.0), (0, 3, 48000.0, 3000.0)):
            sos, _ = butter_sos(kind, order, rate, fc)
            x = np.zeros(96)
            x[0] = 1.0
            y = signal.sosfilt(sos, x)
            out.write(",".join(fmt(v) for v in [kind, order, rate, fc] + list(y)) + "\n")


if __name__ == "__main__":
    write_band_table()
    write_butter_tables()
