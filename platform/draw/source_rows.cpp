// The converted source rows of a stretch, kept between calls so that the
// repeated draws of a transition allocate nothing.
#include "platform/draw/source_rows.h"

namespace draw {

void CSourceRows::Reset(const CDibReader& reader, const CRect& rcSrc, const CStretchPlan& plan)
{
    m_pReader = &reader;
    m_nTop = rcSrc.top;
    m_nLeft = rcSrc.left + plan.nC0;
    m_nRight = rcSrc.left + plan.nC1;
    m_nLeftBytes = static_cast<std::ptrdiff_t>(m_nLeft) * 3;
    m_bConvert = plan.bConvert;
    if (!m_bConvert)
        return;
    m_slots.resize(plan.nMaxRowTaps + 1);
    for (std::vector<BYTE>& row : m_slots)
        row.assign(plan.GetRowBytes() + plan.GetPadding(), 0);
    m_slotRows.assign(m_slots.size(), -1);
}

void CSourceRows::Convert(int y, std::size_t slot)
{
    m_pReader->ConvertRow(y, m_nLeft, m_nRight, m_slots[slot].data());
    m_slotRows[slot] = y;
}

} // namespace draw
