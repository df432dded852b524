/*
 * Builds the patient card window: a card page with the patient's boxes, photograph, health warning
 * signs, balance grid and a navigator over the shared patient list; a search page with three field
 * and text pairs over a grid of the same list; and a command bar. The balance and health datasets
 * are details of the shared list, so they requery whenever its current row moves, while the combo
 * lists are loaded from distinct database values and reloaded when the globals reconnect. boxes()
 * and setBoxes() move every box to and from one PatientRecord::Boxes value, the form the editor
 * subclass reads and saves through. The layout store restores and saves how the groups and the
 * list grid are arranged. Closing only hides the window, so it and its datasets stay alive.
 */
#include "PatientCardForm.h"

#include "HealthWarnings.h"
#include "PatientSearch.h"
#include "PictureFolder.h"

#include "core/AppSettings.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/SqlValue.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/FieldCombo.h"
#include "widgets/FormNavigation.h"
#include "widgets/LayoutStore.h"
#include "widgets/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Nine money columns, 95 wide, summed and locked, in new, old and all groups, followed by eight
// hidden locked key and name columns, so the grid holds those fields without showing them.
std::vector<GridColumn> balanceColumns()
{
    std::vector<GridColumn> columns;
    const std::pair<const char *, const char *> money[] = {
        {"sumeditnew", "New Treatments"}, {"sumnetnew", "New Payments"}, {"balnew", "New Balance"},
        {"sumeditold", "Old Treatments"}, {"netold", "Old Payments "},   {"balold", "Old Balance"},
        {"sumeditall", "All Treatments"}, {"netall", "All Payments"},    {"balall", "Balance"}};
    for (const auto &[field, caption] : money)
        columns.push_back(GridColumn::of(QLatin1String(field), QString::fromUtf8(caption), 95)
                              .money()
                              .sum()
                              .locked());
    for (const char *field :
         {"PatID", "PatNo", "FirstName", "LastName", "FatherName", "Fax", "Phone", "MainID"})
        columns.push_back(GridColumn::of(QLatin1String(field)).hidden().locked());
    return columns;
}

// Replaces the items with the non-null values of field across every row. The text read first is
// set back after clear(), so what the user typed survives the reload even when it is no longer
// among the items.
void fillItems(QComboBox *box, const db::Dataset &rows, const QString &field)
{
    const QString text = box->currentText();
    box->clear();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QVariant value = rows.value(row, field);
        if (!db::SqlValue::isNull(value))
            box->addItem(value.toString());
    }
    box->setCurrentText(text);
}

// NoInsert keeps the item list to what fillLists loaded; typed text is still read through
// currentText().
QComboBox *editableCombo(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

// The window stays on top. Balance and health take :PatID from the master link set in openLists;
// the doctor and price list queries take no parameters.
PatientCardForm::PatientCardForm(TfrmGlobals &globals, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      m_globals(globals),
      FDQueryBal(&globals.FDMyCN, QStringLiteral("SELECT *   From PatSumBal Where PatID=:PatID ")),
      FDQueryHelth(&globals.FDMyCN,
                   QStringLiteral("Select * From helth Where PatID=:PatID Order By Date")),
      FDQueryTrDr(&globals.FDMyCN, QStringLiteral("Select Plan as TrDr From Edit Group By Plan")),
      FDQueryPriceList(&globals.FDMyCN,
                       QStringLiteral(" Select  Sub2 From Mainedit Group By Sub2 "))
{
    setObjectName(QStringLiteral("frmPatientCard"));
    setWindowTitle(kCaption);
    // The card only shows these rows; writes go elsewhere.
    for (db::Dataset *ds : {&FDQueryBal, &FDQueryHelth, &FDQueryTrDr, &FDQueryPriceList})
        ds->setReadOnly(true);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("dxLayoutControl1"));
    // Made before the pages, since building them registers the groups and the list grid with it.
    m_layouts = new LayoutStore(LoginContext::instance().AppFolder, FormID, this);
    // The card page comes first: it creates the navigator that buildSearchPage ties to the list
    // grid.
    m_pages->addTab(buildCardPage(), kCaption);
    m_pages->addTab(buildSearchPage(), QStringLiteral("Search"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buildCommandBar());

    FormNavigation::install(this);
    // Installed after the navigation, so it sees Enter in the age box before the focus moves.
    qApp->installEventFilter(this);

    // Failures in the lists leave them empty instead of stopping the card from opening.
    openLists();
    restoreLayouts();

    // The card outlives a move to another database file; its lists come from the new one.
    connect(&m_globals, &TfrmGlobals::reconnected, this, &PatientCardForm::fillLists);

    // Starts at a fixed size, centred on the primary screen's free area; with no screen it stays
    // where the window system puts it.
    resize(980, 720);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

PatientCardForm::~PatientCardForm()
{
    // The filter was installed on the whole application, so it is removed before the card goes, or
    // events would keep arriving at a destroyed object.
    qApp->removeEventFilter(this);
    // The card's own datasets go before the grids that show them.
    m_balanceGrid->setDataset(nullptr);
}

// ---------------------------------------------------------------- building

QWidget *PatientCardForm::buildCardPage()
{
    // Parentless here; addTab in the constructor takes ownership of it.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("cardPage"));

    auto *grpFields = new QGroupBox(page);
    grpFields->setObjectName(QStringLiteral("grpFields"));
    auto *grid = new QGridLayout(grpFields);
    // Two caption and box pairs per grid row: pair one takes columns 0 and 1, pair two columns 2
    // and 3, then place wraps to the next row.
    int row = 0;
    int column = 0;
    // Boxes are made in reading order, which is also the order Enter moves through them.
    const auto place = [&](const QString &caption, QWidget *box, QWidget *item = nullptr) {
        // A label with a buddy reads '&' as a shortcut mark: "Work & Phone" keeps its '&'.
        auto *label = new QLabel(QString(caption).replace(u'&', QStringLiteral("&&")), grpFields);
        label->setBuddy(box);
        // With an item widget, label and box move into it and it spans both cells of the slot, so
        // the layout store can hide or place the pair as one group.
        if (item) {
            auto *itemLayout = new QHBoxLayout(item);
            itemLayout->setContentsMargins(0, 0, 0, 0);
            label->setParent(item);
            box->setParent(item);
            label->setMinimumWidth(90);
            itemLayout->addWidget(label);
            itemLayout->addWidget(box, 1);
            grid->addWidget(item, row, column * 2, 1, 2);
        } else {
            grid->addWidget(label, row, column * 2);
            grid->addWidget(box, row, column * 2 + 1);
        }
        if (++column == 2) {
            column = 0;
            ++row;
        }
    };
    const auto line = [&](const char *name) {
        auto *box = new QLineEdit(grpFields);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    const auto date = [&](const char *name) {
        auto *box = new DateEdit(grpFields);
        box->setObjectName(QLatin1String(name));
        return box;
    };

    // Holds the row's key, not typing: hidden and disabled, but read and written through boxes()
    // and setBoxes().
    txtPatID = line("txtPatID");
    txtPatID->setEnabled(false);
    txtPatID->setVisible(false);
    TxtPatNo = line("TxtPatNo");
    place(QStringLiteral("Patient No."), TxtPatNo);
    txtEditNo = line("txtEditNo");
    place(QStringLiteral("File No."), txtEditNo);
    txtFirstName = line("txtFirstName");
    place(QStringLiteral("First Name"), txtFirstName);
    txtLastName = line("txtLastName");
    place(QStringLiteral("Last Name"), txtLastName);
    txtFatherName = line("txtFatherName");
    place(QStringLiteral("Father Name"), txtFatherName);
    txtMainID = line("txtMainID");
    place(QStringLiteral("Family Acc No"), txtMainID);
    // Two name parts that the card does not show until the layout customisation places them.
    auto *liMatherName = new QWidget(grpFields);
    liMatherName->setObjectName(QStringLiteral("liMatherName"));
    txtMatherName = line("txtMatherName");
    place(QStringLiteral("اسم الام"), txtMatherName, liMatherName);
    auto *liGrandFather = new QWidget(grpFields);
    liGrandFather->setObjectName(QStringLiteral("liGrandFather"));
    txtGrandFather = line("txtGrandFather");
    place(QStringLiteral("اسم الجد"), txtGrandFather, liGrandFather);
    txtFax = line("txtFax");
    place(QStringLiteral("Mobile "), txtFax);
    txtPhone = line("txtPhone");
    place(QStringLiteral("SMS"), txtPhone);
    txtWork = line("txtWork");
    place(QStringLiteral("Work & Phone"), txtWork);
    txtAddress = line("txtAddress");
    place(QStringLiteral("Address"), txtAddress);
    txtPasNo = line("txtPasNo");
    place(QStringLiteral("ID Number"), txtPasNo);
    CmbSex = new FieldCombo({QStringLiteral("Male"), QStringLiteral("FeMale")}, true, grpFields);
    CmbSex->setObjectName(QStringLiteral("CmbSex"));
    place(QStringLiteral("Gender"), CmbSex);
    cmbCountry = editableCombo(grpFields, "cmbCountry");
    place(QStringLiteral("Nationality"), cmbCountry);
    cmbPatKind = editableCombo(grpFields, "cmbPatKind");
    place(QStringLiteral("Patient Kind"), cmbPatKind);
    cmbFirstDR = editableCombo(grpFields, "cmbFirstDR");
    place(QStringLiteral("Ref Dr."), cmbFirstDR);
    cmbTrDr = editableCombo(grpFields, "cmbTrDr");
    place(QStringLiteral("Treat Dr."), cmbTrDr);
    cmbSub2 = editableCombo(grpFields, "cmbSub2");
    place(QStringLiteral("Price List"), cmbSub2);
    CmbBirthDay = date("CmbBirthDay");
    place(QStringLiteral("Birth Date"), CmbBirthDay);
    txtAge = line("txtAge");
    place(QStringLiteral("Age"), txtAge);
    cmbFirstVisit = date("cmbFirstVisit");
    place(QStringLiteral("First Visit"), cmbFirstVisit);
    cmbLastVisit = date("cmbLastVisit");
    place(QStringLiteral("Last Visit"), cmbLastVisit);
    txtNotes = line("txtNotes");
    place(QStringLiteral("Note"), txtNotes);
    ChkEndEdit = new QCheckBox(QStringLiteral("Finished"), grpFields);
    ChkEndEdit->setObjectName(QStringLiteral("ChkEndEdit"));
    // Takes the box cell of the next free slot without advancing it. After 24 placed pairs, row is
    // 12 and column 0, so the check box lands in cell (12, 1), under the first column's boxes.
    grid->addWidget(ChkEndEdit, row, column * 2 + 1);
    // Not placed in the grid; it only carries the photograph's path through boxes() and
    // setBoxes().
    txtPicFileName = line("txtPicFileName");
    txtPicFileName->setVisible(false);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Hidden after place has laid them out, so customisation can show them where they already sit.
    liMatherName->setVisible(false);
    liGrandFather->setVisible(false);

    // Every birth date change rewrites the age box, including changes made by setBoxes and by
    // txtAgeKeyDown.
    connect(CmbBirthDay, &QDateEdit::dateChanged, this, &PatientCardForm::CmbBirthDayChange);

    // The photograph, the health warnings and the picture commands.
    auto *grpPhoto = new QGroupBox(page);
    grpPhoto->setObjectName(QStringLiteral("grpPhoto"));
    Image1 = new QLabel(grpPhoto);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(170, 200);
    Image1->setFrameShape(QFrame::StyledPanel);
    Image1->setScaledContents(true);
    Image1->setWordWrap(true);
    Image1->setAlignment(Qt::AlignCenter);
    auto *warnings = new QHBoxLayout;
    warnings->setSpacing(2);
    // One hidden sign per health flag, named lbl1 onwards with the flag's hint as tooltip;
    // showHealthWarnings reveals those the current health rows call for.
    for (int i = 0; i < HealthWarnings::count; ++i) {
        auto *label = new QLabel(HealthWarnings::sign(), grpPhoto);
        label->setObjectName(QStringLiteral("lbl%1").arg(i + 1));
        label->setToolTip(HealthWarnings::flags()[i].hint);
        label->setStyleSheet(QStringLiteral("color: #c0392b; font-size: 15px;"));
        label->setVisible(false);
        m_healthLabels[i] = label;
        warnings->addWidget(label);
    }
    warnings->addStretch(1);
    auto *photoButtons = new QHBoxLayout;
    // Not connected here; their object names let them be found with findChild.
    for (const auto &[name, caption] :
         {std::pair{"CmdAddPhoto", "صورة "}, std::pair{"CmdAddPhotos", "اضافة صور"}}) {
        auto *made = new QPushButton(QString::fromUtf8(caption), grpPhoto);
        made->setObjectName(QLatin1String(name));
        photoButtons->addWidget(made);
    }
    auto *photoLayout = new QVBoxLayout(grpPhoto);
    photoLayout->addWidget(Image1, 0, Qt::AlignHCenter);
    photoLayout->addLayout(warnings);
    photoLayout->addLayout(photoButtons);
    photoLayout->addStretch(1);

    auto *grpTop = new QWidget(page);
    grpTop->setObjectName(QStringLiteral("grpTop"));
    auto *topLayout = new QHBoxLayout(grpTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(grpFields, 1);
    topLayout->addWidget(grpPhoto);

    // The balances and the record navigator over the shared list.
    auto *grpBalance = new QGroupBox(page);
    grpBalance->setObjectName(QStringLiteral("grpBalance"));
    m_balanceGrid = new DbGrid(grpBalance);
    m_balanceGrid->setObjectName(QStringLiteral("cxGrid6DBTableView1"));
    m_balanceGrid->setDataset(&FDQueryBal);
    m_balanceGrid->setColumns(balanceColumns());
    m_balanceGrid->setMinimumHeight(90);
    m_navigator = new DbNavigator(grpBalance);
    m_navigator->setObjectName(QStringLiteral("dbnavigator"));
    // Filter is included so the navigator can hand narrowing over to the search page.
    m_navigator->setButtons(DbNavigator::First | DbNavigator::Prior | DbNavigator::Next
                            | DbNavigator::Last | DbNavigator::Filter);
    m_navigator->setDataset(&m_globals.FDQueryPatients);
    // Filter shows where the list is narrowed: the find box and filter row of the "Search" page.
    connect(m_navigator, &DbNavigator::filterRequested, this, [this] {
        m_pages->setCurrentIndex(1);
        m_listGrid->findBox()->setFocus();
    });
    auto *balanceLayout = new QVBoxLayout(grpBalance);
    balanceLayout->addWidget(m_balanceGrid, 1);
    balanceLayout->addWidget(m_navigator, 0, Qt::AlignLeft);

    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(grpTop, 3);
    pageLayout->addWidget(grpBalance, 1);

    // Each registered group can be hidden, moved and saved by the store; the two name items are
    // registered so customisation can bring them in.
    m_layouts->setContainer(page);
    for (QWidget *group : {static_cast<QWidget *>(grpTop), static_cast<QWidget *>(grpBalance),
                           static_cast<QWidget *>(grpFields), static_cast<QWidget *>(grpPhoto),
                           liMatherName, liGrandFather})
        m_layouts->addGroup(group);
    return page;
}

QWidget *PatientCardForm::buildSearchPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("searchPage"));
    // Parentless until the page layout adds it below, which takes ownership.
    auto *boxes = new QGridLayout;
    // Three pairs in one row: field combos in even columns, texts in odd columns that take the
    // stretch, the Search button in column 6.
    for (int k = 0; k < 3; ++k) {
        m_searchFields[k] = new QComboBox(page);
        m_searchFields[k]->setObjectName(QStringLiteral("CmbLabel%1").arg(k + 1));
        m_searchFields[k]->setMinimumWidth(140);
        m_searchTexts[k] = new QLineEdit(page);
        m_searchTexts[k]->setObjectName(QStringLiteral("txtSrch%1").arg(k + 1));
        boxes->addWidget(m_searchFields[k], 0, k * 2);
        boxes->addWidget(m_searchTexts[k], 0, k * 2 + 1);
        boxes->setColumnStretch(k * 2 + 1, 1);
    }
    auto *search = new QPushButton(QStringLiteral("Search"), page);
    search->setObjectName(QStringLiteral("cxButton1"));
    boxes->addWidget(search, 0, 6);

    m_listGrid = new DbGrid(page);
    m_listGrid->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    m_listGrid->setDataset(&m_globals.FDQueryPatients);
    m_listGrid->setColumns(PatientSearch::gridColumns());
    m_listGrid->setFindBoxAlwaysShown(true);
    m_listGrid->setFilterRowVisible(true);
    m_listGrid->setRowIndicatorVisible(true);
    // A double click on a row goes back to the card page.
    connect(m_listGrid->view(), &QTableView::doubleClicked, this,
            &PatientCardForm::showCardPage);
    m_layouts->setGrid(m_listGrid, LayoutStore::GridFileName::Bare);
    // The navigator moves through the patients the list shows.
    m_navigator->setGrid(m_listGrid);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(boxes);
    layout->addWidget(m_listGrid, 1);
    return page;
}

QWidget *PatientCardForm::buildCommandBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("commandBar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // The card connects the commands; the bar only places them.
    const auto add = [&](const char *name, const QString &caption) {
        auto *made = new QPushButton(caption, bar);
        made->setObjectName(QLatin1String(name));
        layout->addWidget(made);
        return made;
    };
    add("CmdNew", QStringLiteral("New Patientt"));
    add("CmdSave", QStringLiteral("Save"));
    add("cmdDelete", QStringLiteral("Delete"));
    add("CmdTreatment", QStringLiteral("Treatments"));
    add("CmdAccounts", QStringLiteral("Pat Accounts"));
    add("CmdAddPayments", QStringLiteral("Add Payment"));
    add("CmdAddNote", QStringLiteral("Add Note"));
    add("CmdHelth", QStringLiteral("G Helth"));
    add("CmdDental", QStringLiteral("تصحيح الصيفة"));
    layout->addStretch(1);
    // The store's own buttons are reused, but their links to the store are cut so clicks go
    // through the card's handlers; a failed layout save is then shown to the user.
    auto *setup = m_layouts->makeSetupButton(bar);
    setup->setObjectName(QStringLiteral("cmdGrdSetup"));
    disconnect(setup, nullptr, m_layouts, nullptr);
    connect(setup, &QAbstractButton::clicked, this, &PatientCardForm::cmdGrdSetupClick);
    auto *store = m_layouts->makeSaveButton(bar);
    store->setObjectName(QStringLiteral("CmdSaveGrd"));
    disconnect(store, nullptr, m_layouts, nullptr);
    connect(store, &QAbstractButton::clicked, this, &PatientCardForm::CmdSaveGrdClick);
    layout->addWidget(setup);
    layout->addWidget(store);
    // Close only hides, the same as closing the window.
    connect(add("Button5", QStringLiteral("Close")), &QPushButton::clicked, this,
            &PatientCardForm::hideCard);
    return bar;
}

// The first push button among the card's descendants with that object name, or null when there is
// none.
QPushButton *PatientCardForm::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

void PatientCardForm::openLists()
{
    db::Dataset &patients = m_globals.FDQueryPatients;
    // The balance and health rows follow the current patient; they are re-queried before the
    // card reads the patient, since they were linked first.
    FDQueryBal.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    FDQueryHelth.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    // A patId of 0 refreshes whatever patient is shown; any other id refreshes only when it is the
    // list's current patient. Example: a change for patient 17 while the list shows 12 is ignored.
    connect(&m_globals, &TfrmGlobals::balanceChanged, this, [this](qlonglong patId) {
        const QVariant shown = m_globals.FDQueryPatients.value(QStringLiteral("PatID"));
        if (patId != 0 && patId != db::SqlValue::toInt(shown))
            return;
        try {
            FDQueryBal.refresh();
        } catch (const std::exception &) {
            // The row stays as it was; the next move of the card reads it again.
        }
    });
    // Opened after their master links are set, so the first rows already follow the current
    // patient.
    for (db::Dataset *ds : {&FDQueryBal, &FDQueryHelth}) {
        try {
            ds->open();
        } catch (const std::exception &) {
            // A list that cannot be read stays empty; the card works without it.
        }
    }
    fillLists();
    // Search field boxes come from the settings; a failure leaves them as they are.
    try {
        const std::vector<QComboBox *> fields(m_searchFields.begin(), m_searchFields.end());
        PatientSearch::fillFieldBoxes(fields, AppSettings());
    } catch (const std::exception &) {
    }
}

// Closing before opening makes the doctor and price list queries run again on the current
// connection, which is why this also serves after a reconnect.
void PatientCardForm::fillLists()
{
    for (db::Dataset *ds : {&FDQueryTrDr, &FDQueryPriceList}) {
        try {
            ds->close();
            ds->open();
        } catch (const std::exception &) {
        }
    }
    fillItems(cmbTrDr, FDQueryTrDr, QStringLiteral("TrDr"));
    fillItems(cmbSub2, FDQueryPriceList, QStringLiteral("Sub2"));
    // The distinct values already typed, offered again.
    const std::pair<QComboBox *, const char *> typed[]
        = {{cmbCountry, "Select Country From Patients Group By Country"},
           {cmbFirstDR, "Select FirstDr From Patients Group By FirstDr "},
           {cmbPatKind, "Select PatKind From Patients Group By PatKind "}};
    // Each query is tried on its own, so one failing box does not stop the others from loading.
    for (const auto &[box, sql] : typed) {
        try {
            const QString text = box->currentText();
            box->clear();
            for (const QVariant &value : m_globals.FDMyCN.column(QLatin1String(sql))) {
                if (!db::SqlValue::isNull(value))
                    box->addItem(value.toString());
            }
            box->setCurrentText(text);
        } catch (const std::exception &) {
        }
    }
}

// Errors from either restore are dropped; the card then keeps the layout it was built with.
void PatientCardForm::restoreLayouts()
{
    QString ignored;
    m_layouts->restoreGrid(&ignored);
    m_layouts->restoreForm(&ignored);
}

// An empty name clears the frame. A picture that loads is shown scaled to the frame; otherwise the
// frame says whether the file is absent or unreadable and shows its path.
void PatientCardForm::showPhoto(const QString &fileName)
{
    if (fileName.isEmpty()) {
        Image1->clear();
        return;
    }
    const QImage image = PictureFolder::loadPicture(fileName);
    if (!image.isNull()) {
        Image1->setPixmap(QPixmap::fromImage(image));
        return;
    }
    // An empty frame would look like a patient without a photograph.
    const QString why = QFileInfo::exists(fileName)
                            ? QStringLiteral("The photograph cannot be read:")
                            : QStringLiteral("The photograph is missing:");
    // Room to break a long path after each folder.
    QString shown = QDir::toNativeSeparators(fileName);
    shown.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
    Image1->setText(why + u'\n' + shown);
}

// Rescans the health rows of the current patient and shows exactly the signs they call for, hiding
// the rest.
void PatientCardForm::showHealthWarnings()
{
    const HealthWarnings warnings = HealthWarnings::fromRows(FDQueryHelth);
    for (int i = 0; i < HealthWarnings::count; ++i)
        m_healthLabels[i]->setVisible(warnings.isShown(i));
}

// One value for every box: combos by their current text, so typed text not among the items counts
// too, and dates through DateEdit::value().
PatientRecord::Boxes PatientCardForm::boxes() const
{
    PatientRecord::Boxes b;
    b.patId = txtPatID->text();
    b.patNo = TxtPatNo->text();
    b.editNo = txtEditNo->text();
    b.firstName = txtFirstName->text();
    b.lastName = txtLastName->text();
    b.fatherName = txtFatherName->text();
    b.matherName = txtMatherName->text();
    b.grandFather = txtGrandFather->text();
    b.mainId = txtMainID->text();
    b.fax = txtFax->text();
    b.phone = txtPhone->text();
    b.work = txtWork->text();
    b.address = txtAddress->text();
    b.pasNo = txtPasNo->text();
    b.notes = txtNotes->text();
    b.sex = CmbSex->currentText();
    b.country = cmbCountry->currentText();
    b.firstDr = cmbFirstDR->currentText();
    b.trDr = cmbTrDr->currentText();
    b.sub2 = cmbSub2->currentText();
    b.patKind = cmbPatKind->currentText();
    b.picFileName = txtPicFileName->text();
    b.age = txtAge->text();
    b.birthDay = CmbBirthDay->value();
    b.firstVisit = cmbFirstVisit->value();
    b.lastVisit = cmbLastVisit->value();
    b.endEdit = ChkEndEdit->isChecked();
    return b;
}

// Writes every box from b in one pass; the editor uses it to fill the card from the list row and
// after saves.
void PatientCardForm::setBoxes(const PatientRecord::Boxes &b)
{
    txtPatID->setText(b.patId);
    TxtPatNo->setText(b.patNo);
    txtEditNo->setText(b.editNo);
    txtFirstName->setText(b.firstName);
    txtLastName->setText(b.lastName);
    txtFatherName->setText(b.fatherName);
    txtMatherName->setText(b.matherName);
    txtGrandFather->setText(b.grandFather);
    txtMainID->setText(b.mainId);
    txtFax->setText(b.fax);
    txtPhone->setText(b.phone);
    txtWork->setText(b.work);
    txtAddress->setText(b.address);
    txtPasNo->setText(b.pasNo);
    txtNotes->setText(b.notes);
    CmbSex->setCurrentText(b.sex);
    cmbCountry->setCurrentText(b.country);
    cmbFirstDR->setCurrentText(b.firstDr);
    cmbTrDr->setCurrentText(b.trDr);
    cmbSub2->setCurrentText(b.sub2);
    cmbPatKind->setCurrentText(b.patKind);
    txtPicFileName->setText(b.picFileName);
    CmbBirthDay->setValue(b.birthDay);
    cmbFirstVisit->setValue(b.firstVisit);
    cmbLastVisit->setValue(b.lastVisit);
    ChkEndEdit->setChecked(b.endEdit);
    // Set last: setting the birth date above can rewrite the age through CmbBirthDayChange, so
    // writing the age afterwards keeps b's own age.
    txtAge->setText(b.age);
}

void PatientCardForm::CmbBirthDayChange()
{
    // The age box always follows the birth date, computed by PatientRecord::ageOf.
    txtAge->setText(PatientRecord::ageOf(CmbBirthDay->value()));
}

// Turns a typed age into a birth date; a date change then rewrites the age box from the new date.
// An age that cannot be read shows a warning and leaves the date as it was.
void PatientCardForm::txtAgeKeyDown()
{
    try {
        CmbBirthDay->setValue(PatientRecord::birthDayFromAge(txtAge->text()));
    } catch (const PatientRecord::InputError &error) {
        Prompts::instance().message(this, error.text(), kCaption, Prompts::Icon::Warning);
    }
}

// Installed on the whole application, it sees every object's events but acts only on Return or
// Enter in the age box. It never consumes the event, so navigation still moves the focus
// afterwards.
bool PatientCardForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtAge && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            txtAgeKeyDown(); // and the navigation moves on to the next box
    }
    return QWidget::eventFilter(watched, event);
}

// The name from the first and last name boxes as they stand now, typing included.
QString PatientCardForm::shownName() const
{
    return PatientRecord::nameOf(txtFirstName->text(), txtLastName->text());
}

// Maps a column name, in any case, to the caption of the label whose buddy is that column's box,
// undoing the doubled '&' and trimming: "Work && Phone" gives "Work & Phone", "Mobile " gives
// "Mobile". EndEdit gives the check box text; any other name comes back unchanged.
QString PatientCardForm::columnCaption(const QString &column) const
{
    const std::pair<const char *, QWidget *> boxes[] = {
        {"PatNo", TxtPatNo},         {"EditNo", txtEditNo},         {"FirstName", txtFirstName},
        {"LastName", txtLastName},   {"FatherName", txtFatherName}, {"MatherName", txtMatherName},
        {"GrandFather", txtGrandFather}, {"MainID", txtMainID},     {"Fax", txtFax},
        {"Phone", txtPhone},         {"Work", txtWork},             {"Address", txtAddress},
        {"PasNo", txtPasNo},         {"Notes", txtNotes},           {"Sex", CmbSex},
        {"Country", cmbCountry},     {"FirstDR", cmbFirstDR},       {"TrDr", cmbTrDr},
        {"Sub2", cmbSub2},           {"PatKind", cmbPatKind},       {"BirthDay", CmbBirthDay},
        {"FirstVisit", cmbFirstVisit}, {"LastVisit", cmbLastVisit}};
    if (column.compare(QLatin1String("EndEdit"), Qt::CaseInsensitive) == 0)
        return ChkEndEdit->text();
    for (const auto &[name, box] : boxes) {
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
            continue;
        for (const QLabel *label : findChildren<QLabel *>()) {
            if (label->buddy() == box)
                return label->text().replace(QStringLiteral("&&"), QStringLiteral("&")).trimmed();
        }
    }
    return column;
}

void PatientCardForm::showCardPage()
{
    m_pages->setCurrentIndex(0);
}

void PatientCardForm::cmdGrdSetupClick()
{
    m_layouts->customizeForm();
}

// A failed save shows the store's reason as a warning; the layout on screen stays as it is.
void PatientCardForm::CmdSaveGrdClick()
{
    QString error;
    if (!m_layouts->saveForm(&error))
        Prompts::instance().message(this, error, kCaption, Prompts::Icon::Warning);
}

void PatientCardForm::hideCard()
{
    hide();
}

void PatientCardForm::closeEvent(QCloseEvent *event)
{
    // The card lives for the whole run.
    event->ignore();
    hide();
}
