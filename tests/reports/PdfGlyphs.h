#pragma once

#include <QChar>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace reportstest {

// A piece of text that pdftotext found on a page, with its box in points from the top left.
struct PdfGlyph
{
    int page = 0;
    QRectF box;
    QString text;
};

// The words and glyphs of every page, as pdftotext places them; empty with *error when the
// file cannot be read.
inline std::vector<PdfGlyph> pdfGlyphs(const QString &pdf, QString *error)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = QStringLiteral("pdftotext (poppler-utils) could not read %1: %2")
                     .arg(pdf, process.errorString());
        return {};
    }
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"
        "(.*)</word>"));
    std::vector<PdfGlyph> glyphs;
    int page = -1;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        if (line.trimmed().startsWith(QLatin1String("<page ")))
            ++page;
        const QRegularExpressionMatch m = word.match(line);
        if (!m.hasMatch())
            continue;
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        glyphs.push_back({page, QRectF(topLeft, bottomRight), text});
    }
    return glyphs;
}

inline bool hasArabicLetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.direction() == QChar::DirAL || c.direction() == QChar::DirR;
    });
}

// The printed lines inside a box (millimetres) of a page, top to bottom; each line is its words
// from left to right as they stand on paper. A word is a run of glyphs without a gap; one that
// holds Arabic is given back in its reading order, so "النيل," printed at the right of its comma
// reads "النيل,".
inline QList<QStringList> printedLines(const std::vector<PdfGlyph> &glyphs, int page,
                                       const QRectF &boxMm)
{
    const double ptPerMm = 72.0 / 25.4;
    const QRectF box(boxMm.topLeft() * ptPerMm, boxMm.size() * ptPerMm);
    std::vector<PdfGlyph> inside;
    for (const PdfGlyph &g : glyphs) {
        if (g.page == page && box.contains(g.box.center()))
            inside.push_back(g);
    }
    std::sort(inside.begin(), inside.end(), [](const PdfGlyph &a, const PdfGlyph &b) {
        return a.box.center().y() < b.box.center().y();
    });
    QList<QStringList> lines;
    size_t i = 0;
    while (i < inside.size()) {
        // Glyphs whose middles lie within half a glyph height belong to one line.
        std::vector<PdfGlyph> line;
        const double y = inside[i].box.center().y();
        const double tolerance = inside[i].box.height() / 2;
        while (i < inside.size() && inside[i].box.center().y() - y < tolerance)
            line.push_back(inside[i++]);
        std::sort(line.begin(), line.end(), [](const PdfGlyph &a, const PdfGlyph &b) {
            return a.box.left() < b.box.left();
        });
        QStringList words;
        QString current;
        double right = 0;
        for (const PdfGlyph &g : line) {
            if (!current.isEmpty() && g.box.left() - right > 0.5) {
                words << current;
                current.clear();
            }
            // A glyph's letters lie from left to right across it. A presentation form, which
            // a file names a joined shape by when its letters were not restored, spells its
            // letters in reading order.
            QString text = g.text;
            const QString spelt = text.normalized(QString::NormalizationForm_KC);
            if (spelt != text && hasArabicLetter(spelt)) {
                text = spelt;
                std::reverse(text.begin(), text.end());
            }
            current += text;
            right = g.box.right();
        }
        if (!current.isEmpty())
            words << current;
        for (QString &w : words) {
            if (hasArabicLetter(w))
                std::reverse(w.begin(), w.end());
        }
        lines << words;
    }
    return lines;
}

// Lines as one text for test messages: words apart by spaces, lines by " | ".
inline std::string linesText(const QList<QStringList> &lines)
{
    QStringList joined;
    for (const QStringList &words : lines)
        joined << words.join(u' ');
    return joined.join(QLatin1String(" | ")).toStdString();
}

} // namespace reportstest
