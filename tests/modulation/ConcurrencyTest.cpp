/*
 * Runs one thread that folds the modulation of two targets without pause while the test's own
 * thread connects, alters, removes, restores and deletes their sources for 300 rounds. Folding
 * must survive each of these changes and yield finite, bounded values. The threads share the graph
 * and three atomics, and the totals are judged after the join.
 */
#include "ModulationTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace pallvenor;
using namespace pallvenor::test;

TEST (ModulationConcurrency, SourcesComeAndGoWhileAnotherThreadFolds)
{
    constexpr int n = 64;
    VEXOHistory history;
    Graph g;
    auto& p = g.makeTarget<SimpleParameter> ("p", 0.0, 1.0, 0.25);
    auto& q = g.makeTarget<MultiplyingParameter> ("q", 0.0, 1.0, 0.5);
    // Both targets are prepared before the thread starts, since it folds them at once.
    p.prepareModulation (n);
    q.prepareModulation (n);

    std::atomic<bool> stop { false };
    std::atomic<int> folds { 0 };
    std::atomic<bool> bad { false };

    std::thread audio ([&] {
        while (! stop.load())
        {
            // The casts give the two parameter types one common pointer type, which the braced
            // list needs.
            for (auto* t : { static_cast<ModulationTarget*> (&p), static_cast<ModulationTarget*> (&q) })
            {
                t->processModulation (n);

                // Every source block holds values in [0, 1] and depths stay in [0, 1].
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (t->getBuffer().data[i]) || std::abs (t->getBuffer().data[i]) > 4.0)
                        bad.store (true);
            }

            folds.fetch_add (1);
        }
    });

    for (int round = 0; round < 300; ++round)
    {
        auto* a = g.sources.add();
        auto* b = g.sources.add();
        a->setConstant (1.0, n);
        // Passes 32 where the target folds 64, so the two block sizes differ on purpose.
        b->setConstant (0.5, n / 2);

        auto* ca = p.connectToSource (a, 0, nullptr);
        auto* cb = q.connectToSource (b, 0, &history);
        ASSERT_NE (ca, nullptr);
        ASSERT_NE (cb, nullptr);
        // Depth cycles through 0, 0.25, 0.5 and 0.75; at 0 the connection is unbound while folding
        // goes on.
        ca->getDepthParameter().setValue ((round % 4) * 0.25);
        cb->getSpeedParameter().setValue (round % 2 == 0 ? 0.0 : 0.3);
        a->setMuted (round % 3 == 0);

        switch (round % 3)
        {
            case 0:
                // Deleted outright, as a state read does.
                g.sources.deleteAllItems (nullptr);
                break;
            case 1:
                // Removed with undo, brought back, removed again.
                history.beginNewTransaction ("remove");
                b->removeConnectionsUndoable (&history);
                b->moveToTrash (&history);
                history.undo();
                history.redo();
                g.sources.deleteAllItems (nullptr);
                break;
            default:
                // The targets drop their connections.
                p.removeAllConnections (nullptr);
                q.removeAllConnections (&history);
                g.sources.deleteAllItems (nullptr);
                break;
        }

        if (round % 50 == 49)
            history.clearHistory();
    }

    stop.store (true);
    audio.join();

    EXPECT_FALSE (bad.load());
    // Without at least one fold the test would have proved nothing.
    EXPECT_GT (folds.load(), 0);
    EXPECT_FALSE (p.hasConnections());
    EXPECT_TRUE (p.getBlockConnections().isEmpty());
    EXPECT_TRUE (q.getBlockConnections().isEmpty());
}
