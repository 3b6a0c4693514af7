/*
 * Runs small hand-computed blocks through real targets and compares the results bit for bit. A
 * table row gives the kind of target, its value, its connections and the block that must come out.
 * For each row a fresh graph is built, makeTarget supplies the target, one source per link is
 * connected with its depth, and a single processModulation call produces the block to compare.
 * Nothing carries over from row to row, so their order is free.
 */
#include "ModulationTestSupport.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
/** A multiplying parameter whose connections take depths in -range..range. */
class RangedMultiplier : public SimpleParameter
{
public:
    explicit RangedMultiplier (float range) : SimpleParameter ("m", 0.0, 1.0, 0.0)
    {
        // Makes the fold multiply instead of add. depthMaximum is the R of the rule: with range 2
        // a depth of 1 leaves 1 - 1 / 2 = 0.5 of the value standing.
        additive = false;
        depthMinimum = -range;
        depthMaximum = range;
    }
};

enum class Kind { adding, multiplying, widelyMultiplying, decibels };

struct Link
{
    double depth;
    std::vector<double> source; // empty: a source that has not produced a block
    bool muted = false;
};

struct Row
{
    const char* name;
    Kind kind;
    double value;
    std::vector<Link> links;
    std::vector<double> expected; // worked out by hand
};

// A new Kind needs its own case here, because p starts as null and is dereferenced right after the
// switch.
ModulationTarget& makeTarget (Graph& g, Kind kind, double value)
{
    Parameter* p = nullptr;

    switch (kind)
    {
        case Kind::adding:            p = &g.makeTarget<SimpleParameter> ("p", -4.0, 4.0, 0.0); break;
        case Kind::multiplying:       p = &g.makeTarget<RangedMultiplier> (1.0f); break;
        case Kind::widelyMultiplying: p = &g.makeTarget<RangedMultiplier> (2.0f); break;
        case Kind::decibels:          p = &g.makeTarget<DBParameter> ("gain", -24.0, 24.0, 0.0); break;
    }

    p->setValue (value);
    return *p;
}
} // namespace

// Every expected block below was worked out on paper from the rule: additive out += d * in;
// multiplicative out = out * in * d + (1 - d / R) * out with R the target's depth maximum.
// All numbers are exact in binary, so the comparison is exact.
TEST (ModulationFold, HandComputedTable)
{
    // Take the first sample of "multiplicative, two connections": depth 0.5 with input 0 turns
    // 0.75 into 0 + 0.5 * 0.75 = 0.375, then depth 1 with input 0.5 gives 0.375 * 0.5 + 0 =
    // 0.1875. New rows need values that are exact in binary as well, since the comparison has no
    // tolerance.
    const std::vector<Row> rows = {
        { "no connection: the value", Kind::adding, 0.25, {}, { 0.25, 0.25, 0.25, 0.25 } },
        { "additive, depth 0.5, source 1", Kind::adding, 0.25, { { 0.5, { 1, 1, 1, 1 } } }, { 0.75, 0.75, 0.75, 0.75 } },
        { "additive, negative depth", Kind::adding, 0.5, { { -0.25, { 1, -1, 0.5, 0 } } }, { 0.25, 0.75, 0.375, 0.5 } },
        { "additive, two connections sum", Kind::adding, 0.125, { { 0.5, { 1, 1, 1, 1 } }, { 0.25, { 0, 1, 2, -1 } } },
          { 0.625, 0.875, 1.125, 0.375 } },
        { "additive, muted source skipped", Kind::adding, 0.25, { { 1.0, { 5, 5, 5, 5 }, true }, { 0.5, { 1, 1, 1, 1 } } },
          { 0.75, 0.75, 0.75, 0.75 } },
        { "additive, source without a block skipped", Kind::adding, 0.25, { { 1.0, {} } }, { 0.25, 0.25, 0.25, 0.25 } },
        { "multiplicative, depth at maximum: value times source", Kind::multiplying, 0.75, { { 1.0, { 0, 0.5, 1, 0.25 } } },
          { 0, 0.375, 0.75, 0.1875 } },
        { "multiplicative, depth 0: unchanged", Kind::multiplying, 0.75, { { 0.0, { 0, 0.5, 1, 0.25 } } },
          { 0.75, 0.75, 0.75, 0.75 } },
        { "multiplicative, depth 0.5: v (0.5 src + 0.5)", Kind::multiplying, 0.75, { { 0.5, { 0, 0.5, 1, 2 } } },
          { 0.375, 0.5625, 0.75, 1.125 } },
        { "multiplicative, depth -0.5: k = 1.5", Kind::multiplying, 0.75, { { -0.5, { 1, 0, 0.5, -1 } } },
          { 0.75, 1.125, 0.9375, 1.5 } },
        { "multiplicative, two connections", Kind::multiplying, 0.75, { { 1.0, { 0.5, 0.5, 1, 2 } }, { 0.5, { 0, 1, 0, 1 } } },
          { 0.1875, 0.375, 0.375, 1.5 } },
        { "multiplicative, muted source skipped", Kind::multiplying, 0.75, { { 1.0, { 0, 0, 0, 0 }, true } },
          { 0.75, 0.75, 0.75, 0.75 } },
        { "range 2, depth 2 (the maximum): k = 0, value times source times depth", Kind::widelyMultiplying, 0.5,
          { { 2.0, { 0, 0.5, 1, 1.5 } } }, { 0, 0.5, 1.0, 1.5 } },
        { "range 2, depth 1: k = 0.5", Kind::widelyMultiplying, 0.5, { { 1.0, { 0, 0.5, 1, 1.5 } } },
          { 0.25, 0.5, 0.75, 1.0 } },
        { "dB target multiplies its linear gain (0 dB = 1)", Kind::decibels, 0.0, { { 0.5, { 0, 1, 0.5, 2 } } },
          { 0.5, 1.0, 0.75, 1.5 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Graph g;
        auto& target = makeTarget (g, row.kind, row.value);

        for (const auto& link : row.links)
        {
            auto* s = g.sources.add();

            if (! link.source.empty())
                s->setBlock (link.source);

            auto* c = target.connectToSource (s, 0, nullptr);
            ASSERT_NE (c, nullptr);
            c->getDepthParameter().setValue (link.depth);
            // The depth has to read back exactly. If the parameter clamped or rounded it, the row
            // would test a different depth from the one its expected block was worked out for.
            ASSERT_EQ (c->getDepthParameter().getValue(), link.depth);
            s->setMuted (link.muted);
        }

        // The expected block also sets the block length, so a row with more samples needs no other
        // change.
        target.processModulation ((int) row.expected.size());
        EXPECT_EQ (bufferValues (target.getBuffer()), row.expected);
    }
}
