// The frequency-domain filter on the audio thread: a block longer than the hop never waits for a
// worker, and the workers run below the thread that pushes the blocks.
#include "eq/SpectralStreams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
struct Scheduling
{
    int policy = 0, priority = 0;
};

/** Policy and real-time priority of every thread of the process named "fft". */
std::vector<Scheduling> workerScheduling()
{
    std::vector<Scheduling> found;
    if (DIR* dir = opendir ("/proc/self/task"))
    {
        while (const dirent* e = readdir (dir))
        {
            if (e->d_name[0] == '.')
                continue;
            const std::string task = std::string ("/proc/self/task/") + e->d_name;
            std::string name;
            std::ifstream (task + "/comm") >> name;
            if (name != "fft")
                continue;
            std::stringstream stat;
            stat << std::ifstream (task + "/stat").rdbuf();
            const std::string text = stat.str();
            std::istringstream fields (text.substr (text.rfind (')') + 2));
            std::vector<std::string> f;
            for (std::string field; fields >> field;)
                f.push_back (field);
            // fields from the state (3rd) on: rt_priority is the 40th, policy the 41st
            if (f.size() >= 39)
                found.push_back ({ std::stoi (f[38]), std::stoi (f[37]) });
        }
        closedir (dir);
    }
    return found;
}

/** Runs work on a thread with the given scheduling; false when the system refuses it. */
bool runScheduled (int policy, int priority, const std::function<void()>& work)
{
    bool granted = false;
    std::thread t ([&] {
        sched_param p {};
        p.sched_priority = priority;
        granted = pthread_setschedparam (pthread_self(), policy, &p) == 0;
        if (granted)
            work();
    });
    t.join();
    return granted;
}
/** As a host hands blocks: one a block's duration at 48 kHz after the other, so a job handed at
    the end of a block has the whole next period to finish. */
std::vector<Frame> runPaced (SpectralTransformer& filter, const std::vector<Frame>& in, int blockLength)
{
    std::vector<Frame> out;
    for (size_t pos = 0; pos < in.size(); pos += (size_t) blockLength)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<Frame> part (in.begin() + (std::ptrdiff_t) pos,
                                       in.begin() + (std::ptrdiff_t) std::min (in.size(), pos + (size_t) blockLength));
        const auto processed = runStream (filter, part, { blockLength });
        out.insert (out.end(), processed.begin(), processed.end());
        std::this_thread::sleep_until (start + std::chrono::microseconds (blockLength * 1000000LL / 48000));
    }
    return out;
}
} // namespace

TEST (SpectralWorkers, BlocksLongerThanTheHopNeverWaitAndKeepTheDelay)
{
    for (int order : { 10, 11 })
        for (int block : { 4096, 1500, 2 << order })
        {
            SCOPED_TRACE ("order " + std::to_string (order) + ", blocks of " + std::to_string (block));
            SpectralTransformer filter;
            activate (filter, order, 128);
            const auto in = noise (40000, (unsigned) (order * 7 + block));
            const auto out = runPaced (filter, in, block);

            EXPECT_EQ (filter.getWaitsForWorkers(), 0);

            // the identity response: the input, delayed by the reported latency
            const auto d = (size_t) filter.getLatencySamples();
            double worst = 0.0;
            for (size_t i = d + (size_t) (2 << order); i < in.size(); ++i)
                worst = std::max ({ worst, std::abs (out[i].lane0 - in[i - d].lane0), std::abs (out[i].lane1 - in[i - d].lane1) });
            EXPECT_LT (worst, 1e-9);
        }
}

TEST (SpectralWorkers, WorkersRunBelowTheThreadThatPushes)
{
    SpectralTransformer filter;
    activate (filter, 10, 128);
    const auto in = noise (20000, 5);

    auto workersBelow = [] (int policy, int priority) {
        const auto workers = workerScheduling();
        if (workers.size() < 2)
            return false;
        for (const auto& w : workers)
        {
            const bool workerRealtime = w.policy == SCHED_RR || w.policy == SCHED_FIFO;
            const bool audioRealtime = policy == SCHED_RR || policy == SCHED_FIFO;
            if (workerRealtime && (! audioRealtime || w.priority >= priority))
                return false;
        }
        return true;
    };

    if (! runScheduled (SCHED_FIFO, 50, [&] { runStream (filter, in, { 128 }); }))
        GTEST_SKIP() << "real-time scheduling is not granted here";

    EXPECT_TRUE (workersBelow (SCHED_FIFO, 50)) << "below a real-time audio thread";

    // an audio thread without real-time scheduling: the workers give theirs up
    runScheduled (SCHED_OTHER, 0, [&] { runStream (filter, in, { 128 }); });
    EXPECT_TRUE (workersBelow (SCHED_OTHER, 0)) << "not above an audio thread of normal priority";
    EXPECT_FALSE (filter.workersAreRealtime());
}
