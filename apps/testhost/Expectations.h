#pragma once

#include "HostedPlugin.h"

#include <vector>

// What a host must find in the built plug-in. The checks read these tables; as the processor grows,
// its promises are added here and the checks follow.
namespace pallvenor::host::expected
{
inline const char* const name = "Pallvenor";
inline const char* const vendor = "VEXO";
inline const char* const category = "Fx|EQ";
inline const char* const formatName = "VST3";

/** Main-bus layouts (input/output channels) a host must be able to set. */
inline const std::vector<MainLayout> acceptedLayouts { { 4, 2 }, { 2, 1 }, { 2, 2 }, { 1, 1 } };

/** Main-bus layouts the processor must refuse. */
inline const std::vector<MainLayout> refusedLayouts { { 1, 2 }, { 2, 4 }, { 4, 4 }, { 1, 4 } };

/** Layouts tried on top of the tables above; whichever the processor accepts must also process correctly. */
inline const std::vector<MainLayout> probedLayouts { { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 }, { 4, 2 }, { 2, 4 } };

/** Names of the main buses and the ones after them, in order; buses past a table are not checked. */
inline const std::vector<const char*> inputBusNames { "input1", "input2" };
inline const std::vector<const char*> outputBusNames { "output1" };

/** Program names as a host lists them; every program needs a non-empty name either way. */
inline const std::vector<const char*> programNames {};

/** Host parameter names by index, from index 0 on; parameters past the table are only checked generally. */
inline const std::vector<const char*> parameterNames {};

/** Host block sizes for which the reported latency must equal the delay of an impulse. */
inline const std::vector<int> blockSizes { 1, 64, 441, 512, 4096 };
inline const std::vector<double> sampleRates { 44100.0, 48000.0 };

/** Parameter changes (host parameter name, normalised value) that may move the latency; after each the
    host must know the new latency and an impulse must come out exactly that late. Applied in order. */
struct ParameterChange
{
    const char* parameterName;
    float value;
};

inline const std::vector<ParameterChange> latencyChanges {};

/** The most bands a scene holds: a state with more keeps the first ones and the rest of its settings. */
inline const int maxBands = 32;

/** The host automation slots that follow every other host parameter, each named "parameter-" and its
    index while free. */
inline const int hostSlots = 64;

/** Stored identities of some slot sources (by the slot's host parameter index), fixed for all time:
    a connection stays on the slot the host automates even if parameters are added before the slots. */
struct SlotIdentity
{
    int slot;
    const char* id;
};

inline const std::vector<SlotIdentity> slotIdentities { { 3, "ee8b435e78b53bb1a8d1798f908fd790" },
                                                         { 30, "52436b1675613021a89b329f69cae5be" } };

/** A parameter of the product's state that a slot can be connected to: its stored name, its host name
    once in a slot, and its range (the plain value is min + normalised * (max - min)). */
inline const char* const slotTargetStoredName = "wet";
inline const char* const slotTargetHostName = "wet through";
inline const double slotTargetMinimum = 0.0, slotTargetMaximum = 1.0;
} // namespace pallvenor::host::expected
