/*
 * Gives the modulation tests a small graph to work on: sources whose output the test writes
 * itself, a list that owns them, and targets that can find both. A test creates a Graph, adds
 * sources to it, makes targets through makeTarget and then connects, reads or folds them. The
 * ModulationInfo inside the Graph is the shared link: it points at the connection list and the
 * source list, and a target receives it on creation. Two small helpers turn buffers and XML into
 * values that compare directly.
 */
#pragma once

#include "common/TestSupport.h"
#include "modulation/ModulationConnection.h"
#include "modulation/ModulationList.h"
#include "modulation/ModulationSource.h"
#include "modulation/ModulationSourceList.h"
#include "object/VEXOHistory.h"
#include "parameters/ParameterKinds.h"
#include "parameters/SimpleParameter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pallvenor::test
{
/** A source whose block the test writes: a constant or any sequence of values. */
class TestSource : public ModulationSource
{
public:
    PALLVENOR_XMLABLE_TYPE ("TestSource")

    TestSource() : ModulationSource ("test source") {}

    ModulationConnection* createConnection (ModulationTarget* target, int index) override
    {
        // Lets a test drive the path where a source yields no connection and the caller has to
        // cope with null.
        if (refuseConnections)
            return nullptr;

        auto* c = new ModulationConnection (this, target);
        c->setTargetIndex (index);
        return c;
    }

    ModulationSourceRenderer* createRenderer() override { return nullptr; }

    void setBlock (const std::vector<double>& values)
    {
        getBuffer().resize ((int) values.size());

        for (size_t i = 0; i < values.size(); ++i)
            getBuffer().data[i] = values[i];
    }

    void setConstant (double v, int n) { setBlock (std::vector<double> ((size_t) n, v)); }

    void setVoiceBlock (const std::vector<double>& values)
    {
        getVoiceBuffer().resize ((int) values.size());

        for (size_t i = 0; i < values.size(); ++i)
            getVoiceBuffer().data[i] = values[i];
    }

    void setRendersIntoConnections (bool b) { rendersIntoConnectionBuffers = b; }
    void setHidden (bool b) { hiddenFromGathering = b; }

    bool refuseConnections = false;
};

/** An owning list of test sources; it reads only "testsource" elements. */
class TestSourceList : public OwnedModulationSourceList
{
public:
    PALLVENOR_XMLABLE_TYPE ("TestSourceList")

    ModulationSource* createItem (const juce::XmlElement* xml) override
    {
        // Null XML asks for a plain new source, while a foreign tag is turned down with null.
        if (xml != nullptr && ! xml->hasTagName (TestSource::getStaticXmlTypeName()))
            return nullptr;

        return new TestSource();
    }

    ModulationSource* createSourceFromXml (const juce::XmlElement& element, juce::UndoManager* history) override
    {
        if (! element.hasTagName (TestSource::getStaticXmlTypeName()))
            return nullptr;

        return OwnedModulationSourceList::createSourceFromXml (element, history);
    }

    juce::String getName() const override { return "test sources"; }

    TestSource* add()
    {
        auto* s = new TestSource();
        // The list takes ownership here, and no undo step is recorded because the history is null.
        s->moveToList (this, -1, nullptr);
        return s;
    }

    TestSource* at (int i) const { return dynamic_cast<TestSource*> (getSource (i)); }
};

/** A parameter whose connections multiply. */
class MultiplyingParameter : public SimpleParameter
{
public:
    MultiplyingParameter (const juce::String& name, double lo, double hi, double def)
        : SimpleParameter (name, lo, hi, def)
    {
        additive = false;
    }
};

/** The connection list, one source list offered to targets, and an info that reaches both. */
struct Graph
{
    Graph()
    {
        info.setModulationList (&list);
        info.addProvider (&sources);
    }

    ~Graph()
    {
        // Targets go first in the product too (the chain before the modulation set).
        targets.clear();
    }

    template <class P, class... Args>
    P& makeTarget (Args&&... args)
    {
        auto* p = new P (std::forward<Args> (args)...);
        // The info has to arrive before the target connects or reads XML, since that is how it
        // finds the list and the sources. The returned reference survives later calls, as a
        // growing vector moves the unique_ptr and not the target.
        p->copyFrom (info);
        targets.emplace_back (p);
        return *p;
    }

    ModulationList list;
    TestSourceList sources;
    ModulationInfo info;
    std::vector<std::unique_ptr<ModulationTarget>> targets;
};

inline std::vector<double> bufferValues (const ModulationBuffer& b)
{
    return std::vector<double> (b.data, b.data + b.size);
}

inline juce::String xmlText (const juce::XmlElement& e)
{
    // Without header and line breaks, two elements can be compared as one string.
    return e.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
}
} // namespace pallvenor::test
