// libvips behind the allow-list: loaded and started once per process, on
// the first photo that needs it, with its untrusted loaders blocked, one thread per decode and no operation cache;
// each decode reads from its own source over the open file, so nothing is
// read whole and nothing is shared between threads but the budget.
#include "photo/photodecoder.h"

#include "photo/decodebudget.h"

#include "photo/vipsapi.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::once_flag g_started;
const CVipsApi* g_pVips = nullptr; // set once, before g_bStarted
std::atomic<bool> g_bStarted{false};
bool g_bStartFailed = false;
std::string g_strStartError;

struct CUnref {
    void operator()(void* p) const { g_pVips->g_object_unref(p); }
};
using CImageRef = std::unique_ptr<VipsImage, CUnref>;
using CSourceRef = std::unique_ptr<VipsSource, CUnref>;

std::string TakeVipsError()
{
    char* p = g_pVips->vips_error_buffer_copy();
    std::string text = p != nullptr ? p : "";
    g_pVips->g_free(p);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n')
            c = ';';
    return text.empty() ? "cannot decode" : text;
}

void StartEngine()
{
    std::call_once(g_started, [] {
        const char* pszError = nullptr;
        const CVipsApi* pVips = LoadVipsApi(&pszError);
        if (pVips == nullptr) {
            g_bStartFailed = true;
            g_strStartError = pszError != nullptr ? pszError : "cannot load libvips";
            return;
        }
        g_pVips = pVips;
        // The library the build compiled against, or one of the same ABI.
        if (g_pVips->vips_version(3) - g_pVips->vips_version(5) != VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE) {
            g_bStartFailed = true;
            g_strStartError = "libvips has another ABI version than the saver was built for";
            return;
        }
        if (g_pVips->vips_init("pixsav") != 0) {
            g_bStartFailed = true;
            g_strStartError = TakeVipsError();
            return;
        }
        // Loaders libvips does not vouch for (ImageMagick, SVG, PDF, ...)
        // never run, whatever the bytes.
        g_pVips->vips_block_untrusted_set(TRUE);
        g_pVips->g_log_set_handler(
            "VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        g_pVips->vips_concurrency_set(1);
        g_pVips->vips_cache_set_max(0);
        g_pVips->vips_cache_set_max_mem(0);
        g_pVips->vips_cache_set_max_files(0);
        g_bStarted.store(true);
    });
}

// The loader each format must reach: a file whose bytes another loader
// claims is refused.
const char* ExpectedLoader(EPhotoFormat format)
{
    switch (format) {
    case EPhotoFormat::Jpeg: return "VipsForeignLoadJpegSource";
    case EPhotoFormat::Png: return "VipsForeignLoadPngSource";
    case EPhotoFormat::Webp: return "VipsForeignLoadWebpSource";
    case EPhotoFormat::Heif: return "VipsForeignLoadHeifSource";
    case EPhotoFormat::Tiff: return "VipsForeignLoadTiffSource";
    case EPhotoFormat::Gif: return "VipsForeignLoadNsgifSource";
    case EPhotoFormat::Bmp:
    case EPhotoFormat::Unknown: return nullptr;
    }
    return nullptr;
}

CPhotoOutcome Fail(EPhotoResult result, std::string strError, EPhotoFormat format = EPhotoFormat::Unknown)
{
    CPhotoOutcome outcome;
    outcome.m_result = result;
    outcome.m_format = format;
    outcome.m_strError = std::move(strError);
    return outcome;
}

std::string DescribeBytes(std::size_t nBytes)
{
    char text[32];
    if (nBytes >= (std::size_t(1) << 30))
        std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(nBytes) / (1 << 30));
    else
        std::snprintf(text, sizeof text, "%zu MiB", (nBytes + (1 << 20) - 1) >> 20);
    return text;
}

// libvips' own thread state goes at the end of each decode, so a worker
// thread that ends leaves nothing behind.
struct CThreadDone {
    ~CThreadDone()
    {
        if (g_bStarted.load())
            g_pVips->vips_thread_shutdown();
    }
};

// What the header tells before any pixel is decoded.
struct CPhotoHeader {
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bSwap = false;    // the EXIF orientation turns it a quarter
    bool m_bProfile = false; // an ICC profile is embedded
    std::size_t m_nCost = 0; // the estimated working memory of its decode
};

std::string OverBudget(const CPhotoHeader& header, const CDecodeBudget& budget)
{
    return std::to_string(header.m_nWidth) + " x " + std::to_string(header.m_nHeight) +
           " pixels: decoding it would take about " + DescribeBytes(header.m_nCost) + ", more than the " +
           DescribeBytes(budget.GetTotal()) + " decoding budget";
}

// Checks that libvips' loader for the bytes is the format's own, reads the
// header sequentially and refuses a photo the budget or the pixel limit
// cannot take. source is left open on the file for the decode.
CPhotoOutcome ReadHeader(int fd, EPhotoFormat format, CSourceRef& source, CPhotoHeader& header)
{
    const char* pszExpected = ExpectedLoader(format);
    if (pszExpected == nullptr)
        return Fail(EPhotoResult::NotPhoto, "not a format libvips decodes here", format);
    StartEngine();
    if (g_bStartFailed)
        return Fail(EPhotoResult::System, "cannot start the photo decoder: " + g_strStartError, format);
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return Fail(EPhotoResult::System, std::strerror(errno), format);
    source.reset(g_pVips->vips_source_new_from_descriptor(fd));
    if (!source)
        return Fail(EPhotoResult::System, TakeVipsError(), format);
    const char* pszLoader = g_pVips->vips_foreign_find_load_source(source.get());
    if (pszLoader == nullptr || std::strcmp(pszLoader, pszExpected) != 0) {
        g_pVips->vips_error_clear();
        return Fail(EPhotoResult::NotPhoto,
                    std::string("its bytes start as ") + GetFormatName(format) + " but do not decode as one", format);
    }
    CImageRef image(g_pVips->vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                                        VIPS_FAIL_ON_ERROR, nullptr));
    if (!image)
        return Fail(EPhotoResult::Damaged, TakeVipsError(), format);
    header.m_nWidth = image->Xsize;
    header.m_nHeight = image->Ysize;
    int nInterlaced = 0;
    const bool bInterlaced = g_pVips->vips_image_get_typeof(image.get(), "interlaced") != 0 &&
                             g_pVips->vips_image_get_int(image.get(), "interlaced", &nInterlaced) == 0 &&
                             nInterlaced != 0;
    header.m_bSwap = g_pVips->vips_image_get_orientation_swap(image.get()) != 0;
    header.m_bProfile = g_pVips->vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME) != 0;
    const char* pszCompression = nullptr;
    const bool bAv1 = g_pVips->vips_image_get_typeof(image.get(), "heif-compression") != 0 &&
                      g_pVips->vips_image_get_string(image.get(), "heif-compression", &pszCompression) == 0 &&
                      pszCompression != nullptr && std::strcmp(pszCompression, "av1") == 0;
    header.m_nCost = EstimateDecodeBytes(format, bInterlaced, image->Xsize, image->Ysize, image->Bands,
                                         static_cast<int>(g_pVips->vips_format_sizeof(image->BandFmt)), bAv1);
    const CDecodeBudget& budget = CDecodeBudget::GetProcessBudget();
    if (header.m_nCost > budget.GetTotal())
        return Fail(EPhotoResult::TooLarge, OverBudget(header, budget), format);
    if (static_cast<long long>(header.m_nWidth) * header.m_nHeight >= (1LL << 28))
        return Fail(EPhotoResult::TooLarge,
                    std::to_string(header.m_nWidth) + " x " + std::to_string(header.m_nHeight) +
                        " pixels, more than a picture may have (2^28 pixels)",
                    format);
    CPhotoOutcome outcome;
    outcome.m_format = format;
    return outcome;
}

} // namespace

double GetWorkingFactor(EPhotoFormat format, bool bInterlaced, bool bAv1)
{
    // Peak memory of a decode at the photo's own size, less the result,
    // over width x height x bands x bytes per band: measured by
    // bench_photo_memory on 2400 x 1600 photos and rounded up
    // (docs/photo-memory.md). WebP and HEIF decode the whole picture in
    // their libraries before libvips sees a row; JPEG, PNG and TIFF stream.
    switch (format) {
    case EPhotoFormat::Jpeg: return bInterlaced ? 2.5 : 0.6;
    case EPhotoFormat::Png: return bInterlaced ? 1.4 : 0.6;
    case EPhotoFormat::Webp: return 4.5;
    case EPhotoFormat::Tiff: return 0.6;
    case EPhotoFormat::Heif: return bAv1 ? 5.0 : 2.5;
    case EPhotoFormat::Gif: return 2.0;
    case EPhotoFormat::Bmp:
    case EPhotoFormat::Unknown: return 1.0;
    }
    return 1.0;
}

std::size_t EstimateDecodeBytes(EPhotoFormat format, bool bInterlaced, long long nWidth, long long nHeight, int nBands,
                                int nBytesPerBand, bool bAv1)
{
    const double fBytes = static_cast<double>(nWidth) * static_cast<double>(nHeight) * nBands * nBytesPerBand *
                          GetWorkingFactor(format, bInterlaced, bAv1);
    return fBytes >= 1e18 ? static_cast<std::size_t>(1e18) : static_cast<std::size_t>(fBytes);
}

bool IsPhotoEngineStarted()
{
    return g_bStarted.load();
}

CPhotoOutcome OpenPhoto(const std::string& strPath, int& fd)
{
    fd = -1;
    if (!HasPhotoExtension(strPath))
        return Fail(EPhotoResult::NotPhoto, "its name does not end in an extension of a photo format read");
    const int nFd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (nFd < 0) {
        CPhotoOutcome outcome = Fail(EPhotoResult::System, std::strerror(errno));
        outcome.m_nErrno = errno;
        return outcome;
    }
    struct stat st;
    if (::fstat(nFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(nFd);
        return Fail(EPhotoResult::NotPhoto, "not a regular file");
    }
    unsigned char signature[kSignatureBytes];
    ssize_t nRead;
    do
        nRead = ::pread(nFd, signature, sizeof signature, 0);
    while (nRead < 0 && errno == EINTR);
    if (nRead < 0) {
        CPhotoOutcome outcome = Fail(EPhotoResult::System, std::strerror(errno));
        outcome.m_nErrno = errno;
        ::close(nFd);
        return outcome;
    }
    const EPhotoFormat format = GetFormatBySignature(signature, static_cast<std::size_t>(nRead));
    if (format == EPhotoFormat::Unknown) {
        ::close(nFd);
        return Fail(EPhotoResult::NotPhoto, "its bytes are none of the photo formats read");
    }
    fd = nFd;
    CPhotoOutcome outcome;
    outcome.m_format = format;
    return outcome;
}

CPhotoOutcome DecodePhoto(int fd, EPhotoFormat format, const CPhotoFit& fit, CPhotoPixels& pixels)
{
    CThreadDone done; // last to go, after every libvips object
    CPhotoHeader header;
    CSourceRef source;
    if (CPhotoOutcome outcome = ReadHeader(fd, format, source, header); outcome.m_result != EPhotoResult::Ok)
        return outcome;
    const int nWidth = header.m_nWidth, nHeight = header.m_nHeight;
    const bool bSwap = header.m_bSwap, bProfile = header.m_bProfile;
    const long long nPixels = static_cast<long long>(nWidth) * nHeight;
    CDecodeBudget& budget = CDecodeBudget::GetProcessBudget();
    // Waits here while other decodes hold the room this one needs.
    CDecodeReservation reservation(budget, header.m_nCost);
    if (!reservation.IsHeld())
        return Fail(EPhotoResult::TooLarge, OverBudget(header, budget), format);

    // The box: the caller's, or the photo's own size (upright); smaller
    // when the result would have more than m_nMaxPixels.
    const int nUprightW = bSwap ? nHeight : nWidth;
    const int nUprightH = bSwap ? nWidth : nHeight;
    int nBoxW = fit.m_nWidth > 0 ? fit.m_nWidth : nUprightW;
    int nBoxH = fit.m_nHeight > 0 ? fit.m_nHeight : nUprightH;
    const double fScale = std::min(
        {1.0, static_cast<double>(nBoxW) / nUprightW, static_cast<double>(nBoxH) / nUprightH});
    const double fPixels = fScale * fScale * static_cast<double>(nPixels);
    if (fit.m_nMaxPixels > 0 && fPixels > static_cast<double>(fit.m_nMaxPixels)) {
        const double fCap = fScale * std::sqrt(static_cast<double>(fit.m_nMaxPixels) / fPixels);
        nBoxW = std::max(1, static_cast<int>(std::floor(nUprightW * fCap)));
        nBoxH = std::max(1, static_cast<int>(std::floor(nUprightH * fCap)));
    }

    // An embedded profile converts the colours to sRGB; without one they
    // are taken as sRGB already (CMYK through libvips' own CMYK profile,
    // below), since libvips' fallback would convert sRGB pixels again.
    VipsImage* pOut = nullptr;
    const int nFailed = bProfile
                            ? g_pVips->vips_thumbnail_source(source.get(), &pOut, nBoxW, "height", nBoxH, "size",
                                                             VIPS_SIZE_DOWN, "fail_on", VIPS_FAIL_ON_ERROR,
                                                             "export_profile", "srgb", nullptr)
                            : g_pVips->vips_thumbnail_source(source.get(), &pOut, nBoxW, "height", nBoxH, "size",
                                                             VIPS_SIZE_DOWN, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
    if (nFailed != 0)
        return Fail(EPhotoResult::Damaged, TakeVipsError(), format);
    CImageRef image(pOut);
    auto step = [&](int nFailed) {
        if (nFailed != 0)
            return false;
        image.reset(pOut);
        return true;
    };
    // Transparency on black, then 8-bit sRGB with three bands.
    if (g_pVips->vips_image_hasalpha(image.get()) && !step(g_pVips->vips_flatten(image.get(), &pOut, nullptr)))
        return Fail(EPhotoResult::Damaged, TakeVipsError(), format);
    if (image->Type != VIPS_INTERPRETATION_sRGB || image->BandFmt != VIPS_FORMAT_UCHAR) {
        // A 16-bit picture that calls itself sRGB is 16-bit RGB.
        VipsInterpretation from = image->Type;
        if (from == VIPS_INTERPRETATION_sRGB && image->BandFmt == VIPS_FORMAT_USHORT)
            from = VIPS_INTERPRETATION_RGB16;
        if (!step(
                g_pVips->vips_colourspace(image.get(), &pOut, VIPS_INTERPRETATION_sRGB, "source_space", from, nullptr)))
            return Fail(EPhotoResult::Damaged, TakeVipsError(), format);
    }
    if (image->BandFmt != VIPS_FORMAT_UCHAR && !step(g_pVips->vips_cast_uchar(image.get(), &pOut, nullptr)))
        return Fail(EPhotoResult::Damaged, TakeVipsError(), format);
    if (image->Bands > 3 && !step(g_pVips->vips_extract_band(image.get(), &pOut, 0, "n", 3, nullptr)))
        return Fail(EPhotoResult::Damaged, TakeVipsError(), format);
    if (image->Bands < 3) {
        VipsImage* pGrey[3] = {image.get(), image.get(), image.get()};
        if (!step(g_pVips->vips_bandjoin(pGrey, &pOut, 3, nullptr)))
            return Fail(EPhotoResult::Damaged, TakeVipsError(), format);
    }

    // Decoding happens here, straight into the caller's pixels; a
    // truncated or corrupt file fails now.
    pixels.m_nWidth = image->Xsize;
    pixels.m_nHeight = image->Ysize;
    pixels.m_rgb.assign(static_cast<std::size_t>(image->Xsize) * image->Ysize * 3, 0);
    CImageRef target(g_pVips->vips_image_new_from_memory(pixels.m_rgb.data(), pixels.m_rgb.size(), image->Xsize,
                                                         image->Ysize, 3, VIPS_FORMAT_UCHAR));
    if (!target || g_pVips->vips_image_write(image.get(), target.get()) != 0) {
        std::vector<std::uint8_t>().swap(pixels.m_rgb);
        pixels.m_nWidth = pixels.m_nHeight = 0;
        return Fail(EPhotoResult::Damaged, TakeVipsError(), format);
    }
    CPhotoOutcome outcome;
    outcome.m_format = format;
    return outcome;
}

CPhotoOutcome DecodePhotoFile(const std::string& strPath, const CPhotoFit& fit, CPhotoPixels& pixels)
{
    int fd = -1;
    CPhotoOutcome outcome = OpenPhoto(strPath, fd);
    if (outcome.m_result != EPhotoResult::Ok)
        return outcome;
    if (outcome.m_format == EPhotoFormat::Bmp) {
        ::close(fd);
        return Fail(EPhotoResult::NotPhoto, "a bitmap, for the bitmap readers", EPhotoFormat::Bmp);
    }
    outcome = DecodePhoto(fd, outcome.m_format, fit, pixels);
    ::close(fd);
    return outcome;
}

std::string ReadDateTaken(const std::string& strPath)
{
    std::string date;
    int fd = -1;
    const CPhotoOutcome outcome = OpenPhoto(strPath, fd);
    if (outcome.m_result != EPhotoResult::Ok)
        return date;
    const char* pszExpected = ExpectedLoader(outcome.m_format);
    StartEngine();
    if (pszExpected == nullptr || g_bStartFailed) {
        ::close(fd);
        return date;
    }
    CThreadDone done;
    CSourceRef source(g_pVips->vips_source_new_from_descriptor(fd));
    ::close(fd);
    if (!source) {
        g_pVips->vips_error_clear();
        return date;
    }
    const char* pszLoader = g_pVips->vips_foreign_find_load_source(source.get());
    if (pszLoader == nullptr || std::strcmp(pszLoader, pszExpected) != 0) {
        g_pVips->vips_error_clear();
        return date;
    }
    CImageRef header(g_pVips->vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!header) {
        g_pVips->vips_error_clear();
        return date;
    }
    for (const char* pszField : {"exif-ifd2-DateTimeOriginal", "exif-ifd2-DateTimeDigitized", "exif-ifd0-DateTime"}) {
        const char* pszValue = nullptr;
        if (g_pVips->vips_image_get_typeof(header.get(), pszField) != 0 &&
            g_pVips->vips_image_get_string(header.get(), pszField, &pszValue) == 0 && pszValue != nullptr &&
            std::strlen(pszValue) >= 19 && pszValue[0] >= '1' && pszValue[0] <= '9') {
            date.assign(pszValue, 19);
            break;
        }
    }
    g_pVips->vips_error_clear();
    return date;
}

CPhotoOutcome CheckPhotoFile(const std::string& strPath)
{
    int fd = -1;
    CPhotoOutcome outcome = OpenPhoto(strPath, fd);
    if (outcome.m_result != EPhotoResult::Ok || outcome.m_format == EPhotoFormat::Bmp) {
        if (fd >= 0)
            ::close(fd);
        return outcome;
    }
    CPhotoHeader header;
    CSourceRef source;
    {
        CThreadDone done;
        outcome = ReadHeader(fd, outcome.m_format, source, header);
        source.reset();
    }
    ::close(fd);
    return outcome;
}
