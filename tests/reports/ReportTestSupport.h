/*
 * Shared helpers for the report tests: an in-memory dataset built from rows, paths under the
 * source tree, the span of image columns that hold ink, and a Prompts that records what it would
 * show and returns fixed answers.
 */
#pragma once

#include "db/Dataset.h"
#include "widgets/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QVariantList>

#include <memory>
#include <vector>

namespace reportstest {

// An in-memory dataset with the given rows.
inline std::unique_ptr<db::Dataset> table(const QStringList &fields,
                                          const std::vector<QVariantList> &rows)
{
    auto ds = db::Dataset::makeMemoryTable(fields);
    for (const QVariantList &row : rows) {
        // Each row is appended, its values set by column index in the order of fields, and posted;
        // the cursor then returns to the first row so a report reads from the top.
        ds->append();
        for (int c = 0; c < row.size(); ++c)
            ds->setValue(c, row.at(c));
        ds->post();
    }
    ds->first();
    return ds;
}

inline QString sourcePath(const QString &relative)
{
    // CLINIC_SOURCE_DIR is defined at build time; going up two levels from tests/reports gives the
    // source root, where "resources/rep/00.fr3" resolves.
    return QDir(QStringLiteral(CLINIC_SOURCE_DIR "/tests/reports") + QStringLiteral("/../.."))
        .filePath(relative);
}

// Columns [first, last] of the image that hold ink (darker than light grey); -1, -1 when none.
inline std::pair<int, int> inkColumns(const QImage &image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        // Scans each column from the top and stops at its first pixel with qGray below 160.
        // Example: ink only in columns 5 to 9 gives {5, 9}.
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 160) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Prompts that answer nothing and record every message.
class RecordingPrompts : public Prompts
{
public:
    QStringList messages;
    QString saveAnswer;

    void message(QWidget *, const QString &text, const QString &, Icon) override
    {
        messages << text;
    }
    // Records the question and answers no.
    bool confirm(QWidget *, const QString &text, const QString &, Icon) override
    {
        messages << text;
        return false;
    }
    // Records the label and cancels.
    std::optional<QString> inputText(QWidget *, const QString &, const QString &label,
                                     const QString &) override
    {
        messages << label;
        return std::nullopt;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        // Returns whatever the test put in saveAnswer, which is empty unless set.
        return saveAnswer;
    }
    bool startProgram(const QString &, const QStringList &, QString *) override { return false; }
};

} // namespace reportstest
