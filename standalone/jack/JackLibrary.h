#pragma once

// JACK's client library, loaded by name at run time and reached through one
// wrapper per function. No deliverable links libjack: a machine without JACK
// runs the program normally, and the JACK device type then lists no devices.
//
// Each wrapper looks its function up once (the first call, under a one-time
// guard) and keeps the address, or the lack of one, for the rest of the run;
// a lookup made before the library is loaded therefore finds nothing for good.
// A missing function makes its wrapper return the fallback named beside it.
// Any thread may call the wrappers; the audio path warms its two up first
// (warmUpRealtimeFunctions) so that no lookup happens on JACK's process thread.
#include <jack/jack.h>
#include <jack/transport.h>

#include <string>
#include <vector>

namespace jacklib
{
// Opens the library when no handle is held yet ("libjack.so.0", else
// "libjack.so", lazy binding). The handle is never released. Returns whether
// the library is loaded. Message thread.
bool load();
bool isLoaded();

// Looks up the functions that JACK's process thread calls, so that their first
// call there finds the address cached. Message thread.
void warmUpRealtimeFunctions();

// Test seam: the names load() tries, in order, in place of the two above. Only
// effective before the first load of the process.
void setLibraryNames (std::vector<std::string> names);

// Wrappers, with JACK's own names and arguments; fallback in the comment.
jack_client_t* jack_client_open (const char* clientName, jack_options_t options, jack_status_t* status); // null
int jack_client_close (jack_client_t* client);                                                          // 0
char* jack_get_client_name (jack_client_t* client);                                                     // null
int jack_activate (jack_client_t* client);                                                              // 0
int jack_deactivate (jack_client_t* client);                                                            // 0
int jack_set_process_callback (jack_client_t* client, JackProcessCallback callback, void* arg);        // 0
int jack_set_port_connect_callback (jack_client_t* client, JackPortConnectCallback callback, void* arg); // 0
void jack_on_shutdown (jack_client_t* client, JackShutdownCallback callback, void* arg);               // nothing
void jack_set_error_function (void (*callback) (const char*));                                          // nothing
const char** jack_get_ports (jack_client_t* client, const char* namePattern, const char* typePattern,
                             unsigned long flags);                                                      // null
jack_port_t* jack_port_register (jack_client_t* client, const char* portName, const char* portType,
                                 unsigned long flags, unsigned long bufferSize);                        // null
const char* jack_port_name (const jack_port_t* port);                                                   // null
int jack_connect (jack_client_t* client, const char* sourcePort, const char* destinationPort);          // 0
int jack_port_connected (const jack_port_t* port);                                                      // 0
void* jack_port_get_buffer (jack_port_t* port, jack_nframes_t frames);                                  // null
jack_nframes_t jack_port_get_total_latency (jack_client_t* client, jack_port_t* port);                  // 0
jack_nframes_t jack_get_sample_rate (jack_client_t* client);                                            // 0
jack_nframes_t jack_get_buffer_size (jack_client_t* client);                                            // 0
jack_transport_state_t jack_transport_query (const jack_client_t* client, jack_position_t* position);  // stopped
} // namespace jacklib
