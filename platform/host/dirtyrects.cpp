// Merging changed rectangles.
#include "platform/host/dirtyrects.h"

#include <algorithm>

namespace {

void Unite(CRect* pInto, const CRect& rc)
{
    pInto->SetRect(std::min(pInto->left, rc.left), std::min(pInto->top, rc.top), std::max(pInto->right, rc.right),
                   std::max(pInto->bottom, rc.bottom));
}

} // namespace

void AddDirtyRect(std::vector<CRect>* pDirty, const CRect& rc, std::size_t nMaxRects)
{
    if (rc.IsRectEmpty()) {
        return;
    }
    for (CRect& d : *pDirty) {
        CRect both;
        if (both.IntersectRect(d, rc) ||
            (d.left <= rc.left && d.right >= rc.right && d.top <= rc.top && d.bottom >= rc.bottom)) {
            Unite(&d, rc);
            return;
        }
    }
    pDirty->push_back(rc);
    if (pDirty->size() > nMaxRects) {
        CRect all = pDirty->front();
        for (const CRect& d : *pDirty) {
            Unite(&all, d);
        }
        pDirty->assign(1, all);
    }
}
