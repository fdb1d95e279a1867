#pragma once
#include <QPointer>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QUrl>
#include <functional>
#include <string>

#include "ui/messaging/chat_text_style.h"
#include "ui/messaging/face_manager.h"
#include "frontends/qt/shell/qt_event_loop.h"
#include "frontends/qt/shell/skin_scroll_bar_view.h"
#include "ui/shell/skin_scroll_bar.h"

namespace zq {

class CFacePictures;

// The read-only conversation display of the chat window and the history viewer: headers and bodies
// appended through the program's CFaceManager, emoticons as document images (the clipboard is never
// used), links opened on a left press, the skinned scroll bar beside it.
//
// The skinned bar (control id 10124) is a sibling: a child of the display's parent, kept 16 pixels wide
// one pixel to the right of the display whenever the display moves or is resized.
class CRichEditCtrlEx : public QTextBrowser, public IRichTextDisplay, private IScrollTarget {
    Q_OBJECT
public:
    static constexpr int kScrollBarId = 10124;
    static constexpr int kWheelLines = 3;
    // Gets the URL of a link to open; true when it was opened.
    using LinkOpener = std::function<bool(const QUrl&)>;

    explicit CRichEditCtrlEx(QWidget* parent = nullptr);
    ~CRichEditCtrlEx() override;

    void AppendMessage(const std::string& gbkHeader, const std::string& gbkBody, const ChatTextStyle& style);
    void AppendPart(const std::string& gbkText, const ChatTextStyle& style, bool isHeader);
    // Empties the text and its links and resets the scroll state.
    void Clear();
    bool TakeRightClick();  // the right-button flag, read and cleared
    bool HasSelectionText() const;
    void CopySelection();  // the context menu's "复制"
    // The selection as plain text, pictures as their codes.
    QString SelectionText() const;

    // Defaults: the program's faces, and QDesktopServices for links.
    void SetFaces(const CFaceManager* faces, const CFacePictures* pictures);
    void SetLinkOpener(LinkOpener opener) { m_opener = std::move(opener); }
    // Only http:// and https:// links (and www. ones, as http://) reach the opener; false for the rest.
    bool OpenLink(const QString& linkText);

    CSkinScrollBarView* ScrollBarView() const { return m_bar; }
    bool ScrollBarShown() const { return m_barShown; }
    void PlaceScrollBar();
    void UpdateScrollBar();

    // IRichTextDisplay: the formatter's side. Edits go through a cursor of their own at the end of the
    // document, so a selection the user holds survives a message arriving.
    void SetReadOnly(bool readOnly) override;
    void CaretToEnd() override;
    bool LastLineEmpty() const override;
    void SetCharFormat(const ChatTextStyle& style) override;
    void SetParagraphIndent(int twips) override;
    void ReplaceSelection(const std::string& gbk) override;
    void InsertPicture(int entry, const ChatTextStyle& style) override;
    bool EndOutOfView() override;
    void PostScrollToBottom() override;

    // The character format a style maps onto; the paragraph indent's property holds the twips.
    static QTextCharFormat CharFormatFor(const ChatTextStyle& style);
    static constexpr int kIndentTwipsProperty = QTextFormat::UserProperty + 1;
    static constexpr int kFaceEntryProperty = QTextFormat::UserProperty + 2;
    static constexpr int kFaceCodeProperty = QTextFormat::UserProperty + 3;
    static QString FaceResourceName(int entry);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    QMimeData* createMimeDataFromSelection() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OnVScroll(int code, int pos) override;
    void InvalidateTarget() override;
    void MakeScrollBar();
    const CFaceManager& Faces();
    void InsertPlain(const QString& text);
    void EndEdit();

    CQtEventLoop m_loop;  // the skinned bar's timers
    bool m_rightClick = false;
    QPointer<CSkinScrollBarView> m_bar;
    bool m_barShown = false;
    const CFaceManager* m_faces = nullptr;
    const CFacePictures* m_pictures = nullptr;
    LinkOpener m_opener;
    QTextCursor m_end;
    QTextCharFormat m_format;
    bool m_scrollPosted = false;
    bool m_editing = false;
};

}  // namespace zq
