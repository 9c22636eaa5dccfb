// Source rows filtered across, kept between calls so that the repeated
// draws of a transition allocate nothing.
#include "platform/draw/across_rows.h"

#include "platform/draw/stretch_kernels.h"

namespace draw {

void CAcrossRows::Reset(const CStretchPlan& plan, CSourceRows& source)
{
    m_pPlan = &plan;
    m_pSource = &source;
    m_slots.resize(static_cast<std::size_t>(plan.nMaxRowTaps) + 1);
    for (CSlot& slot : m_slots) {
        slot.nRow = -1;
        slot.valid.clear();
        slot.samples.resize(static_cast<std::size_t>(plan.geometry.rcVisible.Width()) * 3);
    }
}

const WORD* CAcrossRows::Get(int r, int a, int b)
{
    // The slot holding r, or else the one holding the lowest row: rows are
    // asked for in order, so that one is read no more.
    CSlot* pSlot = &m_slots[0];
    bool bFound = false;
    for (CSlot& slot : m_slots) {
        if (slot.nRow == r) {
            pSlot = &slot;
            bFound = true;
            break;
        }
        if (slot.nRow < pSlot->nRow)
            pSlot = &slot;
    }
    if (!bFound) {
        pSlot->nRow = r;
        pSlot->valid.clear();
    }
    for (const auto& [va, vb] : pSlot->valid)
        if (va <= a && b <= vb)
            return pSlot->samples.data();
    const CStretchPlan& plan = *m_pPlan;
    const int x = a - plan.geometry.rcVisible.left;
    FilterSourceRow(m_pSource->Get(r), plan.GetColumnOffsets(x), plan.GetColumnWeights(x), plan.nColTaps, b - a,
                    pSlot->samples.data() + static_cast<std::ptrdiff_t>(x) * 3);
    pSlot->valid.emplace_back(a, b);
    return pSlot->samples.data();
}

} // namespace draw
