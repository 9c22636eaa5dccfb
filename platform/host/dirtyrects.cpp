// Merging changed rectangles.
#include "platform/host/dirtyrects.h"

// Grows the first listed rectangle that rc overlaps, or else appends rc, and replaces a list
// longer than nMaxRects by one bounding box.
void AddDirtyRect(std::vector<CRect>* pDirty, const CRect& rc, std::size_t nMaxRects)
{
    if (rc.IsRectEmpty()) {
        return;
    }
    for (CRect& d : *pDirty) {
        CRect both;
        if (both.IntersectRect(d, rc) ||
            (d.left <= rc.left && d.right >= rc.right && d.top <= rc.top && d.bottom >= rc.bottom)) {
            // The grown d may now overlap later entries, which stay listed as they are.
            d.UnionRect(d, rc);
            return;
        }
    }
    pDirty->push_back(rc);
    if (pDirty->size() > nMaxRects) {
        CRect all = pDirty->front();
        for (const CRect& d : *pDirty) {
            all.UnionRect(all, d);
        }
        pDirty->assign(1, all);
    }
}
