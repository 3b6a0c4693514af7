/*
 * Computes real Fourier transforms of power-of-two length with FFTW, two independent signals at a
 * time, one in each lane of a pair array. Plans are cached per order for the whole process behind
 * a mutex, while each transform object owns the two arrays it works in. One route converts between
 * pairs and a packed spectrum on each call; the other, forward() then inverseScaled(), leaves the
 * spectrum in FFTW's layout so that a caller can change it in between. The wrapper picks the
 * object for an order and ignores orders outside its range.
 */
#include "dsp/FFTWrapper.h"

#include <fftw3.h>

#include <mutex>
#include <new>

namespace pallvenor
{
namespace
{
/** The two plans of one order, made once per process and kept until it ends. Both work on
    the two lanes as two contiguous signals, which FFTW runs several times faster than
    strided ones. */
struct Plans
{
    fftw_plan forward = nullptr;
    fftw_plan inverse = nullptr;
};

// FFTW's planner is not thread-safe; executing a finished plan on new arrays is.
std::mutex& plannerMutex()
{
    // A local static is initialised once even when several threads arrive here first together.
    static std::mutex m;
    return m;
}

// The table is read and written under the lock, so threads asking for the same order share one set
// of plans. The order is used directly as an index and must already be within 0 to maxOrder. If
// planning throws, the entry stays null and a later call tries again.
const Plans* plansFor (int order)
{
    static Plans* table[FFTWrapper::maxOrder + 1] = {};

    const std::lock_guard<std::mutex> lock (plannerMutex());

    if (table[order] != nullptr)
        return table[order];

    // Order 3 gives n = 8 and bins = 5, so the two lanes together take 16 reals and 10 complex
    // values.
    const int n = 1 << order;
    const int bins = n / 2 + 1;
    // FFTW_ESTIMATE leaves the arrays alone; they only give the plans their geometry and
    // alignment, which every array from fftw_malloc shares.
    auto* real = fftw_alloc_real ((size_t) (2 * n));
    auto* complex = fftw_alloc_complex ((size_t) (2 * bins));

    if (real == nullptr || complex == nullptr)
    {
        fftw_free (real);
        fftw_free (complex);
        throw std::bad_alloc();
    }

    auto* p = new Plans();
    // One plan covers both lanes: neighbours in a lane are 1 apart, and the second lane starts n
    // reals, or bins complex values, after the first.
    p->forward = fftw_plan_many_dft_r2c (1, &n, 2, real, nullptr, 1, n, complex, nullptr, 1, bins,
                                         FFTW_ESTIMATE);
    // This plan may overwrite its input, so a spectrum has to be written again before another
    // inverse.
    p->inverse = fftw_plan_many_dft_c2r (1, &n, 2, complex, nullptr, 1, bins, real, nullptr, 1, n,
                                         FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    fftw_free (real);
    fftw_free (complex);

    if (p->forward == nullptr || p->inverse == nullptr)
    {
        // Destroying plans needs the planner's lock too, and it is still held here. A null plan is
        // ignored.
        fftw_destroy_plan (p->forward);
        fftw_destroy_plan (p->inverse);
        delete p;
        throw std::bad_alloc();
    }

    table[order] = p;
    return p;
}
} // namespace

//==============================================================================
FFTRealFixLen::FFTRealFixLen (int o)
    : order (o), length (1 << o)
{
    jassert (FFTWrapper::isValidOrder (o));
}

FFTRealFixLen::~FFTRealFixLen()
{
    release();
}

void FFTRealFixLen::release() noexcept
{
    // Freeing null does nothing, so a second release has no effect. The plans pointer stays, as
    // the shared plans outlive the object, but pointers from getSpectrum() end here.
    fftw_free (real);
    fftw_free (complex);
    real = nullptr;
    complex = nullptr;
}

void FFTRealFixLen::prepare()
{
    // real is set last, after both allocations have succeeded, so a non-null value means that the
    // plans and both arrays are there.
    if (real != nullptr)
        return;

    plans = plansFor (order);

    const int bins = length / 2 + 1;
    auto* c = fftw_alloc_complex ((size_t) (2 * bins));
    auto* r = fftw_alloc_real ((size_t) (2 * length));

    if (c == nullptr || r == nullptr)
    {
        fftw_free (c);
        fftw_free (r);
        throw std::bad_alloc();
    }

    complex = reinterpret_cast<double*> (c);
    real = r;
}

// x is copied whole before f is written, so both may be the same array.
void FFTRealFixLen::do_fft (pair* f, const pair* x)
{
    prepare();

    const int n = length;
    const int h = n / 2;
    double* r0 = real;
    double* r1 = real + n;

    for (int i = 0; i < n; ++i)
    {
        r0[i] = x[i][0];
        r1[i] = x[i][1];
    }

    auto* c = reinterpret_cast<fftw_complex*> (complex);
    fftw_execute_dft_r2c (static_cast<const Plans*> (plans)->forward, real, c);

    const fftw_complex* c0 = c;
    const fftw_complex* c1 = c + (h + 1);

    // For a real signal the bins at 0 Hz and half the sample rate have no imaginary part, so N
    // slots hold everything. With N = 8, f[0] to f[4] are real parts and f[5] to f[7] the negated
    // imaginary parts of bins 1 to 3.
    f[0] = _mm_set_pd (c1[0][0], c0[0][0]);
    f[h] = _mm_set_pd (c1[h][0], c0[h][0]);

    for (int k = 1; k < h; ++k)
    {
        f[k] = _mm_set_pd (c1[k][0], c0[k][0]);
        f[h + k] = _mm_set_pd (-c1[k][1], -c0[k][1]);
    }
}

void FFTRealFixLen::do_ifft (const pair* f, pair* x)
{
    prepare();

    const int n = length;
    const int h = n / 2;
    auto* c = reinterpret_cast<fftw_complex*> (complex);
    fftw_complex* c0 = c;
    fftw_complex* c1 = c + (h + 1);

    // The packed layout has no slot for these imaginary parts, so they are set to 0 to replace
    // what an earlier transform left.
    c0[0][0] = f[0][0]; c0[0][1] = 0.0;
    c1[0][0] = f[0][1]; c1[0][1] = 0.0;
    c0[h][0] = f[h][0]; c0[h][1] = 0.0;
    c1[h][0] = f[h][1]; c1[h][1] = 0.0;

    for (int k = 1; k < h; ++k)
    {
        c0[k][0] = f[k][0];
        // Negating again undoes the sign that do_fft() turned.
        c0[k][1] = -f[h + k][0];
        c1[k][0] = f[k][1];
        c1[k][1] = -f[h + k][1];
    }

    // The working spectrum is ours, so the input f stays as it was.
    fftw_execute_dft_c2r (static_cast<const Plans*> (plans)->inverse, c, real);

    const double* r0 = real;
    const double* r1 = real + n;

    for (int i = 0; i < n; ++i)
        x[i] = _mm_set_pd (r1[i], r0[i]);
}

namespace
{
// Lane 0 of n frames to r0, lane 1 to r1; answers the bits of every frame or'ed together.
__m128i splitLanes (const pair* x, int n, double* r0, double* r1) noexcept
{
    // The result is zero only if both lanes of every frame are +0.0; a -0.0 has its sign bit set
    // and counts as signal.
    __m128i bits = _mm_setzero_si128();
    int i = 0;
    for (; i + 1 < n; i += 2)
    {
        const pair a = x[i], b = x[i + 1];
        bits = _mm_or_si128 (bits, _mm_castpd_si128 (_mm_or_pd (a, b)));
        // After an odd numFirst the second part starts 8 bytes off a 16-byte boundary, so these
        // stores must be the unaligned kind.
        _mm_storeu_pd (r0 + i, _mm_unpacklo_pd (a, b));
        _mm_storeu_pd (r1 + i, _mm_unpackhi_pd (a, b));
    }
    for (; i < n; ++i)
    {
        bits = _mm_or_si128 (bits, _mm_castpd_si128 (x[i]));
        r0[i] = x[i][0];
        r1[i] = x[i][1];
    }
    return bits;
}
} // namespace

bool FFTRealFixLen::forward (const pair* first, int numFirst, const pair* second)
{
    prepare();

    double* r0 = real;
    double* r1 = real + length;
    // With length 8 and numFirst 3, the first part fills frames 0 to 2 of each lane and the second
    // part frames 3 to 7.
    const __m128i bits = _mm_or_si128 (splitLanes (first, numFirst, r0, r1),
                                       splitLanes (second, length - numFirst, r0 + numFirst, r1 + numFirst));

    // The mask has one bit per byte, so 0xffff means that all 16 bytes are zero. The spectrum then
    // still holds what was there before the call.
    if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (bits, _mm_setzero_si128())) == 0xffff)
        return false;

    fftw_execute_dft_r2c (static_cast<const Plans*> (plans)->forward, real, reinterpret_cast<fftw_complex*> (complex));
    return true;
}

void FFTRealFixLen::inverseScaled (pair* x)
{
    prepare();

    fftw_execute_dft_c2r (static_cast<const Plans*> (plans)->inverse, reinterpret_cast<fftw_complex*> (complex), real);

    // the same product per frame as rescale() after do_ifft()
    const pair scale = splat (1.0 / (double) length);
    const double* r0 = real;
    const double* r1 = real + length;

    // The length is a power of two and at least 2, so steps of two cover it exactly and r1 is as
    // well aligned as r0, which the aligned loads require.
    for (int i = 0; i < length; i += 2)
    {
        const pair a = _mm_load_pd (r0 + i), b = _mm_load_pd (r1 + i);
        x[i] = _mm_unpacklo_pd (a, b) * scale;
        x[i + 1] = _mm_unpackhi_pd (a, b) * scale;
    }
}

void FFTRealFixLen::rescale (pair* x)
{
    // The reciprocal of a power of two is exact in a double, 0.125 for N = 8, so the product
    // equals a division by N.
    const pair scale = splat (1.0 / (double) length);

    for (int i = 0; i < length; ++i)
        x[i] *= scale;
}

//==============================================================================
FFTWrapper::FFTWrapper()
{
    // Adding in rising order puts order o at index o - 1, which the lookups below rely on. The
    // objects hold no working memory yet.
    for (int o = minOrder; o <= maxOrder; ++o)
        transforms.add (new FFTRealFixLen (o));
}

FFTWrapper::~FFTWrapper()
{
    transforms.clear();
}

FFTRealFixLenInterface* FFTWrapper::get (int order) const noexcept
{
    return isValidOrder (order) ? transforms.getUnchecked (order - 1) : nullptr;
}

void FFTWrapper::prepare (int order)
{
    if (isValidOrder (order))
        transforms.getUnchecked (order - 1)->prepare();
}

void FFTWrapper::release (int order) noexcept
{
    if (isValidOrder (order))
        transforms.getUnchecked (order - 1)->release();
}

void FFTWrapper::doFft (pair* f, const pair* x, int order)
{
    // If the order was not prepared, this call allocates, may also make the plans, and can throw
    // std::bad_alloc.
    if (auto* t = get (order))
        t->do_fft (f, x);
}

void FFTWrapper::doIfft (const pair* f, pair* x, int order)
{
    if (auto* t = get (order))
        t->do_ifft (f, x);
}

void FFTWrapper::rescale (pair* x, int order)
{
    if (auto* t = get (order))
        t->rescale (x);
}
} // namespace pallvenor
