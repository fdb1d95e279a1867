/*
 * Shows a conversation as one growing text document. A message goes to the face manager, which
 * works through the display's formatter methods: they insert text, links and pictures through
 * m_end, a cursor apart from the user's selection. Pictures are stored as resource names, loaded
 * on demand by loadResource and turned back into codes when copied. The native vertical scroll bar
 * is hidden but keeps the real position; the skinned sibling bar mirrors it and sends its scroll
 * codes back.
 */
#include "frontends/qt/messaging/rich_edit_ctrl_ex.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "frontends/qt/messaging/face_pictures.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/scroll_area_target.h"
#include "frontends/qt/shell/skin_scroll_bar_view.h"

namespace zq {
namespace {

constexpr const char* kCjkFamily = "WenQuanYi Micro Hei";
constexpr const char* kFaceScheme = "zqface";
// Counted in GBK bytes before decoding, so at most 15 two-byte characters fit.
constexpr size_t kMaxFaceBytes = 31;
// Heights and colours arrive from peers: kept within what a display can lay out.
constexpr int kMinTwips = 20;
// Twips are twentieths of a point: the two limits amount to 1 and 100 points.
constexpr int kMaxTwips = 2000;

const QString& SkinFace() {
    static const QString face = QString::fromUtf8("宋体");
    return face;
}

// What the automatic URL detection marks as a link.
const QRegularExpression& LinkPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("(?:\\b(?:https?|ftp|file|mailto|news|telnet|gopher|nntp|wais|prospero):|\\bwww\\.)"
                       "[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%\\\\]+"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// QColor is invalid with a component outside 0 to 255; a 300 becomes 255 here.
QColor Colour(const SkinRgb& c) {
    return QColor(std::clamp(c.r, 0, 255), std::clamp(c.g, 0, 255), std::clamp(c.b, 0, 255));
}

}  // namespace

CRichEditCtrlEx::CRichEditCtrlEx(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    // Qt follows no link by itself: a press goes through OpenLink, which filters the address.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);  // a conversation only grows; nothing to undo
    setContextMenuPolicy(Qt::PreventContextMenu);  // the owner polls the right-click flag
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font(kCjkFamily);
    font.setPointSize(9);
    setFont(font);
    // One step is one line of the default font, the unit that wheelEvent multiplies by
    // kWheelLines.
    verticalScrollBar()->setSingleStep(QFontMetrics(font).lineSpacing());
    m_end = QTextCursor(document());
    m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    QScrollBar* native = verticalScrollBar();
    connect(native, &QScrollBar::rangeChanged, this, [this] { UpdateScrollBar(); });
    connect(native, &QScrollBar::valueChanged, this, [this] { UpdateScrollBar(); });
    MakeScrollBar();
}

CRichEditCtrlEx::~CRichEditCtrlEx() {
    verticalScrollBar()->disconnect(this);  // no bar updates while the members go
    // The bar is a child of the parent widget, so it would outlive the display and m_loop if it
    // were not deleted here. If the parent has already deleted it, the QPointer is null and this
    // does nothing.
    delete m_bar.data();  // its presenter runs on m_loop
}

// Runs at construction and on every change of parent. Without a parent nothing can hold the
// sibling, so the bar goes; otherwise the existing bar moves over or a new one is made. It is left
// hidden with m_barShown false, so that UpdateScrollBar sees a change and shows it when there is
// enough to scroll.
void CRichEditCtrlEx::MakeScrollBar() {
    QWidget* owner = parentWidget();
    if (!owner) {
        delete m_bar.data();
        m_barShown = false;
        return;
    }
    if (m_bar) {
        m_bar->setParent(owner);
    } else {
        m_bar = new CSkinScrollBarView(m_loop, owner);
        m_bar->setProperty("controlId", kScrollBarId);
        m_bar->Bar().Create(1, this);
    }
    m_bar->hide();
    m_barShown = false;
    PlaceScrollBar();
    UpdateScrollBar();
}

// The program's faces are looked up on first use only. Both pointers are set together, which is
// why loadResource calls this before it reads m_pictures.
const CFaceManager& CRichEditCtrlEx::Faces() {
    if (!m_faces) {
        m_faces = &ProgramFaces();
        m_pictures = &ProgramFacePictures();
    }
    return *m_faces;
}

// The text is emptied because its pictures and codes came from the former catalogue. With null
// faces, the next call of Faces() puts the program's faces and pictures back.
void CRichEditCtrlEx::SetFaces(const CFaceManager* faces, const CFacePictures* pictures) {
    m_faces = faces;
    m_pictures = pictures;
    document()->clear();  // drops the cached pictures with the text
    Clear();
}

void CRichEditCtrlEx::AppendMessage(const std::string& gbkHeader, const std::string& gbkBody,
                                    const ChatTextStyle& style) {
    Faces().AppendMessage(*this, gbkHeader, gbkBody, style);
}

void CRichEditCtrlEx::AppendPart(const std::string& gbkText, const ChatTextStyle& style, bool isHeader) {
    Faces().AppendPart(*this, gbkText, style, isHeader);
}

void CRichEditCtrlEx::Clear() {
    clear();
    m_end = QTextCursor(document());
    verticalScrollBar()->setValue(0);
    UpdateScrollBar();
}

// Reading resets the flag, so a right-click is reported once however often the owner polls.
bool CRichEditCtrlEx::TakeRightClick() {
    const bool was = m_rightClick;
    m_rightClick = false;
    return was;
}

bool CRichEditCtrlEx::HasSelectionText() const { return textCursor().hasSelection(); }

// Walks the blocks and clips each fragment to the selection. With a selection from 12 to 20, a
// fragment at position 10 of length 5 gives start 12 and end 15, so mid(2, 3) is taken. A
// selection that ends exactly at the start of a block still includes the line break before it.
QString CRichEditCtrlEx::SelectionText() const {
    const QTextCursor selection = textCursor();
    if (!selection.hasSelection()) return {};
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from) text += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), from);
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (start >= end) continue;
            const QString part = fragment.text().mid(start - fragment.position(), end - start);
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QString code = format.property(kFaceCodeProperty).toString();
                // Equal pictures side by side can share one fragment with one replacement
                // character each, so the code is written once per character.
                for (QChar c : part) text += c == QChar::ObjectReplacementCharacter ? code : QString(c);
            } else {
                text += part;
            }
        }
    }
    return text;
}

void CRichEditCtrlEx::CopySelection() {
    if (!HasSelectionText()) return;
    QApplication::clipboard()->setText(SelectionText());
}

// Qt calls this for its own copying and dragging, so pictures come out as codes there too.
QMimeData* CRichEditCtrlEx::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(SelectionText());
    return data;
}

bool CRichEditCtrlEx::OpenLink(const QString& linkText) {
    const QString lower = linkText.toLower();
    QString address;
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        address = linkText;
    else if (lower.startsWith(QLatin1String("www.")))
        address = QStringLiteral("http://") + linkText;
    // Anything else (file:, mailto:, a path, a program) is never handed to the system.
    if (address.isEmpty()) return false;
    // The parsed address is checked again: a bare scheme passes the prefix test but has no host
    // and is refused.
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = m_opener && m_opener(url);
    QApplication::restoreOverrideCursor();
    return opened;
}

// Entry 12 is named zqface:12; loadResource reads the number back from the path of that URL.
QString CRichEditCtrlEx::FaceResourceName(int entry) {
    return QString::fromLatin1(kFaceScheme) + QLatin1Char(':') + QString::number(entry);
}

QVariant CRichEditCtrlEx::loadResource(int type, const QUrl& name) {
    // Only the catalogue's pictures: a display never reads files or the network.
    if (type != QTextDocument::ImageResource || name.scheme() != QLatin1String(kFaceScheme)) return {};
    Faces();
    bool ok = false;
    const int entry = name.path().toInt(&ok);
    if (!ok || !m_pictures) return {};
    const QImage picture = m_pictures->Picture(entry);
    if (picture.isNull()) return {};
    return picture;
}

// ---- the formatter's side ----

void CRichEditCtrlEx::SetReadOnly(bool readOnly) {
    // The user can never type into the display; appends go through a cursor of their own, which the
    // read-only flag does not stop. A writable spell is one edit, laid out once.
    if (!readOnly && !m_editing) {
        m_end.beginEditBlock();
        m_editing = true;
    } else if (readOnly) {
        EndEdit();
    }
}

// m_editing keeps begin and end paired: EndOutOfView may have closed the block before the
// formatter sets read-only again, and a second end must not follow.
void CRichEditCtrlEx::EndEdit() {
    if (!m_editing) return;
    m_editing = false;
    m_end.endEditBlock();
}

void CRichEditCtrlEx::CaretToEnd() { m_end.movePosition(QTextCursor::End); }

// A block's length counts its separator, so 1 means a line without characters.
bool CRichEditCtrlEx::LastLineEmpty() const { return document()->lastBlock().length() <= 1; }

// A named face comes first with the CJK family behind it, which supplies the characters the face
// lacks.
QTextCharFormat CRichEditCtrlEx::CharFormatFor(const ChatTextStyle& style) {
    QTextCharFormat format;
    const QString face = CQtSkinCanvas::FromGbk(style.m_face.substr(0, std::min(style.m_face.size(), kMaxFaceBytes)));
    if (face.isEmpty() || face == SkinFace())
        format.setFontFamilies(QStringList{QString::fromLatin1(kCjkFamily)});
    else
        format.setFontFamilies(QStringList{face, QString::fromLatin1(kCjkFamily)});
    // A height of 180 twips gives 9 points; a height of 5 is raised to 20 and gives 1 point.
    format.setFontPointSize(std::clamp(style.m_height, kMinTwips, kMaxTwips) / 20.0);
    format.setForeground(Colour(style.m_colour));
    if (style.m_background == kSkinWhite)
        format.clearBackground();  // the display's own background
    else
        format.setBackground(Colour(style.m_background));
    format.setFontWeight(style.m_bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.m_italic);
    format.setFontUnderline(style.m_underline);
    format.setAnchor(false);
    return format;
}

void CRichEditCtrlEx::SetCharFormat(const ChatTextStyle& style) {
    // The format is also kept, because InsertPlain passes it with each plain piece; text after a
    // link would otherwise take on the link's look.
    m_format = CharFormatFor(style);
    m_end.setCharFormat(m_format);
}

void CRichEditCtrlEx::SetParagraphIndent(int twips) {
    QTextBlockFormat block = m_end.blockFormat();
    // An inch has 1440 twips: at 96 dpi an indent of 300 gives a margin of 20 pixels. The property
    // keeps the twips themselves, free of the resolution.
    block.setLeftMargin(twips * logicalDpiX() / 1440.0);
    block.setProperty(kIndentTwipsProperty, twips);
    m_end.setBlockFormat(block);
}

// The text goes in at m_end and leaves the user's selection alone. CR LF pairs are replaced first;
// in the other order each pair would become two line breaks.
void CRichEditCtrlEx::ReplaceSelection(const std::string& gbk) {
    QString text = CQtSkinCanvas::FromGbk(gbk);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    InsertPlain(text);
}

// Splits the text into plain pieces and links, with `at` marking the end of what is already
// inserted. For a link from 4 up to 12 in a text of 15 characters, it inserts 0 to 4 plain, then
// the link, then 12 to 15 plain.
void CRichEditCtrlEx::InsertPlain(const QString& text) {
    int at = 0;
    QRegularExpressionMatchIterator links = LinkPattern().globalMatch(text);
    while (links.hasNext()) {
        const QRegularExpressionMatch link = links.next();
        if (link.capturedStart() > at) m_end.insertText(text.mid(at, link.capturedStart() - at), m_format);
        QTextCharFormat linkFormat = m_format;
        linkFormat.setAnchor(true);
        linkFormat.setAnchorHref(link.captured());
        linkFormat.setFontUnderline(true);
        linkFormat.setForeground(QColor(0, 0, 255));
        m_end.insertText(link.captured(), linkFormat);
        at = link.capturedEnd();
    }
    if (at < text.size()) m_end.insertText(at == 0 ? text : text.mid(at), m_format);
}

void CRichEditCtrlEx::InsertPicture(int entry, const ChatTextStyle& style) {
    const CFaceCatalog& catalog = Faces().Catalog();
    QTextImageFormat picture;
    picture.merge(CharFormatFor(style));
    picture.setName(FaceResourceName(entry));
    picture.setWidth(catalog.PictureWidth());
    picture.setHeight(catalog.PictureHeight());
    picture.setProperty(kFaceEntryProperty, entry);
    // An entry outside the catalogue is still inserted but carries no code, so it copies as
    // nothing.
    if (entry >= 0 && entry < catalog.EntryCount()) {
        const FaceEntry& face = catalog.Entry(entry);
        picture.setProperty(kFaceCodeProperty, CQtSkinCanvas::FromGbk(face.m_code.empty() ? face.m_code1 : face.m_code));
    }
    m_end.insertImage(picture);
    m_end.movePosition(QTextCursor::End);
}

// The caret rectangle is in viewport coordinates: in a view 200 pixels high, a bottom of 200 is
// already outside. Inserts that follow are separate edits until SetReadOnly(false) opens a new
// block.
bool CRichEditCtrlEx::EndOutOfView() {
    EndEdit();  // the layout must include what was just added
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    const QRect caret = cursorRect(end);
    return caret.top() < 0 || caret.bottom() >= viewport()->height();
}

// Several calls before the event loop runs cause a single scroll. The maximum is read only when
// the timer fires, so it covers text added in between.
void CRichEditCtrlEx::PostScrollToBottom() {
    if (m_scrollPosted) return;
    m_scrollPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_scrollPosted = false;
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
}

// ---- input ----

void CRichEditCtrlEx::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_rightClick = false;
        const QString link = anchorAt(event->position().toPoint());
        if (!link.isEmpty()) OpenLink(link);
    }
    QTextBrowser::mousePressEvent(event);
}

void CRichEditCtrlEx::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) m_rightClick = true;
    QTextBrowser::mouseReleaseEvent(event);
}

void CRichEditCtrlEx::wheelEvent(QWheelEvent* event) {
    // The amount of the turn does not matter, only its sign. A purely horizontal turn scrolls
    // nothing but is accepted as well.
    const int turn = event->angleDelta().y();
    if (turn != 0) {
        const auto action = turn > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
        for (int i = 0; i < kWheelLines; ++i) verticalScrollBar()->triggerAction(action);
    }
    event->accept();  // not passed on
}

// ---- the skinned scroll bar ----

void CRichEditCtrlEx::PlaceScrollBar() {
    if (!m_bar) return;
    const QRect g = geometry();
    // As a sibling, the bar is placed in the parent's coordinates: a display at x 10 and 300 wide
    // puts it at 311, one pixel clear.
    m_bar->setGeometry(g.x() + g.width() + 1, g.y(), CSkinScrollBar::kBarWidth, g.height());
}

void CRichEditCtrlEx::UpdateScrollBar() {
    if (!m_bar) return;
    const QScrollBar* native = verticalScrollBar();
    // The range as the platform keeps it: the position runs to max - page + 1.
    const int page = native->pageStep();
    const int min = native->minimum();
    const int max = native->maximum() + page - 1;
    // The bar needs a native range of at least 11. With a page of 50, a native 0 to 10 gives max
    // 59, below the required 60, and no bar; 0 to 11 gives 60 and shows it.
    const bool valid = min >= 0 && max > 0 && page > 0 && min < max && max - min >= page + 10;
    if (valid) {
        m_bar->Bar().SetRange(min, max, page, true);
        m_bar->Bar().SetPos(native->value(), true);
    }
    // The state is noted even while the display is hidden; showEvent applies it later.
    if (valid != m_barShown) {
        m_barShown = valid;
        m_bar->Bar().ShowBar(valid && !isHidden());
    }
}

void CRichEditCtrlEx::OnVScroll(int code, int pos) {
    ApplyScrollCode(*verticalScrollBar(), code, pos);
    // Needed when the native value did not change, as no signal then puts the skinned thumb back
    // in place.
    UpdateScrollBar();
}

void CRichEditCtrlEx::InvalidateTarget() { viewport()->update(); }

void CRichEditCtrlEx::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    PlaceScrollBar();
    UpdateScrollBar();
    // After a resize the view goes to the newest text, wherever it stood. The jump waits for the
    // event loop, and passing through the minimum makes the value change even if it was already at
    // the maximum.
    QTimer::singleShot(0, this, [this] {
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
}

void CRichEditCtrlEx::moveEvent(QMoveEvent* event) {
    QTextBrowser::moveEvent(event);
    PlaceScrollBar();
}

void CRichEditCtrlEx::showEvent(QShowEvent* event) {
    QTextBrowser::showEvent(event);
    if (m_bar) m_bar->setVisible(m_barShown);
}

void CRichEditCtrlEx::hideEvent(QHideEvent* event) {
    QTextBrowser::hideEvent(event);
    // isHidden() is false when only an ancestor is hidden; the sibling bar then vanishes with
    // their common parent and needs no call.
    if (m_bar && isHidden()) m_bar->hide();
}

bool CRichEditCtrlEx::event(QEvent* event) {
    const bool handled = QTextBrowser::event(event);
    // Qt sends this event after the change, so parentWidget() already gives the new parent.
    if (event->type() == QEvent::ParentChange) MakeScrollBar();
    return handled;
}

}  // namespace zq
