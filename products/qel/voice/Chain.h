#pragma once

class AudioStream;
class Module;

// An ordered group of at most 256 modules (ids 0-255) that the stream
// processes together. Declared here: what the module layer relies on.
class Chain
{
public:
    bool getEnabled() const;
    // The module with that id (0-255), null when the slot is empty.
    Module* getModule (int id);
    // The processing order is recomputed before the next sub-block.
    void setOrderDirty();
};
