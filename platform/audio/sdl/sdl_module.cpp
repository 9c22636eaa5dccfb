// The sound module's entry points: the SDL output, opened on the device,
// for a program that loads the sound libraries only when it plays something.
#include "platform/audio/deferred.h"
#include "platform/audio/sdl/sdl_output.h"

extern "C" __attribute__((visibility("default"))) CAudioOutput* PixsavOpenSoundOutput()
{
    auto* pOutput = new CSdlAudioOutput;
    if (!pOutput->Open()) {
        delete pOutput;
        return nullptr;
    }
    return pOutput;
}

extern "C" __attribute__((visibility("default"))) void PixsavCloseSoundOutput(CAudioOutput* pOutput)
{
    delete pOutput;
}
