/*
 * Wraps the tree and chat views: calls go on to the inner view, and what changed is written as
 * trace lines. The tree is compared with the rows remembered from the last traced refresh, while
 * chat windows are compared before and after a call.
 */
#include "frontends/qt/shell/trace_views.h"

#include "frontends/qt/shell/qt_trace.h"

namespace zq {

void CTraceTreeView::Refresh() {
    m_inner.Refresh();
    if (!m_tree || !CQtTrace::On()) return;
    // 1 is online, 0 offline, -1 enemy. Enemies are entered last, so an id in both lists counts as
    // an enemy.
    std::map<int32_t, int> rows;
    for (const auto& r : m_tree->Friends()) rows[r->m_userId] = r->m_online ? 1 : 0;
    for (const auto& r : m_tree->Enemies()) rows[r->m_userId] = -1;
    for (const auto& [id, state] : m_rows)
        if (!rows.count(id)) CQtTrace::Line(QStringLiteral("tree gone %1").arg(id));
    for (const auto& [id, state] : rows) {
        const auto old = m_rows.find(id);
        // A friend going from 0 to 1 gives one "online" line; the next refresh with 1 gives none.
        if (old != m_rows.end() && old->second == state) continue;
        if (state < 0)
            CQtTrace::Line(QStringLiteral("tree enemy %1").arg(id));
        else
            CQtTrace::Line(QStringLiteral("tree friend %1 %2").arg(id).arg(state ? "online" : "offline"));
    }
    m_rows = std::move(rows);
}

void CTraceChatView::Show() {
    // Read before the inner call, as afterwards a repeated Show would look like a change.
    const bool was = m_inner.IsVisible();
    m_inner.Show();
    if (!was) CQtTrace::Line(QStringLiteral("chat window %1 shown").arg(m_id));
}

void CTraceChatView::Hide() {
    const bool was = m_inner.IsVisible();
    m_inner.Hide();
    if (was) CQtTrace::Line(QStringLiteral("chat window %1 hidden").arg(m_id));
}

void CTraceChatView::AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) {
    m_inner.AppendMessage(header, body, style);
    // One line per chat line: the body's own line breaks become spaces.
    QString text = CQtTrace::Gbk(body);
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    CQtTrace::Line(QStringLiteral("chat line %1 ").arg(m_id) + text);
}

IChatView& CTraceChatViews::MakeChatView(int32_t friendId) {
    IChatView& inner = m_inner.MakeChatView(friendId);
    if (!CQtTrace::On()) return inner;
    auto& slot = m_views[friendId];
    // A second call for the same friend destroys the earlier wrapper, so references to that one
    // end here.
    slot = std::make_unique<CTraceChatView>(friendId, inner);
    return *slot;
}

}  // namespace zq
