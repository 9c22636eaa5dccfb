// Requests are remembered, nothing is played.
#include "tools/render/recorder.h"

// Each request succeeds at once and leaves its trace in the public fields: waves are counted, the
// sequence name is kept and a flag follows play and close.
BOOL CRecordingAudioOutput::PlayWave(const BYTE*, std::size_t, BOOL)
{
    ++m_nWaves;
    if (m_onWave)
        m_onWave();
    return TRUE;
}

MCIERROR CRecordingAudioOutput::OpenSequence(LPCTSTR pszPath)
{
    // A std::string cannot be made from null, so null is kept as an empty name.
    m_strSequence = pszPath != nullptr ? pszPath : "";
    return 0;
}

MCIERROR CRecordingAudioOutput::PlaySequence()
{
    m_bSequencePlaying = true;
    return 0;
}

void CRecordingAudioOutput::CloseSequence()
{
    m_bSequencePlaying = false;
}
