#include "PdfTextLayer.h"

#include <QFile>
#include <QGlyphRun>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>

#include <algorithm>

namespace reports {

namespace {

constexpr char16_t kTatweel = 0x0640;

QString faceKey(const QRawFont &font)
{
    return font.familyName() + u'\n' + font.styleName();
}

bool isPresentationForm(char16_t c)
{
    return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// A text to shape, and the letters of it whose glyphs are looked for: the rest only sets the
// context (a tatweel joins, a Latin letter makes a Latin run).
struct Probe
{
    QString shaped;
    QString letters;
};

constexpr char16_t kLatin = u'a';

bool isArabicLetter(QChar c)
{
    return c.script() == QChar::Script_Arabic && c.isLetter() && c.unicode() != kTatweel;
}

// Texts to shape alone, simplest first: each letter in its four shapes, the lam-alef pairs
// alone and joined, the marks on a tatweel, and every other character drawn, alone and beside
// a tatweel or a Latin letter (punctuation takes a shape of its own beside each).
std::vector<Probe> singleProbes(const QString &drawn)
{
    QString letters;
    for (char16_t c = 0x0621; c <= 0x064A; ++c) {
        if (isArabicLetter(QChar(c)))
            letters += QChar(c);
    }
    QString others;
    for (const QChar c : drawn) {
        if (isArabicLetter(c) && !letters.contains(c))
            letters += c;
        else if (!isArabicLetter(c) && !c.isSpace() && c.isPrint() && !others.contains(c))
            others += c;
    }
    const QString tatweel(QChar{kTatweel});
    const QString latin(QChar{kLatin});
    std::vector<Probe> out;
    for (const QChar letter : std::as_const(letters)) {
        for (const QString &shaped :
             {QString(letter), tatweel + letter, tatweel + letter + tatweel, letter + tatweel})
            out.push_back({shaped, letter});
    }
    for (const char16_t alef : {u'\u0627', u'\u0623', u'\u0625', u'\u0622'}) {
        const QString pair = QString(QChar(0x0644)) + QChar(alef);
        out.push_back({pair, pair});
        out.push_back({tatweel + pair, pair});
    }
    for (char16_t mark = 0x064B; mark <= 0x0655; ++mark)
        out.push_back({tatweel + QChar(mark), QString(QChar(mark))});
    out.push_back({tatweel + QChar(0x0670), QString(QChar(0x0670))});
    for (const QChar c : std::as_const(others)) {
        for (const QString &shaped :
             {QString(c), tatweel + c, c + tatweel, latin + c, c + latin})
            out.push_back({shaped, c});
    }
    return out;
}

// Runs of two and three letters of the Arabic words drawn, in their four joinings: the
// ligatures that a font forms of letters other than lam and alef.
std::vector<Probe> pieceProbes(const QString &drawn)
{
    const QString tatweel(QChar{kTatweel});
    std::vector<Probe> out;
    QSet<QString> seen;
    for (const int length : {2, 3}) {
        for (qsizetype i = 0; i + length <= drawn.size(); ++i) {
            const QString piece = drawn.mid(i, length);
            if (!std::all_of(piece.cbegin(), piece.cend(), isArabicLetter) || seen.contains(piece))
                continue;
            seen.insert(piece);
            for (const QString &shaped : {piece, tatweel + piece, piece + tatweel,
                                          tatweel + piece + tatweel})
                out.push_back({shaped, piece});
        }
    }
    return out;
}

// The glyphs that the face draws for the text, in the order of the text.
std::vector<quint32> shapedGlyphs(const QString &text, const QFont &font, const QString &key)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1.0e7);
    layout.endLayout();
    std::vector<quint32> glyphs;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        if (faceKey(run.rawFont()) != key)
            continue;
        const QList<quint32> indexes = run.glyphIndexes();
        glyphs.insert(glyphs.end(), indexes.cbegin(), indexes.cend());
    }
    return glyphs;
}

QString fromHex(const QByteArray &hex)
{
    QString text;
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        text += QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16)));
    return text;
}

QByteArray toHex(const QString &text)
{
    QByteArray hex;
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

// Code -> text of a character map as the writer makes them: ranges and single codes.
QMap<int, QString> readCharacterMap(const QByteArray &cmap)
{
    QMap<int, QString> map;
    static const QRegularExpression blocks(
        QStringLiteral("begin(bfrange|bfchar)(.*?)endbf(?:range|char)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression range(QStringLiteral(
        "<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(<[0-9A-Fa-f]*>|\\[[^\\]]*\\])"));
    static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]*)>"));
    static const QRegularExpression hexString(QStringLiteral("<([0-9A-Fa-f]*)>"));
    const QString text = QString::fromLatin1(cmap);
    for (auto block = blocks.globalMatch(text); block.hasNext();) {
        const QRegularExpressionMatch b = block.next();
        const bool isRange = b.captured(1) == QLatin1String("bfrange");
        const QString body = b.captured(2);
        if (!isRange) {
            for (auto it = single.globalMatch(body); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                map.insert(m.captured(1).toInt(nullptr, 16), fromHex(m.captured(2).toLatin1()));
            }
            continue;
        }
        for (auto it = range.globalMatch(body); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int first = m.captured(1).toInt(nullptr, 16);
            const int last = m.captured(2).toInt(nullptr, 16);
            const QString target = m.captured(3);
            if (target.startsWith(u'[')) {
                int code = first;
                for (auto h = hexString.globalMatch(target); h.hasNext() && code <= last; ++code)
                    map.insert(code, fromHex(h.next().captured(1).toLatin1()));
                continue;
            }
            QString value = fromHex(target.mid(1, target.size() - 2).toLatin1());
            for (int code = first; code <= last && !value.isEmpty(); ++code) {
                map.insert(code, value);
                value.back() = QChar(char16_t(value.back().unicode() + 1));
            }
        }
    }
    return map;
}

QByteArray writeCharacterMap(const QMap<int, QString> &map)
{
    QByteArray out("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    QList<int> codes;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.value().isEmpty())
            codes << it.key();
    }
    // A block holds at most a hundred codes.
    for (qsizetype from = 0; from < codes.size(); from += 100) {
        const qsizetype count = qMin<qsizetype>(100, codes.size() - from);
        out += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = from; i < from + count; ++i) {
            out += '<' + QByteArray::number(codes[i], 16).rightJustified(4, '0').toUpper()
                   + "> <" + toHex(map.value(codes[i])) + ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// The stream of an object, as its last version in the file holds it; empty when the object is
// not an unfiltered stream.
QByteArray plainStream(const QByteArray &pdf, const QString &text, int object)
{
    const QRegularExpression start(
        QStringLiteral("(?:^|[\\r\\n])%1 0 obj\\s*<<(.*?)>>\\s*stream\\r?\\n").arg(object),
        QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch last;
    for (auto it = start.globalMatch(text); it.hasNext();)
        last = it.next();
    if (!last.hasMatch() || last.captured(1).contains(QLatin1String("/Filter")))
        return {};
    static const QRegularExpression length(QStringLiteral("/Length\\s+(\\d+)(?!\\s+\\d+\\s+R)"));
    const QRegularExpressionMatch l = length.match(last.captured(1));
    if (!l.hasMatch())
        return {};
    return pdf.mid(last.capturedEnd(0), l.captured(1).toInt());
}

// The glyph widths of the font whose character map is the object toUnicode, with the given
// codes widened: its object number and its new body; 0 when there is nothing to change or the
// font is not laid out as the writer does.
std::pair<int, QByteArray> withWidths(const QString &text, int toUnicode,
                                      const QMap<int, int> &widths)
{
    if (widths.isEmpty())
        return {0, {}};
    const QRegularExpression type0(
        QStringLiteral("/DescendantFonts\\s*\\[\\s*(\\d+)\\s+0\\s+R\\s*\\][^<>]*"
                       "/ToUnicode\\s+%1\\s+0\\s+R")
            .arg(toUnicode));
    const QRegularExpressionMatch font = type0.match(text);
    if (!font.hasMatch())
        return {0, {}};
    const int descendant = font.captured(1).toInt();
    const QRegularExpression object(
        QStringLiteral("(?:^|[\\r\\n])%1 0 obj\\s*(.*?)endobj").arg(descendant),
        QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch last;
    for (auto it = object.globalMatch(text); it.hasNext();)
        last = it.next();
    if (!last.hasMatch() || last.captured(1).contains(QLatin1String("stream")))
        return {0, {}};
    QString body = last.captured(1);
    static const QRegularExpression w(QStringLiteral("/W\\s*\\[\\s*0\\s*\\[([^\\]]*)\\]"));
    const QRegularExpressionMatch list = w.match(body);
    if (!list.hasMatch())
        return {0, {}};
    QStringList numbers = list.captured(1).split(u' ', Qt::SkipEmptyParts);
    bool changed = false;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        if (it.key() < numbers.size() && numbers[it.key()] != QString::number(it.value())) {
            numbers[it.key()] = QString::number(it.value());
            changed = true;
        }
    }
    if (!changed)
        return {0, {}};
    body.replace(list.capturedStart(1), list.capturedLength(1), numbers.join(u' ') + u' ');
    return {descendant, body.toLatin1()};
}

} // namespace

void PdfTextLayer::noteDrawn(const QTextLayout &layout)
{
    m_drawnTexts.insert(layout.text());
    // Line by line, as the layout draws them; the layout's own list merges a font's runs.
    for (int l = 0; l < layout.lineCount(); ++l) {
        QList<QGlyphRun> runs = layout.lineAt(l).glyphRuns();
        // A right-to-left stretch that falls back on other fonts is listed from its left end
        // but drawn from its first letter.
        for (qsizetype from = 0; from < runs.size();) {
            qsizetype to = from;
            while (to < runs.size() && runs[to].isRightToLeft())
                ++to;
            std::reverse(runs.begin() + from, runs.begin() + to);
            from = qMax(to, from + 1);
        }
        for (const QGlyphRun &run : std::as_const(runs)) {
            const QString key = faceKey(run.rawFont());
            auto found = m_faceIndex.constFind(key);
            if (found == m_faceIndex.cend()) {
                found = m_faceIndex.insert(key, int(m_faces.size()));
                m_faces.push_back({run.rawFont(), layout.font(), {}, {}});
            }
            Face &face = m_faces[size_t(found.value())];
            for (const quint32 glyph : run.glyphIndexes()) {
                if (face.numbers.contains(glyph))
                    continue;
                face.glyphs.push_back(glyph);
                face.numbers.insert(glyph, int(face.glyphs.size()));
            }
        }
    }
}

QHash<quint32, char16_t> PdfTextLayer::namedGlyphs(const QRawFont &font)
{
    QString chars;
    chars.reserve(0xFFFF);
    for (char32_t c = 1; c <= 0xFFFF; ++c)
        chars += QChar(char16_t(QChar::isSurrogate(c) ? 0 : c));
    const QList<quint32> glyphs = font.glyphIndexesForString(chars);
    QHash<quint32, char16_t> named;
    for (qsizetype i = 0; i < glyphs.size() && i < chars.size(); ++i) {
        const char16_t c = chars.at(i).unicode();
        if (glyphs[i] != 0 && c != 0 && !named.contains(glyphs[i]))
            named.insert(glyphs[i], c);
    }
    return named;
}

PdfTextLayer::Letters PdfTextLayer::lettersOf(const Face &face,
                                              const std::vector<quint32> &wanted) const
{
    const QString key = faceKey(face.rawFont);
    // The glyphs that only set a probe's context.
    std::vector<quint32> context = shapedGlyphs(QString(QChar{kTatweel}), face.font, key);
    for (const quint32 g : shapedGlyphs(QString(QChar{kLatin}), face.font, key))
        context.push_back(g);
    QString drawn;
    for (const QString &text : m_drawnTexts)
        drawn += text + u'\n';
    Letters out;
    QHash<quint32, QString> &letters = out.text;
    const auto learn = [&](const Probe &probe) {
        std::vector<quint32> glyphs = shapedGlyphs(probe.shaped, face.font, key);
        std::erase_if(glyphs, [&context](quint32 g) {
            return g == 0 || std::find(context.cbegin(), context.cend(), g) != context.cend();
        });
        const QString &text = probe.letters;
        std::vector<quint32> unknown;
        for (const quint32 g : glyphs) {
            if (!letters.contains(g))
                unknown.push_back(g);
        }
        if (unknown.empty())
            return;
        if (glyphs.size() == 1) {
            letters.insert(glyphs.front(), text); // a ligature stands for all its letters
            return;
        }
        const QList<QPointF> advances = face.rawFont.advancesForGlyphIndexes(
            QList<quint32>(glyphs.cbegin(), glyphs.cend()));
        std::vector<quint32> unmoving;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            if (qFuzzyIsNull(advances.value(qsizetype(i)).x()))
                unmoving.push_back(glyphs[i]);
        }
        if (unmoving.empty() && glyphs.size() == size_t(text.size())) {
            for (size_t i = 0; i < glyphs.size(); ++i) {
                if (!letters.contains(glyphs[i]))
                    letters.insert(glyphs[i], text.at(qsizetype(i)));
            }
            return;
        }
        // The letters that the known shapes leave.
        QString rest = text;
        for (const quint32 g : glyphs) {
            const auto known = letters.constFind(g);
            const qsizetype at = known != letters.cend() && !known.value().isEmpty()
                                     ? rest.indexOf(known.value())
                                     : -1;
            if (at >= 0)
                rest.remove(at, known.value().size());
        }
        if (rest.isEmpty())
            return;
        if (unmoving.empty()) {
            if (unknown.size() == 1)
                letters.insert(unknown.front(), rest); // a ligature among known shapes
            return;
        }
        // A ligature drawn in parts: the part that does not move on to the next letter carries
        // the letters left, and the other new parts carry none, so that the ligature reads as
        // one place in the text.
        std::vector<quint32> carriers;
        for (const quint32 g : unknown) {
            if (std::find(unmoving.cbegin(), unmoving.cend(), g) != unmoving.cend())
                carriers.push_back(g);
        }
        if (carriers.size() != 1)
            return;
        for (const quint32 g : unknown)
            letters.insert(g, g == carriers.front() ? rest : QString());
        double width = 0;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            if (letters.value(glyphs[i]).isEmpty())
                width += advances.value(qsizetype(i)).x();
        }
        if (width > 0 && face.rawFont.pixelSize() > 0)
            out.widths.insert(carriers.front(), qRound(width * 1000 / face.rawFont.pixelSize()));
    };
    const auto allKnown = [&] {
        return std::all_of(wanted.cbegin(), wanted.cend(),
                           [&letters](quint32 g) { return letters.contains(g); });
    };
    for (const Probe &probe : singleProbes(drawn))
        learn(probe);
    if (!allKnown()) {
        for (const Probe &probe : pieceProbes(drawn)) {
            learn(probe);
            if (allKnown())
                break;
        }
    }
    return out;
}

bool PdfTextLayer::restoreLetters(const QString &pdfPath, QString *error) const
{
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadWrite)) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be written.").arg(pdfPath);
        return false;
    }
    const QByteArray pdf = file.readAll();
    const QString text = QString::fromLatin1(pdf); // bytes as they stand, for the searches

    // Each font's character map as the writer made it.
    static const QRegularExpression mapRef(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
    QMap<int, QMap<int, QString>> maps;
    for (auto it = mapRef.globalMatch(text); it.hasNext();) {
        const int object = it.next().captured(1).toInt();
        const QByteArray stream = plainStream(pdf, text, object);
        if (!stream.isEmpty())
            maps.insert(object, readCharacterMap(stream));
    }

    QMap<int, QByteArray> replaced;
    std::vector<bool> used(m_faces.size(), false);
    std::vector<QHash<quint32, char16_t>> named;
    if (!maps.isEmpty()) {
        for (const Face &face : m_faces)
            named.push_back(namedGlyphs(face.rawFont));
    }
    for (auto m = maps.cbegin(); m != maps.cend(); ++m) {
        const QMap<int, QString> &written = m.value();
        // The face whose glyphs, numbered as drawn, carry the characters the writer named.
        int match = -1;
        int matches = 0;
        for (size_t f = 0; f < m_faces.size(); ++f) {
            if (used[f])
                continue;
            int agreed = 0;
            bool agrees = true;
            const std::vector<quint32> &glyphs = m_faces[f].glyphs;
            for (size_t i = 0; i < glyphs.size() && agrees; ++i) {
                const char16_t mine = named[f].value(glyphs[i], 0);
                const QString theirs = written.value(int(i) + 1);
                // Controls and the space may name the same glyph in either way.
                if (theirs.size() == 1 && theirs.at(0).unicode() > 0x20) {
                    agrees = mine == theirs.at(0).unicode();
                    ++agreed;
                } else if (theirs.isEmpty()) {
                    agrees = mine <= 0x20;
                }
            }
            if (agrees && agreed > 0) {
                match = int(f);
                ++matches;
            }
        }
        if (matches != 1)
            continue;
        const Face &face = m_faces[size_t(match)];
        std::vector<quint32> wanted;
        for (const quint32 glyph : face.glyphs) {
            const char16_t c = named[size_t(match)].value(glyph, 0);
            if (c == 0 || isPresentationForm(c))
                wanted.push_back(glyph);
        }
        if (wanted.empty())
            continue;
        used[size_t(match)] = true;
        const Letters letters = lettersOf(face, wanted);
        QMap<int, QString> restored = written;
        QMap<int, int> widths;
        for (size_t i = 0; i < face.glyphs.size(); ++i) {
            const int code = int(i) + 1;
            const auto text = letters.text.constFind(face.glyphs[i]);
            if (text == letters.text.cend())
                continue;
            if (text.value().isEmpty()) {
                restored.remove(code); // a part of a ligature whose letters another holds
                continue;
            }
            // Readers spread a glyph's letters from left to right across it, so the letters
            // of a right-to-left ligature go in that order.
            QString inOrder = text.value();
            std::reverse(inOrder.begin(), inOrder.end());
            restored.insert(code, inOrder);
            if (letters.widths.contains(face.glyphs[i]))
                widths.insert(code, letters.widths.value(face.glyphs[i]));
        }
        for (auto it = restored.begin(); it != restored.end(); ++it) {
            if (it.value().size() == 1 && isPresentationForm(it.value().at(0).unicode()))
                it.value() = it.value().normalized(QString::NormalizationForm_KC);
        }
        if (restored == written)
            continue;
        const QByteArray cmap = writeCharacterMap(restored);
        replaced.insert(m.key(), "<< /Length " + QByteArray::number(cmap.size())
                                     + " >>\nstream\n" + cmap + "\nendstream\n");
        const auto [font, fontObject] = withWidths(text, m.key(), widths);
        if (font > 0)
            replaced.insert(font, fontObject);
    }
    if (replaced.isEmpty())
        return true;

    // An update appended to the file: the new maps, their places, and a trailer that leads to
    // the file's own.
    static const QRegularExpression trailerKeys(
        QStringLiteral("trailer\\s*<<(.*?)>>\\s*startxref\\s*(\\d+)"),
        QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch trailer;
    for (auto it = trailerKeys.globalMatch(text); it.hasNext();)
        trailer = it.next();
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression info(QStringLiteral("/Info\\s+(\\d+\\s+\\d+\\s+R)"));
    const QString keys = trailer.captured(1);
    const QRegularExpressionMatch sizeMatch = size.match(keys);
    const QRegularExpressionMatch rootMatch = root.match(keys);
    if (!trailer.hasMatch() || !sizeMatch.hasMatch() || !rootMatch.hasMatch())
        return true; // not laid out as the writer does: the file stays as written
    QByteArray update;
    if (!pdf.endsWith('\n'))
        update += '\n';
    QMap<int, qint64> places;
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
        places.insert(it.key(), pdf.size() + update.size());
        update += QByteArray::number(it.key()) + " 0 obj\n" + it.value() + "endobj\n";
    }
    const qint64 xref = pdf.size() + update.size();
    update += "xref\n0 1\n0000000000 65535 f \n";
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        update += QByteArray::number(it.key()) + " 1\n"
                  + QByteArray::number(it.value()).rightJustified(10, '0') + " 00000 n \n";
    }
    update += "trailer\n<< /Size " + sizeMatch.captured(1).toLatin1() + " /Root "
              + rootMatch.captured(1).toLatin1();
    const QRegularExpressionMatch infoMatch = info.match(keys);
    if (infoMatch.hasMatch())
        update += " /Info " + infoMatch.captured(1).toLatin1();
    update += " /Prev " + trailer.captured(2).toLatin1() + " >>\nstartxref\n"
              + QByteArray::number(xref) + "\n%%EOF\n";
    if (!file.seek(pdf.size()) || file.write(update) != update.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be written.").arg(pdfPath);
        return false;
    }
    return true;
}

} // namespace reports
