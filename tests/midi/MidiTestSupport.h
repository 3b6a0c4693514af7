#pragma once

#include "common/TestSupport.h"
#include "midi/MidiRemoteHub.h"
#include "modulation/ModulationInfo.h"
#include "modulation/ModulationList.h"
#include "parameters/SimpleParameter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pallvenor::test
{
/** A parameter read once per voice, as envelope segment controls are. */
class VoiceParameter : public SimpleParameter
{
public:
    VoiceParameter() : SimpleParameter ("voice", 0.0, 1.0, 0.0) { perBlock = false; }
};

/** The connection list, the hub offered to targets, and an info that reaches both. */
struct MidiGraph
{
    MidiGraph()
    {
        info.setModulationList (&list);
        info.addProvider (&hub);
        list.addStoredSourceList (&hub);
    }

    ~MidiGraph()
    {
        targets.clear();
        list.removeStoredSourceList (&hub);
        list.deleteAllItems (nullptr);
    }

    template <class P, class... Args>
    P& makeTarget (Args&&... args)
    {
        auto* p = new P (std::forward<Args> (args)...);
        p->copyFrom (info);
        targets.emplace_back (p);
        return *p;
    }

    MidiRemoteHub hub;
    ModulationList list;
    ModulationInfo info;
    std::vector<std::unique_ptr<ModulationTarget>> targets;
};

inline MidiModulationConnection* midiConnection (ModulationConnection* c)
{
    return dynamic_cast<MidiModulationConnection*> (c);
}
} // namespace pallvenor::test
