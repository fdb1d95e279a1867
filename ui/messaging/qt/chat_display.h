/*
 * Shows a conversation as appended paragraphs in a read-only text browser, converting each GBK
 * header and body to Unicode. It also remembers a right click until the window asks for it, as the
 * browser's own context menu is switched off.
 */
#pragma once
// The conversation display the chat window and the history viewer use. A plain stand-in until the
// rich display lands: same calls, no emoticon pictures.

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTextBrowser>
#include <string>

#include "ui/messaging/chat_text_style.h"
#include "ui/shell/qt/qt_skin_canvas.h"

namespace zq {

class CChatDisplayStandIn : public QTextBrowser {
public:
    explicit CChatDisplayStandIn(QWidget* parent = nullptr) : QTextBrowser(parent) {
        setReadOnly(true);
        setOpenLinks(false);
        setContextMenuPolicy(Qt::NoContextMenu);
    }
    // An empty header adds no paragraph, and the style is ignored.
    void AppendMessage(const std::string& gbkHeader, const std::string& gbkBody, const ChatTextStyle& style) {
        (void)style;
        if (!gbkHeader.empty()) append(CQtSkinCanvas::FromGbk(gbkHeader).toHtmlEscaped());
        QString body = CQtSkinCanvas::FromGbk(gbkBody);
        body.replace("\r\n", "\n");
        // Escaping comes before the line breaks are turned into tags; the other way round the tags
        // would be escaped too.
        append(body.toHtmlEscaped().replace("\n", "<br>"));
    }
    void Clear() { clear(); }
    // Reading clears the flag, so one right click is reported once.
    bool TakeRightClick() { return std::exchange(m_rightClick, false); }
    bool HasSelectionText() const { return textCursor().hasSelection(); }
    void CopySelection() { copy(); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A left press drops a right click that nobody has asked for yet.
        if (event->button() == Qt::LeftButton) m_rightClick = false;
        QTextBrowser::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) m_rightClick = true;
        QTextBrowser::mouseReleaseEvent(event);
    }

private:
    bool m_rightClick = false;
};

using CChatDisplay = CChatDisplayStandIn;

}  // namespace zq
