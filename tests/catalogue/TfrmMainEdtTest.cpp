/*
 * Drives the treatment catalogue window TfrmMainEdt through its public members against a
 * TestDatabase holding the starter catalogue. ScriptedPrompts answers the window's input and
 * confirm dialogs from queued answers and records the questions asked and the messages shown.
 * Tests cover opening, adding and deleting items and notes, creating and deleting price lists,
 * renaming a group, saving column layouts and building the printed report, and they check the
 * stored rows rather than only the grids. The last tests check CataloguePictures on its own:
 * stored colour integers to QColor and back, pattern numbers to brush styles, and the pictures
 * drawn for each code.
 */
#include "catalogue/CatalogueDelegate.h"
#include "treatment/CataloguePictures.h"
#include "catalogue/TfrmMainEdt.h"

#include "core/ClinicSession.h"
#include "core/WindowRequests.h"
#include "core/WindowIds.h"
#include "widgets/TabHost.h"

#include "db/Connection.h"
#include "db/Statement.h"
#include "reports/Report.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LayoutStore.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Every test gets a new database copy. The window reads the clinic dataset and ScriptedPrompts
// through the fixture, so both live for the whole test.
class TfrmMainEdtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(tdb.dir().path()).mkpath(QStringLiteral("Rep"));
        // The report test prepares MainEdit.fr3 from the Rep folder, because makeWindow points
        // reportRoot at this directory.
        QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/MainEdit.fr3"),
                    tdb.filePath(QStringLiteral("Rep/MainEdit.fr3")));
        // The clinic name set here is the header the report test looks for.
        tdb.conn().exec(
            QStringLiteral("Update TableSchool Set SchoolName = 'Smile Dental Clinic'"));
        // Opened before any window is made, because the window reads the clinic through
        // context.clinic.
        clinic.open();
    }

    // Each call builds a new window on the fixture's connection. The app folder and the report
    // root are both the database directory, and saved layouts land there too.
    std::unique_ptr<TfrmMainEdt> makeWindow()
    {
        TfrmMainEdt::Context context;
        context.conn = &tdb.conn();
        context.clinic = &clinic;
        context.appFolder = tdb.dir().path() + u'/';
        context.reportRoot = tdb.dir().path() + u'/';
        auto window = std::make_unique<TfrmMainEdt>(context);
        // Keeps the unique_ptr as the only owner, so closing the window cannot delete it under the
        // test.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // A fixed size keeps the grid layout the same from run to run, which the screenshot test
        // relies on.
        window->resize(1280, 720);
        return window;
    }

    int count(const QString &sql, const db::Params &params = {})
    {
        return tdb.conn().scalar(sql, params).toInt();
    }
    int allItems() { return count(QStringLiteral("Select Count(*) From MainEdit")); }
    // Compares against empty sub2 only, so the copy and delete tests assume the starter catalogue
    // stores its base list as '' and not as Null.
    int baseItems()
    {
        return count(QStringLiteral("Select Count(*) From MainEdit Where sub2 = ''"));
    }

    TestDatabase tdb;
    // Declared after tdb, so the connection exists when the dataset is built on it.
    db::Dataset clinic{&tdb.conn(), QStringLiteral("Select * From TableSchool")};
    ScriptedPrompts prompts;
};

TEST_F(TfrmMainEdtTest, Opening_ShowsTheFirstListAndItsFirstGroup)
{
    auto window = makeWindow();

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Treatments Setup"));
    // Only the base list exists at first, and it shows as the empty name.
    EXPECT_EQ(window->cmbPriceList->count(), 1);
    EXPECT_EQ(window->currentList(), QString());
    // 18 is every base item across all groups in the starter catalogue.
    EXPECT_EQ(window->FDQueryMainEdit.rowCount(), 18);
    // Groups come in name order: "Bridges" first, with its three items and no notes.
    EXPECT_EQ(window->FDQueryMainEdit.value(QStringLiteral("Main")).toString(),
              QStringLiteral("Bridges"));
    EXPECT_EQ(window->FDMemTableEdit->rowCount(), 3);
    EXPECT_EQ(window->FDMemTableSubEdit->rowCount(), 0);

    // chooseGroup returns false when no such group and menu exist; Crowns c0 has three items and
    // three notes.
    ASSERT_TRUE(window->chooseGroup(QStringLiteral("Crowns"), QStringLiteral("c0")));
    EXPECT_EQ(window->FDMemTableEdit->rowCount(), 3);
    EXPECT_EQ(window->FDMemTableSubEdit->rowCount(), 3);
    // No messages means no error was shown on opening or when switching groups.
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// The starter catalogue as the user sees it: each item's colour as a swatch of that colour and
// its code as a picture, not as text. With CLINIC_SCREENSHOT_DIR set the window's picture is
// kept there for a look.
TEST_F(TfrmMainEdtTest, Screenshot_StarterCatalogue_ShowsColoursAndCodesAsPictures)
{
    // The window is shown and events are processed so the grid is laid out and painted before it
    // is grabbed.
    auto window = makeWindow();
    ASSERT_TRUE(window->chooseGroup(QStringLiteral("Restorative"), QStringLiteral("a0")));
    window->show();
    QCoreApplication::processEvents();
    if (const QString folder = qEnvironmentVariable("CLINIC_SCREENSHOT_DIR"); !folder.isEmpty())
        window->grab().save(QDir(folder).filePath(QStringLiteral("catalogue-window.png")));

    QTableView *view = window->grdNumbers->view();
    const QImage picture = view->viewport()->grab().toImage();
    // Visual rects are in logical pixels and the grab is in device pixels, so each rect is scaled:
    // at a ratio of 2, a cell centre at (30, 12) is read at (60, 24).
    const qreal scale = picture.devicePixelRatio();
    const int colour = window->grdNumbers->columnOf(QStringLiteral("Clr"));
    const int code = window->grdNumbers->columnOf(QStringLiteral("Code"));
    ASSERT_GE(colour, 0);
    ASSERT_GE(code, 0);
    const int rows = view->model()->rowCount();
    ASSERT_GT(rows, 0);
    int swatches = 0;
    for (int row = 0; row < rows; ++row) {
        SCOPED_TRACE(row);
        const QModelIndex colourCell = view->model()->index(row, colour);
        const QRect colourRect = view->visualRect(colourCell);
        // Rows cut off by the viewport are skipped, because their cells were not fully drawn.
        if (!view->viewport()->rect().contains(colourRect))
            continue;
        const QColor stored = CataloguePictures::colorOf(colourCell.data(Qt::EditRole));
        // Rows with no stored colour draw no swatch, so only valid colours are compared pixel for
        // pixel.
        if (stored.isValid()) {
            EXPECT_EQ(picture.pixelColor(colourRect.center() * scale).rgb(), stored.rgb());
            ++swatches;
        }
        // The code's picture: more than the cell's background, drawn in the cell.
        const QRect codeRect = view->visualRect(view->model()->index(row, code));
        const QImage codeCell = picture.copy(QRect(codeRect.topLeft() * scale,
                                                   codeRect.size() * scale));
        // More than two distinct pixel values is taken as a sign that a picture was drawn, not
        // just a plain cell.
        QSet<QRgb> inks;
        for (int y = 0; y < codeCell.height(); ++y) {
            for (int x = 0; x < codeCell.width(); ++x)
                inks.insert(codeCell.pixel(x, y));
        }
        EXPECT_GT(inks.size(), 2);
    }
    // Guards against passing only because no visible row had a colour to check.
    EXPECT_GT(swatches, 0);
}

TEST_F(TfrmMainEdtTest, NewItem_TakesItsGroupAndIsStoredWithBlanks)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->chooseGroup(QStringLiteral("Restorative"), QStringLiteral("a0")));
    const int before = allItems();

    // appendRow only opens a grid row; nothing is stored until post. Only sub1 is set, to see what
    // the window fills in for the other columns.
    ASSERT_TRUE(window->grdNumbers->appendRow());
    window->FDMemTableEdit->setValue(QStringLiteral("sub1"), QStringLiteral("Inlay \"gold\""));
    ASSERT_TRUE(window->grdNumbers->post());

    EXPECT_EQ(allItems(), before + 1);
    db::Statement q(
        tdb.conn(),
        QStringLiteral("Select * From MainEdit Where ID = (Select Max(ID) From MainEdit)"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("sub1")).toString(), QStringLiteral("Inlay \"gold\""));
    // Main and MnuCode come from the chosen group, Code copies the menu code, and sub2 is the
    // current base list.
    EXPECT_EQ(q.value(QStringLiteral("Main")).toString(), QStringLiteral("Restorative"));
    EXPECT_EQ(q.value(QStringLiteral("MnuCode")).toString(), QStringLiteral("a0"));
    EXPECT_EQ(q.value(QStringLiteral("Code")).toString(), QStringLiteral("a0"));
    EXPECT_EQ(q.value(QStringLiteral("sub2")).toString(), QString());
    EXPECT_EQ(q.value(QStringLiteral("Hach")).toInt(), 255);
    EXPECT_EQ(q.value(QStringLiteral("Price")).toDouble(), 0.0);
    // The grid row now carries its key, so the next edit updates it.
    EXPECT_EQ(window->FDMemTableEdit->value(QStringLiteral("ID")), q.value(QStringLiteral("ID")));
    window->FDMemTableEdit->setValue(QStringLiteral("Price"), 70);
    ASSERT_TRUE(window->grdNumbers->post());
    EXPECT_EQ(allItems(), before + 1);
    EXPECT_EQ(count(QStringLiteral("Select Price From MainEdit Where ID = :ID"),
                    {{QStringLiteral("ID"), q.value(QStringLiteral("ID"))}}),
              70);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();

    // Deleting it asks, then removes the stored row.
    prompts.confirmAnswers = {true};
    // The confirm answer is queued before the call, because deleteItemRow asks first and deletes
    // only on a yes.
    EXPECT_TRUE(window->deleteItemRow());
    EXPECT_EQ(allItems(), before);

    // A row never saved is dropped without touching the stored ones.
    ASSERT_TRUE(window->grdNumbers->appendRow());
    prompts.confirmAnswers = {true};
    EXPECT_TRUE(window->deleteItemRow());
    EXPECT_EQ(allItems(), before);
    // 4 is the group's row count with neither added row, so the unsaved row is gone from the grid
    // as well.
    EXPECT_EQ(window->FDMemTableEdit->rowCount(), 4);
}

TEST_F(TfrmMainEdtTest, ColourChosenForANote_IsWrittenAtOnce)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->chooseGroup(QStringLiteral("Crowns"), QStringLiteral("c0")));
    window->show();
    // Swaps the colour dialog for a chooser that always returns (0, 128, 255), so the test needs
    // no user.
    window->notesDelegate()->setColorChooser(
        [](QWidget *, const QColor &) -> std::optional<QColor> { return QColor(0, 128, 255); });
    const qlonglong id = window->FDMemTableSubEdit->value(QStringLiteral("ID")).toLongLong();
    QTableView *view = window->cxGrid2->view();

    ASSERT_TRUE(window->notesDelegate()->chooseColor(
        view->model()->index(0, window->cxGrid2->columnOf(QStringLiteral("Clr")))));
    QCoreApplication::processEvents();

    // Stored with red in the low byte: R 0x00, G 0x80, B 0xFF give 0xFF8000.
    EXPECT_EQ(count(QStringLiteral("Select Clr From SubEdit Where ID = :ID"),
                    {{QStringLiteral("ID"), id}}),
              0xFF8000); // blue in the high byte
    // Browse shows the change was posted to the database rather than left pending in the grid.
    EXPECT_EQ(window->FDMemTableSubEdit->state(), db::Dataset::State::Browse);

    // A new note is inserted once its text is typed, with the menu's code.
    ASSERT_TRUE(window->cxGrid2->appendRow());
    QCoreApplication::processEvents();
    // An appended note with no text is not stored yet: Crowns c0 still has three notes.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From SubEdit Where Code = 'c0'")), 3);
    window->FDMemTableSubEdit->setValue(QStringLiteral("Notes"), QStringLiteral("Bite checked"));
    QCoreApplication::processEvents();
    // The typed note is inserted with the group's name and code, pattern 0 and colour 255, which
    // colorOf reads as red.
    EXPECT_EQ(
        count(QStringLiteral("Select Count(*) From SubEdit Where Code = 'c0' And "
                             "Notes = 'Bite checked' And MainEditName = 'Crowns' And Hach = 0 "
                             "And Clr = 255")),
        1);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

TEST_F(TfrmMainEdtTest, AddNewListPrice_CancelOrBadRateChangesNothing)
{
    auto window = makeWindow();
    const int before = allItems();
    // Each deque answers one click: the rate first, then the name. A nullopt stands for a
    // cancelled dialog.
    const std::vector<std::deque<std::optional<QString>>> answers = {
        {std::nullopt},                                   // rate cancelled
        {QStringLiteral("1.1"), std::nullopt},            // name cancelled
        {QStringLiteral("ten"), QStringLiteral("Gold")},  // not a number
        {QStringLiteral("1"), QStringLiteral("")},        // no name
    };
    for (const auto &answer : answers) {
        prompts.inputAnswers = answer;
        window->CmdNewPriceListClick();
        EXPECT_EQ(allItems(), before);
        // Nothing is added, so the list box still offers only the base list.
        EXPECT_EQ(window->cmbPriceList->count(), 1);
    }
    // The bad rate and the missing name were each said; the cancels said nothing.
    EXPECT_EQ(prompts.messages.size(), 2);
}

TEST_F(TfrmMainEdtTest, AddNewListPrice_CopiesAndOffersTheNewList)
{
    auto window = makeWindow();
    // A quote, a percent sign and right-to-left text in one name, all stored literally.
    const QString name = QStringLiteral("قائمة 'VIP' 10%");
    prompts.inputAnswers = {QStringLiteral("1.5"), name};

    window->CmdNewPriceListClick();

    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("    - Done - :") + name});
    // The new list holds one copy of every base row.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From MainEdit Where sub2 = :n"),
                    {{QStringLiteral("n"), name}}),
              baseItems());
    ASSERT_TRUE(window->choosePriceList(name));
    EXPECT_EQ(window->FDQueryMainEdit.rowCount(), 18);
    ASSERT_TRUE(window->chooseGroup(QStringLiteral("Crowns"), QStringLiteral("c0")));
    // The first Crowns item reads 240.0 in the new list, i.e. its base price times the rate of
    // 1.5.
    EXPECT_DOUBLE_EQ(window->FDMemTableEdit->value(QStringLiteral("Price")).toDouble(), 240.0);

    // The same name again is refused.
    prompts.inputAnswers = {QStringLiteral("2"), name};
    window->CmdNewPriceListClick();
    // The refusal adds exactly one message and writes no rows.
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From MainEdit Where sub2 = :n"),
                    {{QStringLiteral("n"), name}}),
              baseItems());
}

TEST_F(TfrmMainEdtTest, DeleteListPrice_AsksNamingTheListFirst)
{
    // Gold is created before the window opens, so the window lists it from the start.
    PriceLists(tdb.conn()).copyBaseList(QStringLiteral("1"), QStringLiteral("Gold"));
    // Two patients use Gold and one uses "gold", to show that the patient count is case-sensitive.
    tdb.conn().exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, Sub2) Values "
                                   "(1, 'Ann', 'Gold'), (2, 'Bob', 'Gold'), (3, 'Cy', 'gold')"));
    auto window = makeWindow();
    const int before = allItems();

    prompts.inputAnswers = {std::nullopt};
    window->cmdDeltePriceListClick(); // cancelled: no question, nothing deleted
    prompts.inputAnswers = {QStringLiteral("Gold")};
    prompts.confirmAnswers = {false};
    window->cmdDeltePriceListClick();
    EXPECT_EQ(allItems(), before);
    // The three recorded questions are the cancelled name prompt, the name prompt, and the
    // confirmation for Gold.
    ASSERT_EQ(prompts.questions.size(), 3);
    EXPECT_TRUE(prompts.questions.at(2).contains(QStringLiteral("\"Gold\"")));
    EXPECT_TRUE(prompts.questions.at(2).contains(QStringLiteral("2 patient(s)")))
        << prompts.questions.at(2).toStdString();

    prompts.inputAnswers = {QStringLiteral("Gold")};
    prompts.confirmAnswers = {true};
    window->cmdDeltePriceListClick();
    // Deleting Gold removes one copy of every base row.
    EXPECT_EQ(allItems(), before - baseItems());
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("    - Done :Gold"));
    // The list box is rebuilt and offers only the base list again.
    EXPECT_EQ(window->cmbPriceList->count(), 1);
}

TEST_F(TfrmMainEdtTest, RenameGroup_AsksThenRenamesEverywhere)
{
    PriceLists(tdb.conn()).copyBaseList(QStringLiteral("1"), QStringLiteral("Gold"));
    auto window = makeWindow();
    ASSERT_TRUE(window->chooseGroup(QStringLiteral("Endo"), QStringLiteral("f0")));

    prompts.inputAnswers = {QStringLiteral("Root canal's")};
    prompts.confirmAnswers = {false};
    // A double-click on the group grid asks for the new name and then asks to confirm. A no leaves
    // all 8 Endo rows, base and Gold, as they were.
    window->cxGrid1DBTableView1DblClick();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From MainEdit Where Main = 'Endo'")), 8);

    prompts.inputAnswers = {QStringLiteral("Root canal's")};
    prompts.confirmAnswers = {true};
    window->cxGrid1DBTableView1DblClick();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From MainEdit Where Main = 'Endo'")), 0);
    // The quote is doubled only inside this SQL literal; the stored name keeps a single quote.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From MainEdit Where Main = 'Root canal''s'")),
              8);
    EXPECT_EQ(prompts.questions.last(), QStringLiteral("Rename treatment to Root canal's"));
    // The current group follows the rename and still shows its 4 items.
    EXPECT_EQ(window->FDQueryMainEdit.value(QStringLiteral("Main")).toString(),
              QStringLiteral("Root canal's"));
    EXPECT_EQ(window->FDMemTableEdit->rowCount(), 4);
}

TEST_F(TfrmMainEdtTest, SavedLayout_IsRestoredByTheNextWindow)
{
    {
        auto first = makeWindow();
        std::vector<DbGrid::ColumnState> states = first->grdNumbers->columnStates();
        for (DbGrid::ColumnState &state : states)
            state.visible = state.visible && state.field != QLatin1String("Units");
        first->grdNumbers->applyColumnStates(states);
        ASSERT_TRUE(first->layouts()->save());
    }
    // These are the two files the save writes into the app folder.
    EXPECT_TRUE(QFile::exists(tdb.filePath(QStringLiteral("2003.lt1"))));
    EXPECT_TRUE(QFile::exists(tdb.filePath(QStringLiteral("2003.lt2"))));

    auto second = makeWindow();
    const QHeaderView *header = second->grdNumbers->view()->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(second->grdNumbers->columnOf(QStringLiteral("Units"))));
    EXPECT_FALSE(header->isSectionHidden(second->grdNumbers->columnOf(QStringLiteral("Price"))));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

TEST_F(TfrmMainEdtTest, Report_PrintsEveryGroupOfTheListUnderTheClinicHeader)
{
    auto window = makeWindow();
    reports::Report report;
    window->prepareReport(report);

    // Prices may print with either decimal separator depending on the locale, so both forms of 240
    // are accepted below.
    const reports::PreparedReport pages = report.prepare();
    ASSERT_GE(pages.pageCount(), 1);
    QStringList texts;
    for (int page = 0; page < pages.pageCount(); ++page)
        texts += pages.pageTexts(page);
    EXPECT_TRUE(texts.contains(QStringLiteral("Smile Dental Clinic")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Treatments Price List")));
    // Groups must appear for the whole list, not only for the group open in the window.
    for (const char *group : {"Restorative", "Crowns", "Radiology", "Other"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(group))) << group;
    EXPECT_TRUE(texts.contains(QStringLiteral("Zirconia crown")));
    EXPECT_TRUE(texts.contains(QStringLiteral("240.00"))
                || texts.contains(QStringLiteral("240,00")));
}

TEST(TfrmMainEdtOpening, OpensAsATabThroughTheGateOnTheSharedConnection)
{
    ClinicSession session;
    // Opening goes through WindowRequests, which needs a logged-in session; the admin is used
    // here.
    session.logInAs(session.adminId());
    ScriptedPrompts prompts;
    TabHost host;

    QPointer<QWidget> shown;
    // WindowRequests builds the window on the session's connection, places it as a tab in host and
    // hands it back through shown.
    ASSERT_TRUE(WindowRequests::open({WindowRequest::Window::TfrmMainEdt}, nullptr, &host,
                                     &shown));
    QPointer<TfrmMainEdt> window = qobject_cast<TfrmMainEdt *>(shown.data());

    ASSERT_TRUE(window);
    EXPECT_EQ(WindowRequests::formIdOf(WindowRequest::Window::TfrmMainEdt),
              WindowIds::TfrmMainEdt);
    EXPECT_EQ(host.windows(), QList<QWidget *>{window.data()});
    // 18 rows show that the window reads the same starter catalogue through the shared connection.
    EXPECT_EQ(window->FDQueryMainEdit.rowCount(), 18);
    window->CmdClose->click();
    // Closing schedules deleteLater, so deferred deletes are delivered before checking that the
    // QPointer has gone null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

TEST(CataloguePicturesTest, ColoursAndPatternsFollowTheStoredValues)
{
    // Stored colours keep red in the low byte: 255 is red and 0xFF0000 is blue. A Null value gives
    // an invalid colour.
    EXPECT_EQ(CataloguePictures::colorOf(255), QColor(255, 0, 0));
    EXPECT_EQ(CataloguePictures::colorOf(0xFF0000), QColor(0, 0, 255));
    EXPECT_FALSE(CataloguePictures::colorOf(QVariant()).isValid());
    // storedColor is the reverse: (1, 2, 3) packs as 0x030201.
    EXPECT_EQ(CataloguePictures::storedColor(QColor(1, 2, 3)), 0x030201);

    // 0 to 7 map to Qt brush styles; anything else, including 255, -1 and Null, paints no brush.
    const std::pair<QVariant, Qt::BrushStyle> patterns[] = {
        {0, Qt::SolidPattern},   {1, Qt::NoBrush},       {2, Qt::HorPattern},
        {3, Qt::VerPattern},     {4, Qt::FDiagPattern},  {5, Qt::BDiagPattern},
        {6, Qt::CrossPattern},   {7, Qt::DiagCrossPattern}, {255, Qt::NoBrush},
        {-1, Qt::NoBrush},       {QVariant(), Qt::NoBrush}};
    for (const auto &[stored, style] : patterns)
        EXPECT_EQ(CataloguePictures::brushStyleOf(stored), style)
            << stored.toString().toStdString();
    EXPECT_FALSE(CataloguePictures::isKnownPattern(255));
    // 68 codes, each of which must have its own template picture, as the next test checks.
    EXPECT_EQ(CataloguePictures::shapeCodes().size(), 68);
}

TEST(CataloguePicturesTest, TemplatePictureComesFromTheChartDrawing)
{
    const QSize size(60, 40);
    const QImage crown = CataloguePictures::templatePicture(QStringLiteral("c0"), size);
    ASSERT_FALSE(crown.isNull());
    EXPECT_EQ(crown.size(), size);
    // Different codes must give different pictures at the same size.
    EXPECT_NE(crown, CataloguePictures::templatePicture(QStringLiteral("x0"), size));
    // Formulas and unknown codes have no template: the code is written instead.
    EXPECT_TRUE(CataloguePictures::templatePicture(QStringLiteral("n0"), size).isNull());
    EXPECT_TRUE(CataloguePictures::templatePicture(QStringLiteral("qq"), size).isNull());
    // Where there is no template, codePicture still returns an image with the code written in it.
    EXPECT_FALSE(CataloguePictures::codePicture(QStringLiteral("qq"), size).isNull());
    // Each code its own picture: a code chosen from the list is told from the others.
    QHash<QByteArray, QString> seen;
    for (const QString &code : CataloguePictures::shapeCodes()) {
        const QImage picture = CataloguePictures::templatePicture(code, size);
        ASSERT_FALSE(picture.isNull()) << code.toStdString();
        const QByteArray bytes(reinterpret_cast<const char *>(picture.constBits()),
                               picture.sizeInBytes());
        const QString same = seen.value(bytes);
        EXPECT_TRUE(same.isEmpty()) << code.toStdString() << " looks like " << same.toStdString();
        seen.insert(bytes, code);
    }
}

// The code under a picture is written in the cell's text colour: black ink vanished on the
// dark skins' grids.
TEST(CataloguePicturesTest, CodeIsWrittenInTheGivenInk)
{
    // Sums each pixel's lightness weighted by its alpha, so transparent pixels add nothing and
    // only drawn ink counts.
    const auto lightness = [](const QImage &image) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        qint64 total = 0;
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                const QColor pixel = argb.pixelColor(x, y);
                total += qint64(pixel.lightness()) * pixel.alpha();
            }
        }
        return total;
    };
    // A wide and a square size, each for a code with a template and one without.
    for (const QSize size : {QSize(60, 40), QSize(40, 40)}) {
        for (const QString code : {QStringLiteral("c0"), QStringLiteral("n0")}) {
            const QImage white = CataloguePictures::codePicture(code, size, Qt::white);
            const QImage black = CataloguePictures::codePicture(code, size, Qt::black);
            EXPECT_GT(lightness(white), lightness(black)) << code.toStdString();
        }
    }
}

} // namespace
