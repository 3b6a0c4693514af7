/*
 * Gives a host a fixed run of extra automation slots, each of which can stand for one parameter of
 * the program. The list appends one placeholder per source to the host's table when it is built.
 * Attaching a connection swaps the connected parameter into the slot, and removing it puts the
 * placeholder back. Changes of a connected parameter run through the connection to the table,
 * which reports them under the slot's number. Sources and list reach the table through weak
 * references, so a table that has gone turns these steps into no-ops. Slot ids are hashed from the
 * slot number, which lets stored connections find their source again.
 */
#include "modulation/HostModulation.h"

#include <array>
#include <cmath>
#include <vector>

namespace pallvenor
{
namespace
{
/** MD5 (RFC 1321) of a short text, for name-based ids. */
std::array<juce::uint8, 16> md5Of (const juce::String& text)
{
    static constexpr juce::uint32 shifts[64] = { 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21 };
    juce::uint32 sines[64];

    // Entry i is the integer part of |sin(i + 1)| * 2^32, with the angle in radians. The product
    // stays below 2^32, so it passes through int64 into 32 bits without loss.
    for (int i = 0; i < 64; ++i)
        sines[i] = (juce::uint32) (juce::int64) std::floor (std::abs (std::sin ((double) (i + 1))) * 4294967296.0);

    std::vector<juce::uint8> message;
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating zero, which must not be hashed.
    const auto length = utf8.sizeInBytes() - 1;
    message.assign ((const juce::uint8*) utf8.getAddress(), (const juce::uint8*) utf8.getAddress() + length);
    message.push_back (0x80);

    // Stopping at 56 leaves exactly eight bytes of the last 64-byte block for the length.
    // "hostparameter5" has 14 bytes: the 0x80 makes 15, 41 zeros make 56, and the length completes
    // one block.
    while (message.size() % 64 != 56)
        message.push_back (0);

    const auto bits = (juce::uint64) length * 8;

    // The length is in bits, lowest byte first; 14 bytes give 112.
    for (int i = 0; i < 8; ++i)
        message.push_back ((juce::uint8) (bits >> (8 * i)));

    juce::uint32 h[4] = { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 };

    for (size_t chunk = 0; chunk < message.size(); chunk += 64)
    {
        juce::uint32 w[16];

        // Words are assembled byte by byte, lowest first, so the digest does not depend on the
        // machine's byte order.
        for (int i = 0; i < 16; ++i)
            w[i] = (juce::uint32) message[chunk + (size_t) i * 4] | ((juce::uint32) message[chunk + (size_t) i * 4 + 1] << 8)
                 | ((juce::uint32) message[chunk + (size_t) i * 4 + 2] << 16) | ((juce::uint32) message[chunk + (size_t) i * 4 + 3] << 24);

        juce::uint32 a = h[0], b = h[1], c = h[2], d = h[3];

        for (int i = 0; i < 64; ++i)
        {
            juce::uint32 f;
            int g;

            if (i < 16) { f = (b & c) | (~b & d); g = i; }
            else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
            else if (i < 48) { f = b ^ c ^ d; g = (3 * i + 5) % 16; }
            else { f = c ^ (b | ~d); g = (7 * i) % 16; }

            // Unsigned addition wraps modulo 2^32, as the algorithm requires. The rotation below
            // shifts by 4 to 23 bits, so neither of its two shifts reaches 32, which would be
            // undefined.
            const juce::uint32 sum = a + f + sines[i] + w[g];
            a = d;
            d = c;
            c = b;
            b = b + ((sum << shifts[i]) | (sum >> (32 - shifts[i])));
        }

        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }

    std::array<juce::uint8, 16> digest {};

    for (int i = 0; i < 16; ++i)
        digest[(size_t) i] = (juce::uint8) (h[i / 4] >> (8 * (i % 4)));

    return digest;
}

float normalisedOf (const Parameter& p)
{
    return (float) p.getNormalisedValue();
}
} // namespace

//==============================================================================
HostParameterTable::~HostParameterTable()
{
    masterReference.clear();
}

ParameterListHostTable::ParameterListHostTable (ParameterList& l) : list (l) {}

void ParameterListHostTable::replaceHostParameter (int index, Parameter* parameter)
{
    // A null parameter or an index outside the list leaves the entry as it is and tells the host
    // nothing.
    if (parameter == nullptr || index < 0 || index >= list.getNumParameters())
        return;

    // The entry is changed before the hook runs, so whoever reads the table from the hook finds
    // the new parameter.
    list.setParameter (index, parameter);
    hostParameterInfoChanged (index);
}

void ParameterListHostTable::reportHostValue (int index, float normalised)
{
    if (index >= 0 && index < list.getNumParameters())
        hostValueChanged (index, normalised);
}

//==============================================================================
HostModulationSource::HostModulationSource (HostModulationSources& ownerList, int slotNumber)
    : ModulationSource ("hostparameter"),
      parameter ("parameter-" + juce::String (slotNumber), 0.0, 1.0, 0.0),
      slot (slotNumber),
      table (ownerList.getTable())
{
    rendersIntoConnectionBuffers = true;
    setId (idForSlot (slotNumber));
    // Changes of the placeholder arrive in parameterChanged, which hands them to the connections.
    parameter.addParameterListener (this);
}

HostModulationSource::~HostModulationSource()
{
    parameter.removeParameterListener (this);

    // The slot must not keep a parameter that no source stands for any more; the placeholder put
    // back reads as gone once it is destroyed with this source.
    putIntoSlot (&parameter);
}

juce::Uuid HostModulationSource::idForSlot (int slotNumber)
{
    // A name-based id (MD5, version 3): fixed for the text, distinct for distinct texts. It names
    // the host slot rather than the place in this list, so that stored automation keeps its slot
    // should the slots before the list ever change.
    auto raw = md5Of ("hostparameter" + juce::String (slotNumber));
    // Only the version and variant bits are overwritten: 0xab in byte 6 becomes 0x3b, and 0xff in
    // byte 8 becomes 0xbf.
    raw[6] = (juce::uint8) ((raw[6] & 0x0f) | 0x30);
    raw[8] = (juce::uint8) ((raw[8] & 0x3f) | 0x80);
    return juce::Uuid (raw.data());
}

void HostModulationSource::putIntoSlot (Parameter* p)
{
    auto* hostTable = getTable();

    if (hostTable == nullptr || p == nullptr || slot < 0 || slot >= hostTable->getNumHostParameters())
        return;

    // An entry that already holds p is left alone, which spares the host a needless notice of
    // changed names and values.
    if (hostTable->getHostParameter (slot) != p)
        hostTable->replaceHostParameter (slot, p);
}

ModulationConnection* HostModulationSource::createConnection (ModulationTarget* target, int)
{
    // Targets that are not parameters get no connection, since a slot can only hold a Parameter.
    auto* p = dynamic_cast<Parameter*> (target);
    return p != nullptr ? new HostModulationConnection (this, p) : nullptr;
}

void HostModulationSource::connectionAdded (ModulationConnection* connection)
{
    auto* p = dynamic_cast<Parameter*> (connection != nullptr ? connection->getTarget() : nullptr);

    if (p == nullptr)
        return;

    // The parameter goes in first, so that the value reported next belongs to the entry the host
    // now sees.
    putIntoSlot (p);

    if (auto* hostTable = getTable())
        hostTable->reportHostValue (slot, normalisedOf (*p));

    sendChangeMessage();
}

void HostModulationSource::connectionRemoved (ModulationConnection*)
{
    // Should a second connection have been attached all the same, the slot goes to the one left.
    Parameter* next = nullptr;

    // Searches from the end and stops at the first connection whose target is a parameter; with
    // none, next stays null and the placeholder returns.
    for (int i = connections.size(); --i >= 0 && next == nullptr;)
        next = dynamic_cast<Parameter*> (connections.getUnchecked (i)->getTarget());

    putIntoSlot (next != nullptr ? next : &parameter);
    sendChangeMessage();
}

juce::String HostModulationSource::getName() const
{
    // targetName keeps its last text after a disconnect, so the connection test decides what is
    // shown.
    return hasConnections() ? targetName : juce::String ("--");
}

void HostModulationSource::parameterChanged (Parameter* changed, juce::UndoManager*)
{
    if (changed == nullptr)
        return;

    const float v = normalisedOf (*changed);

    for (int i = connections.size(); --i >= 0;)
        connections.getUnchecked (i)->setVoiceConstantValue (v);
}

//==============================================================================
HostModulationConnection::HostModulationConnection (HostModulationSource* s, Parameter* t)
    : ModulationConnection (s, t)
{
    // Fills in the source's value, text and name at once instead of waiting for the first change.
    // Within a constructor this call reaches this class's own version.
    if (t != nullptr)
        targetValueChanged (*t);
}

void HostModulationConnection::targetValueChanged (ModulationTarget& changed)
{
    auto* s = dynamic_cast<HostModulationSource*> (getSource());
    auto* p = dynamic_cast<Parameter*> (&changed);

    // Only the connection's own target counts; a notice about another parameter must not reach the
    // slot.
    if (s == nullptr || p == nullptr || p != dynamic_cast<Parameter*> (getTarget()))
        return;

    const float v = normalisedOf (*p);
    s->targetValue = v;
    s->targetValueText = p->getValueText();
    s->targetName = p->getName();

    auto* table = s->getTable();

    if (table == nullptr || s->slot < 0 || s->slot >= table->getNumHostParameters())
        return;

    // Only the placeholder takes the value: the parameter itself already has it, and writing it
    // back through a float would move it.
    if (auto* entry = table->getHostParameter (s->slot); entry != nullptr && entry != p)
        entry->setNormalisedValue (v);

    table->reportHostValue (s->slot, v);
}

//==============================================================================
HostModulationSources::HostModulationSources (HostParameterTable& hostTable)
    : table (&hostTable),
      firstSlot (hostTable.getNumHostParameters())
{
    // firstSlot was read before anything was appended, so source k and its placeholder meet at
    // entry firstSlot + k. A table of 10 parameters gives slots 10 to 73. Appending anything else
    // within the loop would break this match.
    setListName ("host automation");

    for (int k = 0; k < numSources; ++k)
    {
        auto* source = new HostModulationSource (*this, firstSlot + k);
        source->moveToList (this, -1, nullptr);
        hostTable.appendHostParameter (&source->getPlaceholder());
    }
}

HostModulationSources::~HostModulationSources() = default;

HostModulationSource* HostModulationSources::getHostSource (int index) const
{
    return dynamic_cast<HostModulationSource*> (getSource (index));
}

ModulationSource* HostModulationSources::createItem (const juce::XmlElement*)
{
    return nullptr;
}
} // namespace pallvenor
