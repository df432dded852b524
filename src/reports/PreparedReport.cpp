/*
 * Draws, prints, searches, exports and stores the pages of a prepared report. paintPage is the one
 * drawing path: renderPage, exportPdf and print each open a painter on their own device and hand
 * paintPage a target rectangle in device units, onto which it maps the page's millimetres. Only
 * exportPdf passes a PdfTextLayer, which notes the text as it is painted and is given the file
 * only after painter.end() has finished it. toBytes and fromBytes keep a versioned binary form
 * through writeObject and readObject, and fromBytes replaces pages and outline only when the whole
 * stream has read cleanly.
 */
#include "PreparedReport.h"

#include "PdfTextLayer.h"
#include "ReportRenderer.h"

#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace reports {

namespace {

constexpr quint32 kMagic = 0x434c5250; // "CLRP"
// Version 1 stored a right-to-left flag where version 2 stores the text direction; version 2
// also stores the values that read in their own direction, version 3 the outline.
constexpr quint16 kVersion = 3;

// ExactMatch keeps the page at its own millimetre size instead of letting it become a named paper
// size with nearly the same dimensions.
QPageSize pageSizeOf(const PreparedPage &page)
{
    return QPageSize(page.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

// The field order must stay in step with readObject for the current version, since the stream
// carries no field names.
void writeObject(QDataStream &out, const ReportObject &o)
{
    const TextStyle &s = o.style;
    out << qint32(o.kind) << o.name << o.rect << o.text << s.fontFamily << s.fontSize << s.bold
        << s.italic << s.underline << s.color << qint32(s.hAlign) << qint32(s.vAlign)
        << qint32(s.direction) << s.wordWrap << o.autoHeight << o.fill << qint32(o.frames)
        << o.frameWidth << o.frameColor << o.keepAspect << o.showText << o.image;
    // The own-direction ranges follow as a count and then start/length pairs.
    out << quint32(o.ownDirection.size());
    for (const TextRange &r : o.ownDirection)
        out << qint32(r.start) << qint32(r.length);
}

// Reads the fields in the order that writeObject wrote them for the given version. On a bad value
// it sets ReadCorruptData, which ends the callers' loops and makes fromBytes return false.
void readObject(QDataStream &in, quint16 version, ReportObject &o)
{
    TextStyle &s = o.style;
    qint32 kind = 0, hAlign = 0, vAlign = 0, direction = 0, frames = 0;
    in >> kind >> o.name >> o.rect >> o.text >> s.fontFamily >> s.fontSize >> s.bold >> s.italic
        >> s.underline >> s.color >> hAlign >> vAlign;
    if (version == 1) {
        // Without the flag the old pages forced left to right, which put Arabic in the wrong
        // order; they now read in the text's own direction.
        bool rightToLeft = false;
        in >> rightToLeft;
        // An old false flag becomes Auto, not LeftToRight, so that the text's own letters decide
        // its direction.
        direction = qint32(rightToLeft ? TextDirection::RightToLeft : TextDirection::Auto);
    } else {
        in >> direction;
    }
    in >> s.wordWrap >> o.autoHeight >> o.fill >> frames >> o.frameWidth >> o.frameColor
        >> o.keepAspect >> o.showText >> o.image;
    if (version >= 2) {
        quint32 ranges = 0;
        in >> ranges;
        // Checking the status also stops the loop when a corrupt count is larger than the data,
        // because reading past the end changes the status.
        for (quint32 i = 0; i < ranges && in.status() == QDataStream::Ok; ++i) {
            qint32 start = 0, length = 0;
            in >> start >> length;
            // The sum is taken in 64 bits so that a huge start plus a length cannot wrap around.
            // For a 10-character text, start 8 and length 3 give 11, which is greater than 10 and
            // rejected.
            if (start < 0 || length < 0 || qint64(start) + length > o.text.size()) {
                in.setStatus(QDataStream::ReadCorruptData);
                return;
            }
            o.ownDirection.push_back({start, length});
        }
    }
    // The enums are checked against their last value only after every field has been read, so that
    // no out-of-range number is ever cast into an enum.
    if (kind < 0 || kind > int(ObjectKind::Barcode) || hAlign < 0
        || hAlign > int(HAlign::Justify) || vAlign < 0 || vAlign > int(VAlign::Bottom)
        || direction < 0 || direction > int(TextDirection::RightToLeft)) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    o.kind = ObjectKind(kind);
    s.hAlign = HAlign(hAlign);
    s.vAlign = VAlign(vAlign);
    s.direction = TextDirection(direction);
    // Unknown frame bits are dropped rather than rejected.
    o.frames = frames & FrameAll;
}

} // namespace

// An out-of-range index or an empty page draws nothing. The empty-page check also keeps the scale
// below from dividing by zero.
void PreparedReport::paintPage(QPainter &painter, int index, const QRectF &target,
                               PdfTextLayer *textLayer) const
{
    if (index < 0 || index >= pageCount())
        return;
    const PreparedPage &page = pages[size_t(index)];
    if (page.size.isEmpty())
        return;
    // save and restore stop the clip and transform of one page from carrying over to the next call
    // on the same painter.
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    // A 210 mm wide page drawn into 1240 units is scaled by about 5.9 units per millimetre, so
    // objects keep their millimetre coordinates.
    painter.scale(target.width() / page.size.width(), target.height() / page.size.height());
    for (const ReportObject &o : page.objects)
        ReportRenderer::paintObject(painter, o, textLayer);
    painter.restore();
}

QImage PreparedReport::renderPage(int index, double dpi) const
{
    if (index < 0 || index >= pageCount())
        return {};
    const QSizeF mm = pages[size_t(index)].size;
    const double dotsPerMm = dpi / 25.4;
    // At 96 dpi there are about 3.78 dots per millimetre, so an A4 width of 210 mm gives
    // ceil(793.7) = 794 pixels and about 3780 dots per metre.
    QImage image(qCeil(mm.width() * dotsPerMm), qCeil(mm.height() * dotsPerMm),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    // A new QImage holds undefined pixels, so it is filled white to give the unpainted areas a
    // white background.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(painter, index, QRectF(0, 0, mm.width() * dotsPerMm, mm.height() * dotsPerMm));
    return image;
}

QStringList PreparedReport::pageTexts(int index) const
{
    QStringList texts;
    if (index < 0 || index >= pageCount())
        return texts;
    for (const ReportObject &o : pages[size_t(index)].objects) {
        if (o.isTextual())
            texts << o.text;
    }
    return texts;
}

// The search resumes with the object after the given hit, or at the start when the hit is invalid.
// The loop's increment resets the object to 0 on each new page, there is no wrap-around, and an
// invalid Hit means nothing further matched.
PreparedReport::Hit PreparedReport::find(const QString &text, Hit after) const
{
    if (text.isEmpty())
        return {};
    int page = after.isValid() ? after.page : 0;
    int object = after.isValid() ? after.object + 1 : 0;
    for (; page < pageCount(); ++page, object = 0) {
        const auto &objects = pages[size_t(page)].objects;
        for (; object < int(objects.size()); ++object) {
            const ReportObject &o = objects[size_t(object)];
            if (o.isTextual() && o.text.contains(text, Qt::CaseInsensitive))
                return {page, object};
        }
    }
    return {};
}

bool PreparedReport::exportPdf(const QString &path, QString *error) const
{
    if (isEmpty()) {
        if (error)
            *error = QStringLiteral("The report has no pages.");
        return false;
    }
    PdfTextLayer textLayer;
    QPdfWriter writer(path);
    // At 1200 dpi there are about 47.24 units per millimetre, so a 210 mm page is about 9921 units
    // wide in the painter's coordinates.
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Dental Clinic"));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The first page's size must be set before begin(). Each later page sets its size before
    // newPage() so that the new page takes it.
    writer.setPageSize(pageSizeOf(pages.front()));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be written.").arg(path);
        return false;
    }
    for (int i = 0; i < pageCount(); ++i) {
        if (i > 0) {
            writer.setPageSize(pageSizeOf(pages[size_t(i)]));
            writer.newPage();
        }
        const QSizeF mm = pages[size_t(i)].size;
        const double dotsPerMm = writer.resolution() / 25.4;
        paintPage(painter, i, QRectF(0, 0, mm.width() * dotsPerMm, mm.height() * dotsPerMm),
                  &textLayer);
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be written.").arg(path);
        return false;
    }
    // The character maps are appended only here, once end() has completed the file.
    return textLayer.restoreLetters(path, error);
}

bool PreparedReport::print(QPrinter &printer, int fromPage, int toPage) const
{
    if (isEmpty())
        return false;
    // Page numbers are 1-based and clamped to the report. Zero or less means the first or last
    // page. With 5 pages, fromPage 7 becomes index 4.
    const int first = fromPage > 0 ? qBound(1, fromPage, pageCount()) - 1 : 0;
    const int last = toPage > 0 ? qBound(1, toPage, pageCount()) - 1 : pageCount() - 1;
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(pages[size_t(first)]));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            printer.setPageSize(pageSizeOf(pages[size_t(i)]));
            printer.newPage();
        }
        // With full-page mode on, the whole paper is the target with no margins. It is read again
        // for each page because the page size can change.
        const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
        paintPage(painter, i, QRectF(QPointF(0, 0), paper.size()));
    }
    return painter.end();
}

QByteArray PreparedReport::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A fixed stream version keeps the bytes the same whichever Qt version runs the program.
    out.setVersion(QDataStream::Qt_6_0);
    // The layout is magic, version and page count, then each page's size, object count and
    // objects, and after them the outline.
    out << kMagic << kVersion << quint32(pages.size());
    for (const PreparedPage &page : pages) {
        out << page.size << quint32(page.objects.size());
        for (const ReportObject &o : page.objects)
            writeObject(out, o);
    }
    out << quint32(outline.size());
    for (const OutlineEntry &e : outline)
        out << e.caption << qint32(e.page) << e.top << qint32(e.level);
    return bytes;
}

bool PreparedReport::fromBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, count = 0;
    quint16 version = 0;
    in >> magic >> version >> count;
    // Versions 1 up to kVersion are read. A newer file is refused rather than misread.
    if (in.status() != QDataStream::Ok || magic != kMagic || version < 1 || version > kVersion)
        return false;
    std::vector<PreparedPage> loaded;
    for (quint32 p = 0; p < count && in.status() == QDataStream::Ok; ++p) {
        PreparedPage page;
        quint32 objects = 0;
        in >> page.size >> objects;
        for (quint32 i = 0; i < objects && in.status() == QDataStream::Ok; ++i) {
            ReportObject o;
            readObject(in, version, o);
            page.objects.push_back(std::move(o));
        }
        loaded.push_back(std::move(page));
    }
    std::vector<OutlineEntry> entries;
    if (version >= 3) {
        quint32 outlined = 0;
        in >> outlined;
        for (quint32 i = 0; i < outlined && in.status() == QDataStream::Ok; ++i) {
            OutlineEntry e;
            qint32 page = 0, level = 0;
            in >> e.caption >> page >> e.top >> level;
            // Each outline entry must point to a page that was loaded.
            if (page < 0 || page >= int(loaded.size()) || level < 0) {
                in.setStatus(QDataStream::ReadCorruptData);
                break;
            }
            e.page = page;
            e.level = level;
            entries.push_back(std::move(e));
        }
    }
    // On any failure the report keeps its previous pages and outline.
    if (in.status() != QDataStream::Ok)
        return false;
    pages = std::move(loaded);
    outline = std::move(entries);
    return true;
}

bool PreparedReport::save(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toBytes()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be written: %2")
                         .arg(path, file.errorString());
        return false;
    }
    return true;
}

bool PreparedReport::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be read.").arg(path);
        return false;
    }
    if (!fromBytes(file.readAll())) {
        if (error)
            *error = QStringLiteral("The file %1 is not a prepared report.").arg(path);
        return false;
    }
    return true;
}

} // namespace reports
