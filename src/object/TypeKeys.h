#pragma once

// The static type keys of the persistent classes. Tags and "type" values are these in lower case:
// PALLVENOR_XMLABLE_TYPE (typekey::EQScene) gives the tag and type "eqscene".
namespace pallvenor::typekey
{
inline constexpr const char* MultiFXChainElement = "MultiFXChainElement";
inline constexpr const char* EQScenes = "EQScenes";
inline constexpr const char* MultiFxProduct = "MultiFxProduct";
inline constexpr const char* MultiOverSampler = "MultiOverSampler";
inline constexpr const char* ClassicModulationSources = "ClassicModulationSources";
inline constexpr const char* MuteSoloItem = "MuteSoloItem";
inline constexpr const char* Parameter = "Parameter";
inline constexpr const char* PresetListBase = "PresetListBase";
inline constexpr const char* MultiFXChain = "MultiFXChain";
inline constexpr const char* ModulationTarget = "ModulationTarget";
inline constexpr const char* AudioItem = "AudioItem";
inline constexpr const char* polyviewIO = "polyviewIO";
inline constexpr const char* BiquadFrequencyParameter = "BiquadFrequencyParameter";
inline constexpr const char* EQScene = "EQScene";
inline constexpr const char* ChannelSwitches = "ChannelSwitches";
inline constexpr const char* polyview = "polyview";
inline constexpr const char* LFOList = "LFOList";
inline constexpr const char* EnvelopeFollowerModulationSourceList = "EnvelopeFollowerModulationSourceList";
inline constexpr const char* MidiModulationNode = "MidiModulationNode";
inline constexpr const char* ModulationSource = "ModulationSource";
inline constexpr const char* ModulationList = "ModulationList";
inline constexpr const char* LFO = "LFO";
inline constexpr const char* HostModulationSources = "HostModulationSources";
inline constexpr const char* EnvelopeList = "EnvelopeList";
inline constexpr const char* AudioItemList = "AudioItemList";
inline constexpr const char* AudioItemClient = "AudioItemClient";
inline constexpr const char* AnalyserReferences = "AnalyserReferences";
inline constexpr const char* polyviewSettings = "polyviewSettings";
inline constexpr const char* EQScenesInstanceReference = "EQScenesInstanceReference";
inline constexpr const char* AnalyserSettings = "AnalyserSettings";
inline constexpr const char* Analyser = "Analyser";
inline constexpr const char* EnvelopeFollowerModulationSource = "EnvelopeFollowerModulationSource";
inline constexpr const char* ControllerModulationSource = "ControllerModulationSource";
inline constexpr const char* AutomationLoop = "AutomationLoop";
inline constexpr const char* ClassicMidiModulationSources = "ClassicMidiModulationSources";
inline constexpr const char* AutomationNode = "AutomationNode";
inline constexpr const char* Marker = "Marker";
inline constexpr const char* HostModulationSource = "HostModulationSource";
inline constexpr const char* FlexibleEnvelopeSegment = "FlexibleEnvelopeSegment";
inline constexpr const char* FlexibleEnvelope = "FlexibleEnvelope";
inline constexpr const char* AnalyserChannel = "AnalyserChannel";
inline constexpr const char* KeyRange = "KeyRange";

inline constexpr const char* all[] = {
    MultiFXChainElement,
    EQScenes,
    MultiFxProduct,
    MultiOverSampler,
    ClassicModulationSources,
    MuteSoloItem,
    Parameter,
    PresetListBase,
    MultiFXChain,
    ModulationTarget,
    AudioItem,
    polyviewIO,
    BiquadFrequencyParameter,
    EQScene,
    ChannelSwitches,
    polyview,
    LFOList,
    EnvelopeFollowerModulationSourceList,
    MidiModulationNode,
    ModulationSource,
    ModulationList,
    LFO,
    HostModulationSources,
    EnvelopeList,
    AudioItemList,
    AudioItemClient,
    AnalyserReferences,
    polyviewSettings,
    EQScenesInstanceReference,
    AnalyserSettings,
    Analyser,
    EnvelopeFollowerModulationSource,
    ControllerModulationSource,
    AutomationLoop,
    ClassicMidiModulationSources,
    AutomationNode,
    Marker,
    HostModulationSource,
    FlexibleEnvelopeSegment,
    FlexibleEnvelope,
    AnalyserChannel,
    KeyRange,
};
} // namespace pallvenor::typekey
