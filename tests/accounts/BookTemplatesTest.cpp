// The day book, the summary accounts and the patients' balance summary print and design through
// the same report paths: a missing template opens an empty preview or designer, a damaged one
// is shown to nobody and the user is told why.
#include "AccountWindowFixture.h"

#include "accounts/TfrmDayAcc.h"
#include "accounts/TfrmSumAcc.h"
#include "accounts/TfrmSumPat.h"
#include "reports/NextModal.h"
#include "reports/ReportDesigner.h"
#include "reports/ReportPreview.h"

#include <functional>

namespace {

using reportstest::NextModal;

// One entry of the table both tests loop over: how to open one account window, how to fire its
// Print and Design commands, and which template file each command is expected to read.
struct Book
{
    const char *name;
    std::function<std::unique_ptr<QWidget>()> open;
    std::function<void(QWidget &)> print;
    std::function<void(QWidget &)> design;
    // The templates that Print and Design read now.
    std::function<QString()> printed;
    std::function<QString(QWidget &)> designed;
    // Print first shows the template's path.
    bool printShowsPath = false;
};

// The lambdas capture nothing and cast the QWidget back to W. So a Book's print and design must
// only be given the widget made by the same Book's open.
template <class W>
Book book(const char *name, std::function<QString()> printed,
          std::function<QString(QWidget &)> designed, bool printShowsPath = false)
{
    return {name,
            [] { return std::make_unique<W>(); },
            [](QWidget &w) { static_cast<W &>(w).CmdPrintClick(); },
            [](QWidget &w) { static_cast<W &>(w).CmdDesignClick(); },
            std::move(printed),
            std::move(designed),
            printShowsPath};
}

// For the day book and the balance summary, Design reads the same file as Print, so their designed
// ignores the window. The summary accounts differ: Print always reads the Archive.fr3 path, while
// Design reads whatever designTemplate() returns.
std::vector<Book> books()
{
    return {
        book<TfrmDayAcc>("day book", &TfrmDayAcc::templatePath,
                         [](QWidget &) { return TfrmDayAcc::templatePath(); }),
        // Design opens the template that the window loaded last.
        book<TfrmSumAcc>("summary accounts",
                         [] { return TfrmSumAcc::templatePath("Archive.fr3"); },
                         [](QWidget &w) {
                             return TfrmSumAcc::templatePath(
                                 static_cast<TfrmSumAcc &>(w).designTemplate());
                         }),
        book<TfrmSumPat>("balance summary", &TfrmSumPat::templatePath,
                         [](QWidget &) { return TfrmSumPat::templatePath(); }, true),
    };
}

class BookTemplatesTest : public AccountWindowFixture
{
protected:
    // Only the balance summary has printShowsPath set. It expects exactly one message, the
    // template path in native separators; the others expect none. The QStringList equality checks
    // count and order too.
    QStringList expectedMessages(const Book &b) const
    {
        return b.printShowsPath ? QStringList{QDir::toNativeSeparators(b.printed())}
                                : QStringList{};
    }
};

TEST_F(BookTemplatesTest, MissingTemplate_PreviewAndDesignerOpenEmpty)
{
    for (const Book &b : books()) {
        // This is a precondition on the fixture: no template file may exist yet. ASSERT ends the
        // whole test, not only this book.
        ASSERT_FALSE(QFileInfo::exists(b.printed())) << b.name;
        // Cleared per book so that messages left by the previous book are not compared.
        prompts.messages.clear();
        auto window = b.open();
        QString notice;
        {
            // The block keeps this watcher to the Print click alone. The notice is read inside the
            // callback, while the preview is open.
            NextModal<reports::ReportPreview> preview(
                [&notice](reports::ReportPreview &p) { notice = p.notice(); });
            b.print(*window);
            EXPECT_EQ(preview.seen(), 1) << b.name;
        }
        // The path is compared in native separators, e.g. with backslashes on Windows.
        EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(b.printed()))) << b.name;
        EXPECT_EQ(prompts.messages, expectedMessages(b)) << b.name;

        prompts.messages.clear();
        QString designedFile;
        bool empty = false;
        {
            NextModal<reports::ReportDesigner> designer([&](reports::ReportDesigner &d) {
                designedFile = d.fileName();
                empty = d.reportTemplate().isEmpty();
            });
            b.design(*window);
            EXPECT_EQ(designer.seen(), 1) << b.name;
        }
        // Evaluated after Design ran, so for the summary accounts it is the path of the template
        // the window loaded last.
        EXPECT_EQ(designedFile, b.designed(*window)) << b.name;
        EXPECT_TRUE(empty) << b.name;
        // On failure, the joined list prints every unexpected message on one line.
        EXPECT_TRUE(prompts.messages.isEmpty()) << b.name << ": "
                                                << prompts.messages.join(u'|').toStdString();
    }
}

TEST_F(BookTemplatesTest, DamagedTemplate_SaysWhyAndOpensNeitherPreviewNorDesigner)
{
    // A page with a negative width; each refusal must name "page width" and the file.
    const QByteArray damaged("<report><page width=\"-4\"/></report>");
    for (const Book &b : books()) {
        auto window = b.open();
        QStringList files = {b.printed(), b.designed(*window)};
        // For the day book and the balance summary both paths are the same file. Without the
        // dedupe, the cleanup loop would open the file after it had already been removed, and its
        // ASSERT would fail.
        files.removeDuplicates();
        for (const QString &file : files) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(damaged);
        }
        const std::pair<const char *, std::function<void(QWidget &)>> commands[] = {
            {"print", b.print}, {"design", b.design}};
        for (const auto &[command, run] : commands) {
            prompts.messages.clear();
            NextModal<QDialog> opened;
            run(*window);
            EXPECT_EQ(opened.seen(), 0) << b.name << " " << command;
            ASSERT_FALSE(prompts.messages.isEmpty()) << b.name << " " << command;
            // last() rather than front(): for the balance summary, Print first shows the path, so
            // the reason comes after it.
            const QString why = prompts.messages.last();
            const QString file = QString::fromLatin1(command) == "print" ? b.printed()
                                                                          : b.designed(*window);
            EXPECT_TRUE(why.contains(file) && why.contains("page width"))
                << b.name << " " << command << ": " << why.toStdString();
        }
        // The damaged file must be left byte for byte as written. It is then removed so the next
        // book starts with no template again.
        for (const QString &file : files) {
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), damaged) << b.name;
            in.close();
            QFile::remove(file);
        }
    }
}

} // namespace
