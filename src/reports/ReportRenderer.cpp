/*
 * Draws each kind of report object with a painter whose units are millimetres, and measures how
 * tall an object's text must be. Text goes through one path. isolatedText wraps the values that
 * have their own direction in Unicode isolates. layOut then splits the text into paragraphs and
 * breaks lines with QTextLayout in hundredths of a millimetre. paintText scales the painter down
 * by the same factor, so textHeight and painting agree on every line break. paintObject saves and
 * restores the painter around each object, so pens, clips and transforms set for one object do not
 * reach the next.
 */
#include "ReportRenderer.h"

#include "Code128.h"
#include "PdfTextLayer.h"

#include <QPainter>
#include <QTextLayout>

#include <memory>

namespace reports {

namespace {

// Text is laid out in hundredths of a millimetre so that a line breaks at the same place on
// every device, whatever its resolution.
constexpr double kUnits = 100.0;

using Layouts = std::vector<std::unique_ptr<QTextLayout>>;

// The template's direction where it fixes one; otherwise the paragraph's first strong character
// decides, as the bidirectional algorithm does, and text without a letter reads left to right.
Qt::LayoutDirection paragraphDirection(const QString &paragraph, TextDirection fixed)
{
    switch (fixed) {
    case TextDirection::LeftToRight: return Qt::LeftToRight;
    case TextDirection::RightToLeft: return Qt::RightToLeft;
    case TextDirection::Auto: break;
    }
    return paragraph.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

QTextOption textOption(const TextStyle &s, Qt::LayoutDirection direction)
{
    Qt::Alignment align = Qt::AlignLeft;
    switch (s.hAlign) {
    case HAlign::Auto:
        // Templates made before the direction followed the text place such objects on the left;
        // only a fixed right-to-left direction moves them to the right.
        align = s.direction == TextDirection::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        break;
    case HAlign::Left: align = Qt::AlignLeft; break;
    case HAlign::Right: align = Qt::AlignRight; break;
    case HAlign::Center: align = Qt::AlignHCenter; break;
    case HAlign::Justify: align = Qt::AlignJustify; break;
    }
    // AlignAbsolute makes Left and Right mean the sides of the box rather than the start and end
    // of the text, so a right-to-left paragraph aligned Left still sits on the left.
    QTextOption option(align | Qt::AlignAbsolute);
    option.setTextDirection(direction);
    // When wrapping is on, a word is split only if it alone is wider than the line.
    option.setWrapMode(s.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    return option;
}

// The text with each of its own-direction values between a first-strong isolate and its pop,
// closed and opened again around line breaks, since a paragraph ends every isolate.
QString isolatedText(const ReportObject &o)
{
    if (o.ownDirection.empty())
        return o.text;
    // U+2068 is the first-strong isolate and U+2069 pops it, as the Unicode bidirectional
    // algorithm defines them.
    constexpr QChar open(0x2068);
    constexpr QChar close(0x2069);
    QString out;
    int from = 0;
    for (const TextRange &r : o.ownDirection) {
        // Each range is clamped into the text and after the previous range, so overlapping or
        // overlong ranges never repeat text or run past its end. For example, in a 10-character
        // text, start 8 with length 5 becomes 8..10.
        const int start = qBound(from, r.start, int(o.text.size()));
        const int end = qBound(start, r.start + r.length, int(o.text.size()));
        out += QStringView(o.text).mid(from, start - from);
        QString value = o.text.mid(start, end - start);
        // For example, a value "a\nb" ends up as isolate-a-pop, line break, isolate-b-pop, so each
        // paragraph, laid out on its own, still holds a balanced isolate.
        value.replace(QLatin1Char('\n'), QString(close) + QLatin1Char('\n') + open);
        out += open + value + close;
        from = end;
    }
    out += QStringView(o.text).mid(from);
    return out;
}

// Lays the text out at the given width (in layout units); returns the height used.
double layOut(const QString &text, const TextStyle &style, double width, Layouts *layouts)
{
    const QFont font = ReportRenderer::layoutFont(style);
    double y = 0;
    // Each paragraph gets its own layout and direction; a trailing "\r" is dropped so that CRLF
    // line ends leave no stray character.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString paragraph : paragraphs) {
        if (paragraph.endsWith(QLatin1Char('\r')))
            paragraph.chop(1);
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(textOption(style, paragraphDirection(paragraph, style.direction)));
        layout->setCacheEnabled(true);
        layout->beginLayout();
        // Lines stack across paragraphs: each one starts where the previous ended, after its
        // height plus its leading.
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height() + line.leading();
        }
        layout->endLayout();
        layouts->push_back(std::move(layout));
    }
    return y;
}

} // namespace

QFont ReportRenderer::layoutFont(const TextStyle &style)
{
    QFont font(style.fontFamily);
    // Points are converted to layout units as pt × 25.4/72 × 100; 10 pt gives 3.528 mm, or 353
    // units. The minimum of 1 keeps a zero or tiny size valid.
    font.setPixelSize(qMax(1, qRound(style.fontSize * 25.4 / 72.0 * kUnits)));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    // Without hinting, glyph advances scale linearly and do not depend on the device, which keeps
    // line breaks the same everywhere.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double ReportRenderer::textHeight(const ReportObject &object)
{
    Layouts layouts;
    // This is the width inside the padding, in layout units, and never negative; a 40 mm box gives
    // 39 mm, or 3900 units.
    const double width = qMax(0.0, object.rect.width() - 2 * kPadding) * kUnits;
    // The result is converted back to millimetres with the padding added twice; 800 units of lines
    // give 8 mm + 1 mm = 9 mm.
    return layOut(isolatedText(object), object.style, width, &layouts) / kUnits + 2 * kPadding;
}

void ReportRenderer::paintObject(QPainter &painter, const ReportObject &o,
                                 PdfTextLayer *textLayer)
{
    painter.save();
    switch (o.kind) {
    case ObjectKind::Text:
        if (o.fill.isValid())
            painter.fillRect(o.rect, o.fill);
        paintText(painter, o, textLayer);
        paintFrames(painter, o);
        break;
    case ObjectKind::Picture:
        if (o.fill.isValid())
            painter.fillRect(o.rect, o.fill);
        if (!o.image.isNull()) {
            QRectF target = o.rect;
            // The image is scaled to fit inside the box keeping its proportions, then centred; a
            // 200×100 image in a 50×50 mm box becomes 50×25 mm.
            if (o.keepAspect) {
                QSizeF size = o.image.size();
                size.scale(o.rect.size(), Qt::KeepAspectRatio);
                target = QRectF(QPointF(), size);
                target.moveCenter(o.rect.center());
            }
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, o.image);
        }
        paintFrames(painter, o);
        break;
    case ObjectKind::Line:
        painter.setRenderHint(QPainter::Antialiasing);
        // FlatCap makes the line end exactly at the box's top-left and bottom-right corners.
        painter.setPen(QPen(o.frameColor, o.frameWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(o.rect.topLeft(), o.rect.bottomRight());
        break;
    case ObjectKind::Rectangle: {
        // A rectangle is framed on every side whatever its flags, so a copy gets FrameAll and o
        // stays unchanged.
        ReportObject framed = o;
        framed.frames = FrameAll;
        if (o.fill.isValid())
            painter.fillRect(o.rect, o.fill);
        paintFrames(painter, framed);
        break;
    }
    case ObjectKind::Barcode:
        if (o.fill.isValid())
            painter.fillRect(o.rect, o.fill);
        paintBarcode(painter, o, textLayer);
        paintFrames(painter, o);
        break;
    }
    painter.restore();
}

void ReportRenderer::paintText(QPainter &painter, const ReportObject &o,
                               PdfTextLayer *textLayer)
{
    if (o.text.isEmpty())
        return;
    const QRectF inner = o.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    Layouts layouts;
    const double height = layOut(isolatedText(o), o.style, qMax(0.0, inner.width()) * kUnits,
                                 &layouts);
    double top = 0;
    const double room = inner.height() * kUnits;
    // The offset is in layout units; with 1000 units of room and 600 of text, Center gives 200.
    // Text taller than the room gets a negative offset, and the clip cuts it.
    if (o.style.vAlign == VAlign::Center)
        top = (room - height) / 2;
    else if (o.style.vAlign == VAlign::Bottom)
        top = room - height;
    painter.save();
    // The clip covers the whole box, padding included, and intersects any clip the caller has
    // already set.
    painter.setClipRect(o.rect, Qt::IntersectClip);
    painter.translate(inner.topLeft());
    // After scaling, one unit is 0.01 mm, the same units layOut used.
    painter.scale(1 / kUnits, 1 / kUnits);
    painter.setPen(o.style.color);
    for (const auto &layout : layouts) {
        layout->draw(&painter, QPointF(0, top));
        // The text layer sees each layout as it is drawn, under the same transform.
        if (textLayer)
            textLayer->noteDrawn(*layout);
    }
    painter.restore();
}

void ReportRenderer::paintBarcode(QPainter &painter, const ReportObject &o,
                                  PdfTextLayer *textLayer)
{
    const std::vector<int> widths = Code128::moduleWidths(o.text);
    QRectF bars = o.rect;
    if (o.showText && !o.text.isEmpty()) {
        ReportObject caption = o;
        caption.kind = ObjectKind::Text;
        caption.style.hAlign = HAlign::Center;
        // The caption is always one centred left-to-right line.
        caption.style.direction = TextDirection::LeftToRight;
        caption.style.wordWrap = false;
        // The caption takes at most half the box's height, at its bottom, and the bars fill the
        // space above it.
        const double h = qMin(textHeight(caption), o.rect.height() / 2);
        caption.rect = QRectF(o.rect.left(), o.rect.bottom() - h, o.rect.width(), h);
        bars.setBottom(caption.rect.top());
        paintText(painter, caption, textLayer);
    }
    // With no module widths there are no bars, although the caption may already have been drawn.
    if (widths.empty())
        return;
    int modules = 0;
    for (int w : widths)
        modules += w;
    // Ten modules of quiet zone on either side keep the bars readable next to other objects.
    const double module = bars.width() / (modules + 20);
    // A 100 mm box with 80 modules gives 100 / (80 + 20) = 1 mm per module, and the bars start 10
    // mm from the left.
    double x = bars.left() + 10 * module;
    for (size_t i = 0; i < widths.size(); ++i) {
        const double w = widths[i] * module;
        // The widths alternate bar and space, starting with a bar, so only the even entries are
        // filled.
        if (i % 2 == 0)
            painter.fillRect(QRectF(x, bars.top(), w, bars.height()), o.style.color);
        x += w;
    }
}

void ReportRenderer::paintFrames(QPainter &painter, const ReportObject &o)
{
    // Nothing is drawn without frame flags or with a width of zero or less.
    if (!o.frames || o.frameWidth <= 0)
        return;
    painter.setPen(QPen(o.frameColor, o.frameWidth, Qt::SolidLine, Qt::SquareCap));
    const QRectF r = o.rect;
    // When all four sides are set, one rectangle is drawn instead of four lines. Otherwise
    // SquareCap extends each line by half the pen width so that neighbouring sides meet at the
    // corners.
    if ((o.frames & FrameAll) == FrameAll) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        return;
    }
    if (o.frames & FrameLeft)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frames & FrameTop)
        painter.drawLine(r.topLeft(), r.topRight());
    if (o.frames & FrameRight)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (o.frames & FrameBottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace reports
