/*
 * Builds the JACK device list by opening a short-lived client that never starts a server, reading
 * every port it can see and grouping the ports by the client name before the first colon. Each
 * listed name is paired with the full name of the first port seen for that client, and
 * createDevice hands the chosen pair of ids to the device. A static registry, filled by the
 * constructor and emptied by the destructor, lets a device's change callback reach the listeners
 * of every live type. scanForDevices must run before names are read or devices made, as the
 * asserts check.
 */
#include "standalone/jack/JackAudioIODeviceType.h"

#include "standalone/jack/JackAudioIODevice.h"
#include "standalone/jack/JackLibrary.h"

#include <cstdlib>

namespace jackaudio
{
namespace
{
// Every live JACK device type, in the order they were made. Message thread.
juce::Array<JackAudioIODeviceType*>& liveTypes()
{
    static juce::Array<JackAudioIODeviceType*> types;
    return types;
}

// Adds each port's client, once, with the port's full name as its id.
void listClients (jack_client_t* client, unsigned long flags, juce::StringArray& names, juce::StringArray& ids)
{
    // Null name and type patterns match every port whose flags include the given one; the result
    // is a null-terminated array, or null when there are no ports or the function is missing.
    const char** ports = jacklib::jack_get_ports (client, nullptr, nullptr, flags);
    for (int i = 0; ports != nullptr && ports[i] != nullptr; ++i)
    {
        const juce::String port { juce::CharPointer_UTF8 (ports[i]) };
        // A port "a:b_1" gives the client "a" and is kept whole as that client's id.
        const auto clientName = port.upToFirstOccurrenceOf (":", false, false);
        // This process's own clients are skipped so a device never lists itself; a client seen
        // again keeps the id of its first port.
        if (! JackAudioIODevice::isOwnClientName (clientName) && ! names.contains (clientName))
        {
            names.add (clientName);
            ids.add (port);
        }
    }
    // The array belongs to the caller; freeing null does nothing.
    std::free (ports);
}
} // namespace

JackAudioIODeviceType::JackAudioIODeviceType() : juce::AudioIODeviceType (jackTypeName)
{
    liveTypes().add (this);
}

JackAudioIODeviceType::~JackAudioIODeviceType()
{
    liveTypes().removeFirstMatchingValue (this);
}

void JackAudioIODeviceType::scanForDevices()
{
    // Set and cleared before the library check, so a scan without JACK or without a server still
    // passes the asserts and lists nothing.
    hasScanned = true;
    inputNames.clear();
    outputNames.clear();
    inputIds.clear();
    outputIds.clear();

    if (! jacklib::load())
        return;

    // Done before the probe opens, so an absent server produces no library error lines.
    JackAudioIODevice::silenceLibraryErrors();
    jack_status_t status {};
    jack_client_t* const probe = jacklib::jack_client_open (probeClientName, JackNoStartServer, &status);
    if (probe == nullptr)
        return;

    // Clients with receiving ports become input names, those with sending ports output names.
    listClients (probe, JackPortIsInput, inputNames, inputIds);
    listClients (probe, JackPortIsOutput, outputNames, outputIds);
    jacklib::jack_client_close (probe);
}

juce::StringArray JackAudioIODeviceType::getDeviceNames (bool wantInputNames) const
{
    jassert (hasScanned);
    return wantInputNames ? inputNames : outputNames;
}

int JackAudioIODeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int JackAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jackDevice = dynamic_cast<JackAudioIODevice*> (device))
        return asInput ? inputIds.indexOf (jackDevice->inputId) : outputIds.indexOf (jackDevice->outputId);
    return -1;
}

bool JackAudioIODeviceType::hasSeparateInputsAndOutputs() const
{
    return true;
}

juce::AudioIODevice* JackAudioIODeviceType::createDevice (const juce::String& outputDeviceName,
                                                          const juce::String& inputDeviceName)
{
    jassert (hasScanned);
    const int inputIndex = inputNames.indexOf (inputDeviceName);
    const int outputIndex = outputNames.indexOf (outputDeviceName);
    if (inputIndex < 0 && outputIndex < 0)
        return nullptr;

    // A name that was not found has index -1, and StringArray's operator[] gives an empty String
    // for it; the device is named after the output client when there is one, else after the input
    // client.
    return new JackAudioIODevice (outputIndex >= 0 ? outputDeviceName : inputDeviceName, inputIds[inputIndex],
                                  outputIds[outputIndex], [] { notifyAllTypes(); });
}

TransportDeviceExtensions* JackAudioIODeviceType::transportOf (juce::AudioIODevice* device)
{
    return dynamic_cast<JackAudioIODevice*> (device);
}

void JackAudioIODeviceType::notifyAllTypes()
{
    auto& types = liveTypes();
    // A listener may delete a type: index from the end, checking each step.
    for (int i = types.size(); --i >= 0;)
        if (i < types.size())
            types.getUnchecked (i)->callDeviceChangeListeners();
}
} // namespace jackaudio
