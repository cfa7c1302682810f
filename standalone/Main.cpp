// The standalone program's entry point.

#include "standalone/AppClass.h"

juce::JUCEApplicationBase* juce_CreateApplication() { return new AppClass(); }

int main (int argc, char* argv[])
{
    // The toolkit's main calls this factory once to make the application object, then runs it.
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
