// The library by its run-time name (the soname of the libvips the build
// compiled against); every function resolved once, before any is called.
#include "photo/vipsapi.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

#ifndef PIXSAV_VIPS_SONAME
#define PIXSAV_VIPS_SONAME "libvips.so.42"
#endif

const CVipsApi* LoadVipsApi(const char** ppszError)
{
    static std::once_flag loaded;
    static CVipsApi api;
    static bool bLoaded = false;
    static std::string strError;
    std::call_once(loaded, [] {
        void* pLibrary = ::dlopen(PIXSAV_VIPS_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (pLibrary == nullptr) {
            const char* pszWhy = ::dlerror();
            strError = pszWhy != nullptr ? pszWhy : "cannot load " PIXSAV_VIPS_SONAME;
            return;
        }
        bool bAll = true;
#define PIXSAV_VIPS_RESOLVE(name)                                                                                      \
    api.name = reinterpret_cast<decltype(api.name)>(::dlsym(pLibrary, #name));                                         \
    if (api.name == nullptr && bAll) {                                                                                 \
        bAll = false;                                                                                                  \
        strError = PIXSAV_VIPS_SONAME " has no " #name;                                                                \
    }
        PIXSAV_VIPS_FUNCTIONS(PIXSAV_VIPS_RESOLVE)
#undef PIXSAV_VIPS_RESOLVE
        bLoaded = bAll; // the library stays loaded for the process
    });
    if (!bLoaded && ppszError != nullptr)
        *ppszError = strError.c_str();
    return bLoaded ? &api : nullptr;
}
