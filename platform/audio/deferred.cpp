// The deferred output: nothing is loaded until a sound or the music starts;
// a module or device that is missing leaves the run silent, as no device does.
#include "platform/audio/deferred.h"

#include <dlfcn.h>
#include <utility>

CDeferredAudioOutput::CDeferredAudioOutput(std::string strModulePath)
    : m_strModulePath(std::move(strModulePath)), m_bTried(false), m_pOutput(nullptr), m_pfnClose(nullptr)
{
}

CDeferredAudioOutput::~CDeferredAudioOutput()
{
    if (m_pOutput != nullptr)
        m_pfnClose(m_pOutput);
    // The module stays loaded: the sound libraries may have left exit
    // handlers behind that point into it.
}

CAudioOutput* CDeferredAudioOutput::GetOutput()
{
    if (m_bTried)
        return m_pOutput;
    m_bTried = true;
    if (m_strModulePath.empty())
        return nullptr;
    // Never closed (see the destructor).
    void* hModule = ::dlopen(m_strModulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (hModule == nullptr)
        return nullptr;
    const auto pfnOpen = reinterpret_cast<OpenFunction>(::dlsym(hModule, kOpenName));
    m_pfnClose = reinterpret_cast<CloseFunction>(::dlsym(hModule, kCloseName));
    if (pfnOpen == nullptr || m_pfnClose == nullptr)
        return nullptr;
    m_pOutput = pfnOpen();
    return m_pOutput;
}

BOOL CDeferredAudioOutput::PlayWave(const BYTE* pData, std::size_t nSize, BOOL bWait)
{
    CAudioOutput* pOutput = GetOutput();
    return pOutput != nullptr ? pOutput->PlayWave(pData, nSize, bWait) : FALSE;
}

BOOL CDeferredAudioOutput::PlayWaveThen(const BYTE* pData, std::size_t nSize, const CSoundEnded& pEnded)
{
    CAudioOutput* pOutput = GetOutput();
    if (pOutput != nullptr)
        return pOutput->PlayWaveThen(pData, nSize, pEnded);
    pEnded->store(true);
    return FALSE;
}

MCIERROR CDeferredAudioOutput::OpenSequence(LPCTSTR pszPath)
{
    CAudioOutput* pOutput = GetOutput();
    return pOutput != nullptr ? pOutput->OpenSequence(pszPath) : MCIERR_HARDWARE;
}

// Playing, stopping and closing follow an open: they never load the module.
MCIERROR CDeferredAudioOutput::PlaySequence()
{
    return m_pOutput != nullptr ? m_pOutput->PlaySequence() : MCIERR_HARDWARE;
}

MCIERROR CDeferredAudioOutput::StopSequence()
{
    return m_pOutput != nullptr ? m_pOutput->StopSequence() : MCIERR_NO_ERROR;
}

void CDeferredAudioOutput::CloseSequence()
{
    if (m_pOutput != nullptr)
        m_pOutput->CloseSequence();
}
