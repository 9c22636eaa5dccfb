// The process's audio output: a silent one until the program installs a
// device or a recorder.
#include "platform/audio/mmsystem.h"

namespace {

// Plays nothing, returns at once, accepts any sequence.
class CSilentAudioOutput : public CAudioOutput {
public:
    BOOL PlayWave(const BYTE*, std::size_t, BOOL) override { return TRUE; }
    MCIERROR OpenSequence(LPCTSTR) override { return MCIERR_NO_ERROR; }
    MCIERROR PlaySequence() override { return MCIERR_NO_ERROR; }
    void CloseSequence() override {}
};

struct CAudioOutputSlot {
    CSilentAudioOutput silent;
    CAudioOutput* pCurrent = &silent;
};

CAudioOutputSlot& GetSlot()
{
    static CAudioOutputSlot slot;
    return slot;
}

} // namespace

void SetAudioOutput(CAudioOutput* pOutput)
{
    CAudioOutputSlot& slot = GetSlot();
    slot.pCurrent = pOutput != nullptr ? pOutput : &slot.silent;
}

CAudioOutput* GetAudioOutput()
{
    return GetSlot().pCurrent;
}
