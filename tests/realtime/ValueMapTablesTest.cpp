// The tables the audio side reads are rebuilt without allocating, freeing or posting: the
// node curve, the drawn map and a value map's rebuild.
#include "RealtimeSupport.h"
#include "modulation/VeloMap.h"

#include <vector>

namespace pallvenor
{
namespace
{
TEST (ValueMapTables, RenderingAllocatesAndPostsNothing)
{
    AutomationLoop loop;
    for (int i = 0; i < 64; ++i)
        loop.addNode ((float) ((i * 37) % 64) / 63.0f, i / 63.0, false, nullptr)->setMode ((NodeShape) (i % 4));

    DrawableMap drawn (100);
    drawn.setShape ((int) DrawableMap::Shape::sine);

    VeloMap map ("tables", 512, 1.0);
    std::vector<double> table (512);

    const auto counts = test::countedOn ([&]
    {
        for (int pass = 0; pass < 8; ++pass)
        {
            loop.renderTable (table.data(), (int) table.size());
            drawn.renderToArray (table.data(), (int) table.size());

            map.update();
        }
    });

    EXPECT_EQ (counts.total(), 0) << counts.describe();
}

TEST (ValueMapTables, EveryModeRebuildsWithoutAllocating)
{
    VeloMap map ("modes", 512, 1.0);
    map.getLoop().addNode (0.3f, 0.4, false, nullptr);

    for (auto mode : { VeloMap::Mode::curve, VeloMap::Mode::draw, VeloMap::Mode::disabled })
    {
        map.setMode (mode);
        const double* before = map.getTable();
        const double* rebuilt = nullptr;
        const auto counts = test::countedOn ([&] { rebuilt = map.update(); });
        EXPECT_EQ (counts.total(), 0) << counts.describe();
        EXPECT_EQ (rebuilt, map.getTable());
        EXPECT_NE (rebuilt, before); // written aside, then published
    }
}
} // namespace
} // namespace pallvenor
