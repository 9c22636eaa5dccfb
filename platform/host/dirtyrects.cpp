// Merging changed rectangles. A union can reach rectangles the new one did
// not touch, so the merged rectangle is merged again until nothing it
// touches is left.
#include "platform/host/dirtyrects.h"

namespace {

bool Touches(const CRect& a, const CRect& b)
{
    CRect both;
    return both.IntersectRect(a, b) != FALSE;
}

} // namespace

void AddDirtyRect(std::vector<CRect>* pDirty, const CRect& rc, std::size_t nMaxRects)
{
    if (rc.IsRectEmpty()) {
        return;
    }
    CRect merged = rc;
    for (bool bMerged = true; bMerged;) {
        bMerged = false;
        for (auto it = pDirty->begin(); it != pDirty->end(); ++it) {
            if (Touches(*it, merged)) {
                merged.UnionRect(merged, *it);
                pDirty->erase(it);
                bMerged = true;
                break;
            }
        }
    }
    pDirty->push_back(merged);
    if (pDirty->size() > nMaxRects) {
        CRect all = pDirty->front();
        for (const CRect& d : *pDirty) {
            all.UnionRect(all, d);
        }
        pDirty->assign(1, all);
    }
}
