#include "JuceHeader.h"
#include "frame/PluginFrame.h"
#include "eq/EQScenes.h"
#include "frame/Product.h"
#include "chaineditor/ChainEditorsInstall.h"
#include "editor/VEXOFrameGUI.h"
#include "eqeditor/AnalyzerReferencesGUI.h"
#include "eqeditor/EQEditorsInstall.h"
#include "modeditor/ModulationSourceEditors.h"
#include "modeditor/ModulationRowsInstall.h"
#include "ui/ModelEditors.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // the plug-in and the standalone program both start here, before any editor exists
    pallvenor::installModelEditors();
    pallvenor::VEXOFrameGUI::install();
    pallvenor::installEQEditors();
    pallvenor::installChainEditors();
    pallvenor::installAnalyserDisplays();
    pallvenor::installModulationSourceEditors();
    pallvenor::installModulationRows();
    auto* frame = new pallvenor::MultiFxFrame();
    // the product hands itself to the frame, which owns it from then on
    new pallvenor::ModulatableMultiFxProduct (*frame, new pallvenor::EQScenes::Factory());
    return frame;
}
