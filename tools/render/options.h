// The render tool's command line:
//   pixsav-render --size WxH --ticks N [--time T] [--frames ticks|all] [--demo]
//                 [--memory-budget MIB] [--fit WxH] [--contact-sheet FILE.png] --out DIR
#pragma once

#include <ctime>
#include <string>

struct CRenderOptions {
    int nWidth = 0;
    int nHeight = 0;
    int nTicks = -1;
    bool bTime = false;
    std::time_t nTime = 0;
    bool bAllFrames = false;
    bool bDemo = false;
    long long nBudgetMiB = 0; // 0: the default budget of processed pictures
    int nFitWidth = 0;        // photos fitted within this box; 0: their own size
    int nFitHeight = 0;
    std::string strOut;          // may be empty only with a contact sheet
    std::string strContactSheet; // empty: none
};

// FALSE with a message for the user when the command line is not usable.
bool ParseRenderOptions(int argc, char** argv, CRenderOptions& options, std::string& strError);

constexpr const char* kRenderUsage =
    "Usage: pixsav-render --size WxH --ticks N [--time T] [--frames ticks|all] [--demo]\n"
    "                     [--memory-budget MIB] [--fit WxH] [--contact-sheet FILE.png] --out DIR\n"
    "Runs the saver on a screen in memory: N slide ticks, each timer firing at once.\n"
    "Writes DIR/tick-KKKK.bmp after each tick, DIR/tick-KKKK-frame-FFFF.bmp after each\n"
    "picture drawing with --frames all, and DIR/show.txt. --time T freezes the calendar\n"
    "clock the effects seed from at T (seconds). --demo shows the built-in pictures in\n"
    "place of the configured ones. --memory-budget keeps at most MIB mebibytes of\n"
    "processed pictures in memory (the rest go to the cache file). --fit fits photos\n"
    "within W x H pixels, never enlarged (default: their own size, within the slide\n"
    "limit; bitmaps keep theirs). --contact-sheet writes the first picture's nine\n"
    "slides (ticks 0 to 8) as one PNG; --out may then be left out.\n"
    "  --help       print this help\n"
    "  --version    print the version\n";
