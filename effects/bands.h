// Row bands: an effect's rows cut into bands that run on the process's
// thread pool, giving the same picture as one pass over all rows. Progress
// stays on the calling thread: each band's steps are reported as it ends;
// cancellation (the run's flag or its receiver) is seen before every band.
#pragma once

#include "effects/effect.h"

#include <algorithm>
#include <cstddef>
#include <functional>

// A picture's rows in memory order (for a bottom-up picture the bottom row
// first), as the pixel walkers visit them; no rows without pixels.
struct CMemoryRows {
    explicit CMemoryRows(const CImage& image)
        : pBits(image.GetBits()), nRowBytes(image.GetRowBytes()), nRows(pBits != nullptr ? image.GetHeight() : 0),
          bBottomUp(image.GetInfo() == nullptr || image.GetInfo()->bmiHeader.biHeight > 0)
    {
    }
    BYTE* Row(int nRow) const { return pBits + nRow * nRowBytes; }
    // The row's y counted from the top.
    int GetY(int nRow) const { return bBottomUp ? nRows - 1 - nRow : nRow; }

    BYTE* pBits;
    std::ptrdiff_t nRowBytes;
    int nRows;
    bool bBottomUp;
};

class CBands {
public:
    // Bands of at least nMinRows rows, nPerThread per thread the run may
    // use (more balance the load, fewer repeat less of the work that
    // crosses band edges); one band (the plain pass on the calling thread)
    // for a run kept to its thread, a pool of one, or a picture of fewer
    // than 2 x nMinRows rows.
    CBands(const CEffectRun& run, int nRows, int nMinRows = kMinRows, int nPerThread = kBandsPerThread);

    int GetCount() const { return m_nBands; }
    bool IsSingle() const { return m_nBands <= 1; }
    int GetFirstRow(int nBand) const { return nBand * m_nBandRows; }
    int GetEndRow(int nBand) const;
    int GetBandRows() const { return m_nBandRows; }

    // fnBand(nBand) for every band, answering the steps it did; FALSE when
    // cancelled (then some bands never ran). Returns once no band runs.
    BOOL Run(const std::function<int(int)>& fnBand) const;

    // For rules of one step per row: fnRows(nFirst, nEnd, fnRowDone) does
    // rows [nFirst, nEnd) and calls fnRowDone() after each, stopping (and
    // answering FALSE) when it answers TRUE. In one band fnRowDone reports
    // each row's step; in several it answers FALSE and a band's rows are
    // reported when it ends.
    template <class RowsFn>
    BOOL RunRows(RowsFn&& fnRows) const
    {
        if (IsSingle())
            return fnRows(0, m_nRows, [this] { return ReportEffectStep(m_run); });
        return Run([&](int nBand) {
            const int nFirst = GetFirstRow(nBand);
            const int nEnd = GetEndRow(nBand);
            fnRows(nFirst, nEnd, [] { return FALSE; });
            return nEnd - nFirst;
        });
    }

    // The least rows of a band for a rule of a few operations a pixel on
    // rows of nWidth pixels: bands of fewer pixels cost more to hand out
    // than they save.
    static int GetMinRowsFor(int nWidth)
    {
        return nWidth > 0 ? std::max(kMinRows, (kMinPixels + nWidth - 1) / nWidth) : kMinRows;
    }

    static constexpr int kMinRows = 16;
    static constexpr int kMinPixels = 32768;
    static constexpr int kBandsPerThread = 4;

private:
    CEffectRun m_run; // a copy: a band plan may outlive the run it was made from
    int m_nRows;
    int m_nThreads;
    int m_nBands;
    int m_nBandRows;
};
