#pragma once

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QSet>
#include <QString>
#include <vector>

class QTextLayout;

namespace reports {

// The letters behind the glyphs of an exported PDF, so that its text is read, searched and
// copied as it was written.
//
// The PDF writer names each glyph by the one character that the font maps to it. Arabic letters
// take a joined shape that the font reaches only through a presentation form, and the lam-alef
// pairs a ligature that no character reaches: such text read back from the file came out in
// presentation forms with the pairs missing. Every text drawn is noted in drawing order, which is
// the order in which the writer numbers a font's glyphs; what each such glyph stands for is
// learnt by shaping the letters, and then pieces of the words drawn, alone; and the file gets a
// character map of its own for each such font, appended as an update so that nothing already
// written moves.
//
//     PdfTextLayer layer;
//     ...paint, calling layer.noteDrawn(layout) after each layout->draw(...)...
//     painter.end();
//     layer.restoreLetters(path, &error);
class PdfTextLayer
{
public:
    void noteDrawn(const QTextLayout &layout);

    // Appends the character maps to the finished file. A font whose numbering does not agree
    // with what was noted keeps the map the writer gave it. False with *error when the file
    // cannot be read or written.
    bool restoreLetters(const QString &pdfPath, QString *error = nullptr) const;

private:
    struct Face
    {
        QRawFont rawFont;
        QFont font; // a font whose text is laid out in this face
        std::vector<quint32> glyphs; // in the order first drawn
        QHash<quint32, int> numbers; // glyph -> number in the file
    };

    struct Letters
    {
        QHash<quint32, QString> text; // glyph -> its letters; empty: a part that holds none
        // Parts of a ligature that hold its letters but do not move on: the ligature's width,
        // in thousandths of the font's size, so that the letters are read where it stands.
        QHash<quint32, int> widths;
    };
    // The letters of the glyphs of a face, learnt by shaping letters and pieces of the texts
    // drawn alone until the wanted glyphs are known.
    Letters lettersOf(const Face &face, const std::vector<quint32> &wanted) const;
    // Glyph -> the lowest character that the face maps to it, as the writer names glyphs.
    static QHash<quint32, char16_t> namedGlyphs(const QRawFont &font);

    std::vector<Face> m_faces;
    QHash<QString, int> m_faceIndex;
    QSet<QString> m_drawnTexts;
};

} // namespace reports
