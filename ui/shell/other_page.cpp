/*
 * Replaces the not-chosen-yet mode, keeps the result and shows it.
 */
#include "ui/shell/other_page.h"

namespace zq {

void COtherPage::Load(int exitMode) {
    m_exitMode = exitMode == kNotChosenYet ? 2 : exitMode;
    m_view.PutControls({m_exitMode});
}

}  // namespace zq
