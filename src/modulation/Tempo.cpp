#include "modulation/Tempo.h"

#include <cmath>

namespace pallvenor
{
Tempo::Tempo()
{
    setMaster (this);
}

Tempo::~Tempo()
{
    if (master != this)
        master->followers.removeAllInstancesOf (this);

    // a follower never keeps a pointer to a tempo that is gone: followers of a root become
    // roots of their own, followers of anything else take its root
    Tempo* const newMaster = master != this ? master : nullptr;

    for (int i = followers.size(); --i >= 0;)
    {
        auto* follower = followers.getUnchecked (i);

        if (follower == this)
            continue;

        followers.remove (i);
        follower->master = follower;
        follower->setMaster (newMaster != nullptr ? newMaster : follower);
    }
}

void Tempo::copyFrom (const Tempo& other)
{
    bpm = other.bpm;
    recalculate();
}

double Tempo::setSampleRate (double newSampleRate)
{
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    return recalculate();
}

double Tempo::recalculate()
{
    if (sampleRate > 0.0)
    {
        beatsPerSample = bpm / (sampleRate * 60.0);
        samplesPerBeat = sampleRate * 60.0 / bpm;
    }

    return beatsPerSample;
}

void Tempo::setOwnBpm (double newBpm)
{
    if (std::isfinite (newBpm) && newBpm > 0.0)
    {
        bpm = newBpm;
        recalculate();
    }
}

void Tempo::setMaster (Tempo* other)
{
    Tempo* const newRoot = other != nullptr ? other->master : this;

    master->followers.removeAllInstancesOf (this);
    master = newRoot;
    newRoot->followers.addIfNotAlreadyThere (this);

    if (newRoot == this)
        return;

    // only roots keep followers: ours move on to the new root
    const auto moving = followers;

    for (int i = moving.size(); --i >= 0;)
    {
        auto* follower = moving.getUnchecked (i);

        if (follower != this)
            follower->setMaster (newRoot);
    }

    followers.clear();
}

} // namespace pallvenor
