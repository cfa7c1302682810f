/*
 * Opens JACK's client library with dlopen under a mutex and publishes the handle through an
 * atomic, so any thread can look symbols up once it is set. Each wrapper resolves its JACK symbol
 * with dlsym on its first call, caches the result in a function-local static, and then either
 * forwards to it or returns a fixed fallback. Because a null result is cached as well, load must
 * succeed before any wrapper is first called. warmUpRealtimeFunctions forces that first resolution
 * for the two functions used on the process thread.
 */
#include "standalone/jack/JackLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

// The latency query is deprecated in JACK's headers but is what every JACK
// version offers.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace jacklib
{
namespace
{
// Stored only under loadMutex with release order and read with acquire in lookup, so a non-null
// handle comes with the finished dlopen.
std::atomic<void*> handle { nullptr };
// Serialises load and setLibraryNames, so the name list is never replaced while it is being tried.
std::mutex loadMutex;

std::vector<std::string>& libraryNames()
{
    static std::vector<std::string> names { "libjack.so.0", "libjack.so" };
    return names;
}

void* lookup (const char* name)
{
    // Null until a load succeeds, which makes every lookup made before then find nothing.
    void* const library = handle.load (std::memory_order_acquire);
    return library != nullptr ? dlsym (library, name) : nullptr;
}

} // namespace

// Each wrapper's cache: the JACK function's address with the header's own
// signature, looked up by the first call of the process (a thread-safe local
// static is the one-time guard) and kept from then on, null when missing.
#define JACKLIB_FUNCTION(name)                                                                  \
    static decltype (&::name) resolve_##name()                                                  \
    {                                                                                           \
        static const auto address = reinterpret_cast<decltype (&::name)> (lookup (#name));      \
        return address;                                                                         \
    }

// decltype (&::name) names the global JACK declaration from the header, not the jacklib wrapper of
// the same name, and #name is the symbol string passed to dlsym.
JACKLIB_FUNCTION (jack_client_open)
JACKLIB_FUNCTION (jack_client_close)
JACKLIB_FUNCTION (jack_get_client_name)
JACKLIB_FUNCTION (jack_activate)
JACKLIB_FUNCTION (jack_deactivate)
JACKLIB_FUNCTION (jack_set_process_callback)
JACKLIB_FUNCTION (jack_set_port_connect_callback)
JACKLIB_FUNCTION (jack_on_shutdown)
JACKLIB_FUNCTION (jack_set_error_function)
JACKLIB_FUNCTION (jack_get_ports)
JACKLIB_FUNCTION (jack_port_register)
JACKLIB_FUNCTION (jack_port_name)
JACKLIB_FUNCTION (jack_connect)
JACKLIB_FUNCTION (jack_port_connected)
JACKLIB_FUNCTION (jack_port_get_buffer)
JACKLIB_FUNCTION (jack_port_get_total_latency)
JACKLIB_FUNCTION (jack_get_sample_rate)
JACKLIB_FUNCTION (jack_get_buffer_size)
JACKLIB_FUNCTION (jack_transport_query)
#undef JACKLIB_FUNCTION

bool load()
{
    // Without the lock two threads could both dlopen and one handle would be overwritten.
    const std::lock_guard<std::mutex> lock (loadMutex);
    if (handle.load() == nullptr)
    {
        for (const auto& name : libraryNames())
        {
            // The first name that opens wins; if none opens the handle stays null and a later call
            // tries the list again.
            if (void* const library = dlopen (name.c_str(), RTLD_LAZY))
            {
                handle.store (library, std::memory_order_release);
                break;
            }
        }
    }
    // True as well when an earlier call had already loaded the library.
    return handle.load() != nullptr;
}

bool isLoaded()
{
    return handle.load (std::memory_order_acquire) != nullptr;
}

void setLibraryNames (std::vector<std::string> names)
{
    const std::lock_guard<std::mutex> lock (loadMutex);
    // Only loads made while no handle is held use the new list.
    libraryNames() = std::move (names);
}

void warmUpRealtimeFunctions()
{
    // Calling each resolver runs its static initialisation now; the returned address is not needed
    // here.
    resolve_jack_port_get_buffer();
    resolve_jack_transport_query();
}

jack_client_t* jack_client_open (const char* clientName, jack_options_t options, jack_status_t* status)
{
    const auto f = resolve_jack_client_open();
    return f != nullptr ? f (clientName, options, status) : nullptr;
}

int jack_client_close (jack_client_t* client)
{
    const auto f = resolve_jack_client_close();
    // Wrappers returning int fall back to 0, the value JACK returns on success, so a caller
    // checking the result sees success when the function is missing.
    return f != nullptr ? f (client) : 0;
}

char* jack_get_client_name (jack_client_t* client)
{
    const auto f = resolve_jack_get_client_name();
    return f != nullptr ? f (client) : nullptr;
}

int jack_activate (jack_client_t* client)
{
    const auto f = resolve_jack_activate();
    return f != nullptr ? f (client) : 0;
}

int jack_deactivate (jack_client_t* client)
{
    const auto f = resolve_jack_deactivate();
    return f != nullptr ? f (client) : 0;
}

int jack_set_process_callback (jack_client_t* client, JackProcessCallback callback, void* arg)
{
    const auto f = resolve_jack_set_process_callback();
    return f != nullptr ? f (client, callback, arg) : 0;
}

int jack_set_port_connect_callback (jack_client_t* client, JackPortConnectCallback callback, void* arg)
{
    const auto f = resolve_jack_set_port_connect_callback();
    return f != nullptr ? f (client, callback, arg) : 0;
}

void jack_on_shutdown (jack_client_t* client, JackShutdownCallback callback, void* arg)
{
    // Void wrappers simply do nothing when the function is missing.
    if (const auto f = resolve_jack_on_shutdown())
        f (client, callback, arg);
}

void jack_set_error_function (void (*callback) (const char*))
{
    if (const auto f = resolve_jack_set_error_function())
        f (callback);
}

const char** jack_get_ports (jack_client_t* client, const char* namePattern, const char* typePattern,
                             unsigned long flags)
{
    const auto f = resolve_jack_get_ports();
    // A null result reads to listClients as a server with no ports.
    return f != nullptr ? f (client, namePattern, typePattern, flags) : nullptr;
}

jack_port_t* jack_port_register (jack_client_t* client, const char* portName, const char* portType,
                                 unsigned long flags, unsigned long bufferSize)
{
    const auto f = resolve_jack_port_register();
    // A null port here is the same as JACK refusing to register one.
    return f != nullptr ? f (client, portName, portType, flags, bufferSize) : nullptr;
}

const char* jack_port_name (const jack_port_t* port)
{
    const auto f = resolve_jack_port_name();
    return f != nullptr ? f (port) : nullptr;
}

int jack_connect (jack_client_t* client, const char* sourcePort, const char* destinationPort)
{
    const auto f = resolve_jack_connect();
    return f != nullptr ? f (client, sourcePort, destinationPort) : 0;
}

int jack_port_connected (const jack_port_t* port)
{
    const auto f = resolve_jack_port_connected();
    return f != nullptr ? f (port) : 0;
}

void* jack_port_get_buffer (jack_port_t* port, jack_nframes_t frames)
{
    const auto f = resolve_jack_port_get_buffer();
    // Resolved ahead of time by warmUpRealtimeFunctions, so on the process thread this is only a
    // call through the cached address.
    return f != nullptr ? f (port, frames) : nullptr;
}

jack_nframes_t jack_port_get_total_latency (jack_client_t* client, jack_port_t* port)
{
    const auto f = resolve_jack_port_get_total_latency();
    return f != nullptr ? f (client, port) : 0;
}

jack_nframes_t jack_get_sample_rate (jack_client_t* client)
{
    const auto f = resolve_jack_get_sample_rate();
    // A missing function reports a sample rate and buffer size of 0.
    return f != nullptr ? f (client) : 0;
}

jack_nframes_t jack_get_buffer_size (jack_client_t* client)
{
    const auto f = resolve_jack_get_buffer_size();
    return f != nullptr ? f (client) : 0;
}

jack_transport_state_t jack_transport_query (const jack_client_t* client, jack_position_t* position)
{
    const auto f = resolve_jack_transport_query();
    // With the function missing the transport reads as stopped and the position record is left
    // unwritten.
    return f != nullptr ? f (client, position) : JackTransportStopped;
}
} // namespace jacklib
