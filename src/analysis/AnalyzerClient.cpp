#include "analysis/AnalyzerClient.h"

#include "analysis/AnalyserSettings.h"


namespace pallvenor
{
AnalyzerClient::AnalyzerClient (int t)
    : enabled (std::make_unique<OnOffParameter> ("enabled", false)), type (t)
{
}

AnalyzerClient::~AnalyzerClient()
{
    masterReference.clear();

    if (auto* s = settings.get())
        s->removeChangeListener (this);
}

void AnalyzerClient::setSettings (AnalyserSettings* newSettings)
{
    if (auto* s = settings.get())
        s->removeChangeListener (this);

    settings = newSettings;

    if (newSettings != nullptr)
        newSettings->addChangeListener (this);

    changeListenerCallback (newSettings);
}
} // namespace pallvenor
