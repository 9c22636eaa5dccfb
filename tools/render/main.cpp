// pixsav-render: the saver on a screen in memory. The saver's own message
// loop and window procedure run with the settings loaded as the saver loads
// them: WM_CREATE, N timer ticks (each firing at once on the virtual clock),
// WM_DESTROY. Every tick's screen is saved, and what the show reports of the
// tick is written to show.txt.
#include "image/image.h"
#include "platform/audio/mmsystem.h"
#include "platform/clock/clock.h"
#include "platform/files/file.h"
#include "platform/host/headless.h"
#include "platform/host/msgloop.h"
#include "platform/host/scrnsave.h"
#include "platform/host/winmsg.h"
#include "platform/host/wnd.h"
#include "resources/demo.h"
#include "saver/saverproc.h"
#include "settings/settings.h"
#include "show/picturestore.h"
#include "show/showobserver.h"
#include "tools/cli/cli.h"
#include "tools/png/png.h"
#include "tools/render/contactsheet.h"
#include "show/slidepicture.h"
#include "tools/render/options.h"
#include "tools/render/recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// image is reused from frame to frame: only a new size makes a new one.
// FALSE with the reason in strWhy when the file could not be written.
bool SaveSurface(const CSurface& surface, const std::string& strPath, CImage& image, std::string& strWhy)
{
    // An image that already has the surface's size skips Create, and its old pixels are
    // overwritten below.
    if ((image.GetWidth() != surface.nWidth || image.GetHeight() != surface.nHeight) &&
        !image.Create(surface.nWidth, surface.nHeight, 0)) {
        strWhy = "not enough memory";
        return false;
    }
    // Copying row by row lets the two buffers space their rows differently; only the pixels are
    // copied, 1920 bytes for a width of 640.
    for (int y = 0; y < surface.nHeight; ++y)
        std::memcpy(image.GetPixelAddress(0, y), surface.Row(y), static_cast<size_t>(surface.nWidth) * 3);
    CFile file;
    if (!file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        strWhy = CFile::DescribeError(file.GetError());
        return false;
    }
    const BOOL bOk = image.Write(file);
    file.Close();
    // Checked after Close, so an error recorded while closing counts too. The error number may
    // still be 0 when Write failed, hence the general text.
    if (!bOk || file.HasError()) {
        strWhy = file.GetError() != 0 ? CFile::DescribeError(file.GetError()) : std::string("write failed");
        return false;
    }
    return true;
}

// Gives the path without an extension, so tick 7 in "out" is "out/tick-0007"; callers add ".bmp"
// or a frame suffix.
std::string TickName(const std::string& strOut, int nTick)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "/tick-%04d", nTick);
    return strOut + sz;
}

// One render run: the screen, the sound recorder and what was seen.
class CRenderRun : public CShowObserver {
public:
    // The options are held by reference and must outlive the run.
    explicit CRenderRun(const CRenderOptions& options)
        : m_options(options), m_screen(options.nWidth, options.nHeight), m_nTick(0), m_nFrame(0)
    {
    }

    int Run();
    void OnTick(const CShowTick& tick) override;
    bool WantsPicture() const override;

private:
    // Returns false in every case, so a caller can report and fail in one expression.
    bool Fail(const std::string& strMessage)
    {
        std::fprintf(stderr, "pixsav-render: %s\n", strMessage.c_str());
        return false;
    }
    bool SaveTick();
    void WriteShowLine(const CShowTick& tick);
    void KeepContactSheetSlide(const CShowTick& tick);
    void AfterMessage(const MSG& msg);

    const CRenderOptions& m_options;
    CHeadlessScreen m_screen;
    CRecordingAudioOutput m_audio; // nothing is played
    FILE* m_pShowFile = nullptr;
    // The number of the tick being drawn, from 0; once OnTick has raised it, also the number of
    // ticks finished.
    int m_nTick;
    // Frames seen since the last tick ended; OnTick sets it back to 0.
    int m_nFrame;
    // Once false it stays false, and AfterMessage then ends the run early.
    bool m_bOk = true;
    bool m_bClosePosted = false;
    // Set by the frame sink, which has no way to return a failure; OnTick carries it into m_bOk.
    bool m_bFrameFailed = false;
    CImage m_saved; // the picture every saved frame is copied into
    // Runs parallel to m_sheetCaptions: the same index is the same slide.
    std::vector<std::unique_ptr<CImage>> m_sheetPictures;
    CStringArray m_sheetCaptions;
};

// With no output folder there is nothing to save, which counts as success.
bool CRenderRun::SaveTick()
{
    if (m_options.strOut.empty())
        return true;
    const std::string strPath = TickName(m_options.strOut, m_nTick) + ".bmp";
    std::string strWhy;
    if (!SaveSurface(m_screen.GetFrameBuffer(), strPath, m_saved, strWhy))
        return Fail(strPath + ": cannot write (" + strWhy + ")");
    return true;
}

void CRenderRun::WriteShowLine(const CShowTick& tick)
{
    if (m_pShowFile == nullptr)
        return;
    const std::string strSlide = tick.nSlide >= 0 ? std::to_string(tick.nSlide) : "-";
    const std::string strCaption = tick.nSlide >= 0 ? tick.strCaption : "-";
    const std::string strTransition = tick.nTransition >= 0 ? std::to_string(tick.nTransition) : "-";
    // One line per tick: tick, slide, caption, transition, promo line, sound. A first tick without
    // slide or transition starts with 0 and three dashes.
    std::fprintf(m_pShowFile, "%d\t%s\t%s\t%s\t%s\t%s\n", m_nTick, strSlide.c_str(), strCaption.c_str(),
                 strTransition.c_str(), tick.strPromoLine.c_str(), tick.bSound ? "yes" : "no");
}

// The limit of 8 has to agree with the one in KeepContactSheetSlide, which needs a picture for
// each of those ticks.
bool CRenderRun::WantsPicture() const
{
    // Only the contact sheet looks at the whole picture.
    return !m_options.strContactSheet.empty() && m_nTick <= 8;
}

// The tick number is raised only after the line, the picture and the sheet slide have used it.
// Frames drawn from then on take the next tick's number and count from 0 again.
void CRenderRun::OnTick(const CShowTick& tick)
{
    WriteShowLine(tick);
    // SaveTick stands first so that it runs even when an earlier failure has already cleared
    // m_bOk.
    m_bOk = SaveTick() && m_bOk && !m_bFrameFailed;
    if (!m_options.strContactSheet.empty())
        KeepContactSheetSlide(tick);
    ++m_nTick;
    m_nFrame = 0;
    if (isatty(STDERR_FILENO) != 0)
        std::fprintf(stderr, "\rpixsav-render: tick %d of %d", m_nTick, m_options.nTicks);
}

// Once the ticks asked for are drawn (or one could not be saved), the run
// is closed as a window would be.
void CRenderRun::AfterMessage(const MSG& msg)
{
    // Without a window there is nowhere to post the close, so a message with no window is passed
    // over. The flag keeps the close from being posted twice while the first one waits in the
    // queue.
    if (m_bClosePosted || msg.hwnd == nullptr || (m_nTick < m_options.nTicks && m_bOk))
        return;
    PostMessage(msg.hwnd, WM_CLOSE, 0, 0);
    m_bClosePosted = true;
}

void CRenderRun::KeepContactSheetSlide(const CShowTick& tick)
{
    // The first picture's nine slides, as processed during ticks 0 to 8.
    if (m_nTick > 8 || tick.nSlide < 0 || tick.nSlide >= 9 || tick.pPicture == nullptr)
        return;
    // The sheet is built after the show has ended, so each picture is kept here as an image of its
    // own.
    m_sheetPictures.push_back(std::make_unique<CImage>(*tick.pPicture));
    m_sheetCaptions.push_back(tick.strCaption);
}

// Sets up the clock, budget, fit, sound and settings before the window starts, since the show runs
// entirely inside RunScreenSaverWindow. The sheet is made last, from what OnTick gathered.
int CRenderRun::Run()
{
    if (m_options.bTime)
        FreezeCalendarClock(m_options.nTime);
    // Mebibytes to bytes: 64 becomes 67108864. The cast comes before the shift, because 2048
    // shifted as an int would overflow.
    if (m_options.nBudgetMiB > 0)
        CPictureStore::SetBudgetLimit(static_cast<std::size_t>(m_options.nBudgetMiB) << 20);
    SetSlidePhotoFit(m_options.nFitWidth, m_options.nFitHeight);
    SetAudioOutput(&m_audio);

    // Declared outside the if so that it lives until Run returns, through the whole show.
    CDemoPictures demo;
    CString strError;
    if (m_options.bDemo) {
        if (!demo.Extract(strError)) {
            Fail(strError);
            return 1;
        }
        demo.UseInSettings(GetSaverSettings());
    }

    if (!m_options.strOut.empty()) {
        // An existing folder is reused. Only the last part of the path is made, so its parent must
        // exist. A plain file of that name passes here too, but opening show.txt inside it then
        // fails.
        if (mkdir(m_options.strOut.c_str(), 0777) != 0 && errno != EEXIST) {
            Fail(m_options.strOut + ": cannot make the folder (" + std::strerror(errno) + ")");
            return 1;
        }
        const std::string strShow = m_options.strOut + "/show.txt";
        m_pShowFile = std::fopen(strShow.c_str(), "w");
        if (m_pShowFile == nullptr) {
            Fail(strShow + ": cannot write (" + std::strerror(errno) + ")");
            return 1;
        }
    }
    if (m_options.bAllFrames && !m_options.strOut.empty()) {
        m_screen.SetFrameSink([this](const CSurface& frame) {
            char sz[32];
            // Frame 3 of tick 7 becomes "tick-0007-frame-0003.bmp".
            std::snprintf(sz, sizeof sz, "-frame-%04d.bmp", m_nFrame++);
            const std::string strPath = TickName(m_options.strOut, m_nTick) + sz;
            std::string strWhy;
            // After the first failed frame no more are written, so the error is printed once and
            // not for every frame.
            if (!m_bFrameFailed && !SaveSurface(frame, strPath, m_saved, strWhy))
                m_bFrameFailed = !Fail(strPath + ": cannot write (" + strWhy + ")");
        });
    }

    SetSaverShowObserver(this);
    RunScreenSaverWindow(&m_screen, ScreenSaverProc, FALSE, [this](const MSG& msg) { AfterMessage(msg); });
    SetSaverShowObserver(nullptr);
    if (isatty(STDERR_FILENO) != 0)
        std::fprintf(stderr, "\n");
    bool bOk = m_bOk;
    SetAudioOutput(nullptr);
    // Lines may still sit in the stdio buffer, so a full disk can first show up at fclose; its
    // result decides the exit status as well.
    if (m_pShowFile != nullptr && std::fclose(m_pShowFile) != 0)
        bOk = Fail(m_options.strOut + "/show.txt: cannot write (" + std::strerror(errno) + ")");

    if (bOk && !m_options.strContactSheet.empty()) {
        // The sheet is three by three, so anything short of nine slides is refused.
        if (m_sheetPictures.size() < 9) {
            bOk = Fail("no contact sheet: the show has no pictures (configure some, or use --demo)");
        } else {
            std::vector<const CImage*> pictures;
            for (const auto& pPicture : m_sheetPictures)
                pictures.push_back(pPicture.get());
            CImage sheet;
            BuildContactSheet(pictures, m_sheetCaptions, sheet);
            if (!WritePng(m_options.strContactSheet, sheet))
                bOk = Fail(m_options.strContactSheet + ": cannot write the PNG file");
        }
    }
    return bOk ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Help and version are looked for before parsing, so they work even beside an option the
    // parser would reject.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return PrintHelp(kRenderUsage);
        if (std::strcmp(argv[i], "--version") == 0)
            return PrintVersion("pixsav-render");
    }
    CRenderOptions options;
    std::string strError;
    if (!ParseRenderOptions(argc, argv, options, strError))
        return ReportUsageError("pixsav-render", strError);
    CRenderRun run(options);
    return run.Run();
}
