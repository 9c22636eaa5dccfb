// Cells of 320 x 240 with a 28-pixel caption strip, on a near-black sheet
// with 16-pixel gaps: a 1024 x 868 picture for three rows of three.
#include "tools/render/contactsheet.h"

#include "show/fitrect.h"

namespace {

// Draws each picture, scaled, into a grid of fixed cells and puts its caption beneath.
// BuildContactSheet derives the sheet size from the picture count, paints the whole sheet first
// and then works through the cells left to right, top to bottom, so later drawing covers the
// background. The grid constants feed both the sheet size and the cell positions, so changing one
// moves everything together.
constexpr int kCellWidth = 320;
constexpr int kCellHeight = 240;
constexpr int kLabelHeight = 28;
constexpr int kGap = 16;
constexpr int kColumns = 3;
constexpr COLORREF kBackground = RGB(24, 24, 28);
constexpr COLORREF kCellBackground = RGB(0, 0, 0);
constexpr COLORREF kCaption = RGB(235, 235, 235);

void FillRect(CDC& dc, const CRect& rc, COLORREF cr)
{
    CBrush brush(cr);
    // The old brush goes back before the local one is destroyed, so dc never keeps a dead brush.
    CBrush* pOld = dc.SelectObject(&brush);
    dc.PatBlt(rc.left, rc.top, rc.Width(), rc.Height(), PATCOPY);
    dc.SelectObject(pOld);
}

} // namespace

void BuildContactSheet(const std::vector<const CImage*>& pictures, const CStringArray& captions, CImage& sheet)
{
    const int nCount = static_cast<int>(pictures.size());
    // Rounds up: 4 pictures give (4 + 2) / 3 = 2 rows.
    const int nRows = (nCount + kColumns - 1) / kColumns;
    const int nWidth = kGap + kColumns * (kCellWidth + kGap);
    const int nHeight = kGap + nRows * (kCellHeight + kLabelHeight + kGap);
    sheet.Create(nWidth, nHeight, 0);
    CImageDC dc(&sheet);
    FillRect(dc, CRect(0, 0, nWidth, nHeight), kBackground);
    dc.SetTextColor(kCaption);
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < nCount; ++i) {
        // Picture 4 is in column 1, row 1: x = 16 + 336 = 352, y = 16 + 284 = 300.
        const int x = kGap + (i % kColumns) * (kCellWidth + kGap);
        const int y = kGap + (i / kColumns) * (kCellHeight + kLabelHeight + kGap);
        const CRect rcCell(x, y, x + kCellWidth, y + kCellHeight);
        FillRect(dc, rcCell, kCellBackground);
        // The const picture is only read: drawing takes a non-const object.
        CImage* pPicture = const_cast<CImage*>(pictures[static_cast<size_t>(i)]);
        const CRect rcSource(0, 0, pPicture->GetWidth(), pPicture->GetHeight());
        pPicture->Draw(&dc, FitRect(rcCell, rcSource, TRUE));
        CRect rcLabel(x, y + kCellHeight + 6, x + kCellWidth, y + kCellHeight + kLabelHeight);
        // A picture without a matching caption is still drawn, just with an empty strip.
        if (static_cast<size_t>(i) < captions.size())
            dc.DrawText(captions[static_cast<size_t>(i)], &rcLabel, DT_CENTER);
    }
}
