// libvips as the photo engine reaches it: loaded with dlopen on the first
// photo that needs it, so a process that shows only bitmaps never maps the
// library or its dependencies. One table of the functions the engine calls.
#pragma once

#include <vips/vips.h>

// The functions called through the table, by their libvips names.
#define PIXSAV_VIPS_FUNCTIONS(X)                                                                                       \
    X(vips_version)                                                                                                    \
    X(vips_init)                                                                                                       \
    X(vips_block_untrusted_set)                                                                                        \
    X(vips_concurrency_set)                                                                                            \
    X(vips_cache_set_max)                                                                                              \
    X(vips_cache_set_max_mem)                                                                                          \
    X(vips_cache_set_max_files)                                                                                        \
    X(vips_error_buffer_copy)                                                                                          \
    X(vips_error_clear)                                                                                                \
    X(vips_thread_shutdown)                                                                                            \
    X(vips_source_new_from_descriptor)                                                                                 \
    X(vips_foreign_find_load_source)                                                                                   \
    X(vips_image_new_from_source)                                                                                      \
    X(vips_image_get_typeof)                                                                                           \
    X(vips_image_get_int)                                                                                              \
    X(vips_image_get_string)                                                                                           \
    X(vips_image_get_orientation_swap)                                                                                 \
    X(vips_image_hasalpha)                                                                                             \
    X(vips_format_sizeof)                                                                                              \
    X(vips_thumbnail_source)                                                                                           \
    X(vips_flatten)                                                                                                    \
    X(vips_colourspace)                                                                                                \
    X(vips_cast_uchar)                                                                                                 \
    X(vips_extract_band)                                                                                               \
    X(vips_bandjoin)                                                                                                   \
    X(vips_image_new_from_memory)                                                                                      \
    X(vips_image_write)                                                                                                \
    X(g_free)                                                                                                          \
    X(g_object_unref)                                                                                                  \
    X(g_log_set_handler)

// One pointer for each name in PIXSAV_VIPS_FUNCTIONS, with the member named after the function, so
// a call reads api->vips_init(...). LoadVipsApi fills its one static instance from the same list,
// so a new function takes one new X line and both the member and its lookup follow. The table is
// handed out only when every lookup succeeded, so a caller that got a non-null table need not test
// single members.
struct CVipsApi {
// The pointer's type comes from the header's own declaration: X(vips_init) becomes
// decltype(&::vips_init) vips_init = nullptr. decltype does not evaluate its operand, so naming
// the function here makes no link-time reference to libvips, which dlopen depends on. The :: picks
// the global function rather than the member of the same name. Variadic functions such as
// vips_thumbnail_source stay variadic, so their calls must still end the option list with NULL.
#define PIXSAV_VIPS_POINTER(name) decltype(&::name) name = nullptr;
    // A name the headers do not declare fails to compile here; one that only the loaded library
    // lacks shows up at run time, where LoadVipsApi returns null for the whole table and reports
    // the first missing name. The g_ entries belong to GLib and GObject, yet the same lookup finds
    // them, because dlsym on a library handle also searches that library's dependencies.
    PIXSAV_VIPS_FUNCTIONS(PIXSAV_VIPS_POINTER)
#undef PIXSAV_VIPS_POINTER
};

// The table, loaded on the first call (thread-safe); null when the library
// or one of its functions cannot be found, with the reason in *pstrError.
const CVipsApi* LoadVipsApi(const char** ppszError);
