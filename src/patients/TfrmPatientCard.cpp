#include "TfrmPatientCard.h"

#include "HealthWarnings.h"
#include "PatientPictures.h"
#include "PatientSearch.h"
#include "PictureFolder.h"
#include "widgets/StaleRecordPrompt.h"
#include "TfrmAddNote.h"
#include "TfrmHelth.h"

#include "core/AppSettings.h"
#include "core/ErrorReporter.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "core/WindowIds.h"
#include "db/SqlValue.h"
#include "db/StaleRowError.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/FieldCombo.h"
#include "widgets/FormNavigation.h"
#include "widgets/LayoutStore.h"
#include "widgets/Prompts.h"
#include "widgets/TabHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Right = PermissionGate::Right;

const QString kCaption = QStringLiteral("Patient Card");

QString unsavedText()
{
    return QStringLiteral("Save the new patient first.");
}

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

QComboBox *editableCombo(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

TfrmPatientCard::TfrmPatientCard(TfrmGlobals &globals, QWidget *parent)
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
    for (db::Dataset *ds : {&FDQueryBal, &FDQueryHelth, &FDQueryTrDr, &FDQueryPriceList})
        ds->setReadOnly(true);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("dxLayoutControl1"));
    m_layouts = new LayoutStore(LoginContext::instance().AppFolder, FormID, this);
    m_pages->addTab(buildCardPage(), kCaption);
    m_pages->addTab(buildSearchPage(), QStringLiteral("Search"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buildCommandBar());

    FormNavigation::install(this);
    // Installed after the navigation, so it sees Enter in the age box before the focus moves.
    qApp->installEventFilter(this);

    openLists();
    restoreLayouts();
    updateOpeners();

    db::Dataset &patients = m_globals.FDQueryPatients;
    connect(&patients, &db::Dataset::currentChanged, this,
            &TfrmPatientCard::DataSourcePatientsDataChange);
    // The card outlives a move to another database file; its lists come from the new one.
    connect(&m_globals, &TfrmGlobals::reconnected, this, &TfrmPatientCard::fillLists);
    rememberFilledBoxes();
    DataSourcePatientsDataChange();

    resize(980, 720);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmPatientCard::~TfrmPatientCard()
{
    qApp->removeEventFilter(this);
    // The card's own datasets go before the grids that show them.
    m_balanceGrid->setDataset(nullptr);
}

// ---------------------------------------------------------------- building

QWidget *TfrmPatientCard::buildCardPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("cardPage"));

    auto *grpFields = new QGroupBox(page);
    grpFields->setObjectName(QStringLiteral("grpFields"));
    auto *grid = new QGridLayout(grpFields);
    int row = 0;
    int column = 0;
    // Boxes are made in reading order, which is also the order Enter moves through them.
    const auto place = [&](const QString &caption, QWidget *box, QWidget *item = nullptr) {
        // A label with a buddy reads '&' as a shortcut mark: "Work & Phone" keeps its '&'.
        auto *label = new QLabel(QString(caption).replace(u'&', QStringLiteral("&&")), grpFields);
        label->setBuddy(box);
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
    grid->addWidget(ChkEndEdit, row, column * 2 + 1);
    txtPicFileName = line("txtPicFileName");
    txtPicFileName->setVisible(false);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    liMatherName->setVisible(false);
    liGrandFather->setVisible(false);

    connect(CmbBirthDay, &QDateEdit::dateChanged, this, &TfrmPatientCard::CmbBirthDayChange);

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

    m_layouts->setContainer(page);
    for (QWidget *group : {static_cast<QWidget *>(grpTop), static_cast<QWidget *>(grpBalance),
                           static_cast<QWidget *>(grpFields), static_cast<QWidget *>(grpPhoto),
                           liMatherName, liGrandFather})
        m_layouts->addGroup(group);
    return page;
}

QWidget *TfrmPatientCard::buildSearchPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("searchPage"));
    auto *boxes = new QGridLayout;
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
    connect(search, &QPushButton::clicked, this, &TfrmPatientCard::cxButton1Click);

    m_listGrid = new DbGrid(page);
    m_listGrid->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    m_listGrid->setDataset(&m_globals.FDQueryPatients);
    m_listGrid->setColumns(PatientSearch::gridColumns());
    m_listGrid->setFindBoxAlwaysShown(true);
    m_listGrid->setFilterRowVisible(true);
    m_listGrid->setRowIndicatorVisible(true);
    connect(m_listGrid->view(), &QTableView::doubleClicked, this,
            &TfrmPatientCard::cxGrid1DBTableView1CellDblClick);
    m_layouts->setGrid(m_listGrid, LayoutStore::GridFileName::Bare);
    // The navigator moves through the patients the list shows.
    m_navigator->setGrid(m_listGrid);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(boxes);
    layout->addWidget(m_listGrid, 1);
    return page;
}

QWidget *TfrmPatientCard::buildCommandBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("commandBar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto add
        = [&](const char *name, const QString &caption, void (TfrmPatientCard::*slot)()) {
              auto *made = new QPushButton(caption, bar);
              made->setObjectName(QLatin1String(name));
              connect(made, &QPushButton::clicked, this, slot);
              layout->addWidget(made);
              return made;
          };
    add("CmdNew", QStringLiteral("New Patientt"), &TfrmPatientCard::CmdNewClick);
    add("CmdSave", QStringLiteral("Save"), &TfrmPatientCard::CmdSaveClick);
    add("cmdDelete", QStringLiteral("Delete"), &TfrmPatientCard::CmdDeleteClick);
    add("CmdTreatment", QStringLiteral("Treatments"), &TfrmPatientCard::CmdTreatmentClick);
    add("CmdAccounts", QStringLiteral("Pat Accounts"), &TfrmPatientCard::CmdAccountsClick);
    add("CmdAddPayments", QStringLiteral("Add Payment"), &TfrmPatientCard::CmdAddPaymentsClick);
    add("CmdAddNote", QStringLiteral("Add Note"), &TfrmPatientCard::CmdAddNoteClick);
    add("CmdHelth", QStringLiteral("G Helth"), &TfrmPatientCard::CmdHelthClick);
    add("CmdDental", QStringLiteral("تصحيح الصيفة"), &TfrmPatientCard::CmdDentalClick);
    layout->addStretch(1);
    auto *setup = m_layouts->makeSetupButton(bar);
    setup->setObjectName(QStringLiteral("cmdGrdSetup"));
    disconnect(setup, nullptr, m_layouts, nullptr);
    connect(setup, &QAbstractButton::clicked, this, &TfrmPatientCard::cmdGrdSetupClick);
    auto *store = m_layouts->makeSaveButton(bar);
    store->setObjectName(QStringLiteral("CmdSaveGrd"));
    disconnect(store, nullptr, m_layouts, nullptr);
    connect(store, &QAbstractButton::clicked, this, &TfrmPatientCard::CmdSaveGrdClick);
    layout->addWidget(setup);
    layout->addWidget(store);
    add("Button5", QStringLiteral("Close"), &TfrmPatientCard::Button5Click);

    if (QPushButton *photo = findChild<QPushButton *>(QStringLiteral("CmdAddPhoto")))
        connect(photo, &QPushButton::clicked, this, &TfrmPatientCard::CmdAddPhotoClick);
    if (QPushButton *photos = findChild<QPushButton *>(QStringLiteral("CmdAddPhotos")))
        connect(photos, &QPushButton::clicked, this, &TfrmPatientCard::CmdAddPhotosClick);
    return bar;
}

void TfrmPatientCard::openLists()
{
    db::Dataset &patients = m_globals.FDQueryPatients;
    // The balance and health rows follow the current patient; they are re-queried before the
    // card reads the patient, since they were linked first.
    FDQueryBal.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    FDQueryHelth.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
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
    for (db::Dataset *ds : {&FDQueryBal, &FDQueryHelth}) {
        try {
            ds->open();
        } catch (const std::exception &) {
            // A list that cannot be read stays empty; the card works without it.
        }
    }
    fillLists();
    try {
        const std::vector<QComboBox *> fields(m_searchFields.begin(), m_searchFields.end());
        PatientSearch::fillFieldBoxes(fields, AppSettings());
    } catch (const std::exception &) {
    }
}

void TfrmPatientCard::fillLists()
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

void TfrmPatientCard::restoreLayouts()
{
    QString ignored;
    m_layouts->restoreGrid(&ignored);
    m_layouts->restoreForm(&ignored);
}

// ---------------------------------------------------------------- openers

void TfrmPatientCard::setOpener(Opener which, Factory factory)
{
    if (factory)
        m_openers[which] = std::move(factory);
    else
        m_openers.erase(which);
    updateOpeners();
}

bool TfrmPatientCard::hasOpener(Opener which) const
{
    return m_openers.count(which) > 0;
}

void TfrmPatientCard::updateOpeners()
{
    const std::pair<Opener, const char *> buttons[] = {{Opener::Chart, "CmdTreatment"},
                                                       {Opener::Statement, "CmdAccounts"},
                                                       {Opener::Payment, "CmdAddPayments"}};
    for (const auto &[which, name] : buttons) {
        if (QPushButton *made = button(QLatin1String(name)))
            made->setEnabled(hasOpener(which));
    }
}

QPushButton *TfrmPatientCard::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

bool TfrmPatientCard::requireSavedPatient()
{
    if (!PatientRecord::isNew(txtPatID->text()))
        return true;
    Prompts::instance().message(this, unsavedText(), kCaption, Prompts::Icon::Warning);
    return false;
}

QWidget *TfrmPatientCard::openGated(int formId, const Factory &create,
                                    const PermissionGate::ButtonMapping &mapping, Display display)
{
    const PermissionGate::Rights granted = PermissionGate::rights(formId);
    if (!granted.CanView) {
        Prompts::instance().message(this, PermissionGate::noPermissionText());
        return nullptr;
    }
    QWidget *window = nullptr;
    try {
        window = create();
    } catch (...) {
        return nullptr; // an opener that fails ends without a word
    }
    if (!window)
        return nullptr;
    m_lastOpened = window;
    PermissionGate::enableButtons(window, granted, mapping);
    switch (display) {
    case Display::Tab:
        if (m_tabHost)
            m_tabHost->addWindow(window);
        else
            window->show();
        break;
    case Display::Window:
        window->show();
        break;
    case Display::Modal:
        if (auto *dialog = qobject_cast<QDialog *>(window)) {
            dialog->exec();
        } else {
            window->setWindowModality(Qt::ApplicationModal);
            window->show();
        }
        break;
    }
    return window;
}

void TfrmPatientCard::CmdTreatmentClick()
{
    if (!hasOpener(Opener::Chart) || !requireSavedPatient())
        return;
    openGated(WindowIds::TfrmDent, m_openers[Opener::Chart],
              {{Right::Edit, QStringLiteral("CmdSave")},
               {Right::Print, QStringLiteral("CmdDesign")},
               {Right::Print, QStringLiteral("CmdPrint")},
               {Right::Delete, QStringLiteral("cmdDelete")}},
              Display::Tab);
}

void TfrmPatientCard::CmdAccountsClick()
{
    if (!hasOpener(Opener::Statement) || !requireSavedPatient())
        return;
    openGated(
        WindowIds::TfrmPatAcc, m_openers[Opener::Statement],
        {{Right::Print, QStringLiteral("CmdDesign")}, {Right::Print, QStringLiteral("cmdPrint")}},
        Display::Tab);
}

void TfrmPatientCard::CmdAddPaymentsClick()
{
    if (!hasOpener(Opener::Payment) || !requireSavedPatient())
        return;
    LoginContext &context = LoginContext::instance();
    context.NewRecordMode = true;
    QWidget *shown = openGated(WindowIds::TfrmAddPayment, m_openers[Opener::Payment],
                               {{Right::Edit, QStringLiteral("CmdSave")},
                                {Right::Print, QStringLiteral("CmdDesign")},
                                {Right::Print, QStringLiteral("cmdPrint")}},
                               Display::Modal);
    if (!shown)
        return;
    context.NewRecordMode = false;
    try {
        FDQueryBal.refresh();
    } catch (const std::exception &) {
    }
}

void TfrmPatientCard::CmdAddNoteClick()
{
    if (!requireSavedPatient())
        return;
    LoginContext &context = LoginContext::instance();
    context.NewRecordMode = true;
    QWidget *shown = openGated(
        WindowIds::TfrmAddNote, [this] { return new TfrmAddNote(m_globals, true, this); },
        {{Right::Edit, QStringLiteral("CmdSave")},
         {Right::Print, QStringLiteral("CmdDesign")},
         {Right::Print, QStringLiteral("cmdPrint")}},
        Display::Window);
    if (shown)
        context.NewRecordMode = false;
}

void TfrmPatientCard::CmdHelthClick()
{
    LoginContext &context = LoginContext::instance();
    context.NewRecordMode = true;
    QWidget *shown = openGated(
        WindowIds::TfrmHelth, [this] { return new TfrmHelth(this); }, {}, Display::Window);
    if (shown)
        context.NewRecordMode = false;
}

// ---------------------------------------------------------------- reading

void TfrmPatientCard::DataSourcePatientsDataChange()
{
    if (CardSaving || m_settling)
        return;
    // What is typed belongs to the patient the card shows. The same patient read again (a new
    // one's row posted as the list leaves it) keeps it; reading another one over it waits for
    // the user's answer, asked once the move has ended.
    if (hasUnsavedEdits()) {
        if (listShowsCardPatient())
            return;
        if (!m_settleQueued) {
            m_settleQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_settleQueued = false;
                settleMoveAway();
            });
        }
        return;
    }
    dropLeftNewPatient();
    try {
        ReadRecord();
        const db::Dataset &patients = m_globals.FDQueryPatients;
        const auto text = [&](const char *field) {
            const QVariant value = patients.value(QLatin1String(field));
            return db::SqlValue::isNull(value) ? QString() : value.toString();
        };
        setWindowTitle(QStringLiteral("Patient Card :") + text("FirstName") + u' '
                       + text("LastName"));
    } catch (const std::exception &) {
    }
}

void TfrmPatientCard::dropLeftNewPatient()
{
    // A new patient left without saving was kept by the list as an empty row, which every
    // patient window would offer as a patient. It goes once the move has ended: the grids that
    // moved the list are still busy with it now.
    const auto left = [this] {
        const db::Dataset &patients = m_globals.FDQueryPatients;
        return patients.state() == db::Dataset::State::Browse && patients.hasPendingUpdates()
               && patients.rowStatus(patients.currentRow()) != db::Dataset::RowStatus::Inserted;
    };
    if (m_dropQueued || !left())
        return;
    m_dropQueued = true;
    QTimer::singleShot(0, this, [this, left] {
        m_dropQueued = false;
        if (!left())
            return;
        db::Dataset &patients = m_globals.FDQueryPatients;
        // The card already shows the patient the list moved to; it stays current.
        const QVariant shown = patients.value(QStringLiteral("PatID"));
        bool stayed = false;
        try {
            QScopedValueRollback<bool> quiet(CardSaving, true);
            patients.cancelUpdates();
            stayed = patients.locate(QStringLiteral("PatID"), shown);
        } catch (const std::exception &) {
        }
        if (!stayed)
            DataSourcePatientsDataChange();
    });
}

void TfrmPatientCard::ReadRecord()
{
    db::Dataset &patients = m_globals.FDQueryPatients;
    const PatientRecord::Boxes read = PatientRecord::fromRow(patients);
    setBoxes(read);
    showPhoto(read.picFileName);
    try {
        bool ok = false;
        const qlonglong patId = db::SqlValue::toInt(patients.value(QStringLiteral("PatID")), &ok);
        if (ok)
            PatientRecord::stamp(m_globals.FDMyCN, patId);
    } catch (const std::exception &) {
        // The stamp only orders the list; a patient is read without it.
    }
    showHealthWarnings();
    rememberFilledBoxes();
}

void TfrmPatientCard::showPhoto(const QString &fileName)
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

void TfrmPatientCard::showHealthWarnings()
{
    const HealthWarnings warnings = HealthWarnings::fromRows(FDQueryHelth);
    for (int i = 0; i < HealthWarnings::count; ++i)
        m_healthLabels[i]->setVisible(warnings.isShown(i));
}

PatientRecord::Boxes TfrmPatientCard::boxes() const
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

void TfrmPatientCard::setBoxes(const PatientRecord::Boxes &b)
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
    txtAge->setText(b.age);
}

void TfrmPatientCard::CmbBirthDayChange()
{
    txtAge->setText(PatientRecord::ageOf(CmbBirthDay->value()));
}

void TfrmPatientCard::txtAgeKeyDown()
{
    try {
        CmbBirthDay->setValue(PatientRecord::birthDayFromAge(txtAge->text()));
    } catch (const PatientRecord::InputError &error) {
        Prompts::instance().message(this, error.text(), kCaption, Prompts::Icon::Warning);
    }
}

bool TfrmPatientCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtAge && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            txtAgeKeyDown(); // and the navigation moves on to the next box
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- new, save, delete

void TfrmPatientCard::NewRecord()
{
    PatientRecord::Boxes blank = PatientRecord::blank();
    blank.patId = txtPatID->text(); // the provisional identifier of the new row stays
    blank.age = PatientRecord::ageOf(blank.birthDay);
    setBoxes(blank);
    showPhoto({});
    rememberFilledBoxes();
}

void TfrmPatientCard::startNewPatient()
{
    db::Dataset &patients = m_globals.FDQueryPatients;
    // One unsaved row at a time: a second "New" starts the same row again.
    const bool onNewRow = patients.state() == db::Dataset::State::Insert
                          || (patients.currentRow() >= 0
                              && patients.rowStatus(patients.currentRow())
                                     == db::Dataset::RowStatus::Inserted);
    if (!onNewRow)
        patients.append();
    txtPatID->clear(); // the new row has no key until it is saved
    NewRecord();
    showHealthWarnings();
    TxtPatNo->setText(QString::number(PatientRecord::proposePatNo(m_globals.FDMyCN)));
    rememberFilledBoxes();
}

void TfrmPatientCard::CmdNewClick()
{
    m_pages->setCurrentIndex(0);
    if (!settleUnsavedEdits(QStringLiteral("The card is about to start a new patient.")))
        return;
    try {
        startNewPatient();
    } catch (const std::exception &) {
    }
}

QString TfrmPatientCard::shownName() const
{
    return PatientRecord::nameOf(txtFirstName->text(), txtLastName->text());
}

void TfrmPatientCard::SaveRecord()
{
    QScopedValueRollback<bool> saving(CardSaving, true);
    const PatientRecord::Boxes typed = boxes();
    const bool inserting = PatientRecord::isNew(typed.patId);
    // The boxes as the card read them: what the typing is written over.
    std::optional<PatientRecord::Boxes> asRead;
    if (!inserting && m_filledBoxes.patId == typed.patId)
        asRead = m_filledBoxes;
    const qlonglong patId = PatientRecord::save(m_globals.FDMyCN, typed, asRead);

    // The row is saved; the list is brought up to date and the saved patient made current,
    // with its key in the ID box so that the next save updates it.
    txtPatID->setText(QString::number(patId));
    db::Dataset &patients = m_globals.FDQueryPatients;
    try {
        if (inserting) {
            // Chosen now, so first in the list. The windows that follow the card move to the
            // new patient in one step, without passing another patient on the way.
            PatientRecord::stamp(m_globals.FDMyCN, patId);
            patients.reopenAt(TfrmGlobals::patientsSql(), QStringLiteral("PatID"), patId);
        } else {
            patients.refresh();
        }
        // The card shows the row as stored: the number given to a new patient, and nothing
        // typed that the save read differently.
        if (db::SqlValue::toInt(patients.value(QStringLiteral("PatID"))) == patId) {
            const PatientRecord::Boxes saved = PatientRecord::fromRow(patients);
            setBoxes(saved);
            showPhoto(saved.picFileName);
        } else {
            TxtPatNo->setText(m_globals.FDMyCN
                                  .scalar(QStringLiteral("Select PatNo From Patients "
                                                         "Where PatID=:PatID"),
                                          {{QStringLiteral("PatID"), patId}})
                                  .toString());
        }
    } catch (const std::exception &) {
    }
    showHealthWarnings();
    setWindowTitle(QStringLiteral("Patient Card :") + shownName());
    rememberFilledBoxes();
}

void TfrmPatientCard::CmdSaveClick()
{
    if (!Prompts::instance().confirm(this, QStringLiteral(" Save Record   ...\r\n") + shownName(),
                                     kCaption))
        return;
    saveShowingWhy();
}

bool TfrmPatientCard::saveShowingWhy()
{
    try {
        SaveRecord();
        return true;
    } catch (const PatientRecord::InputError &error) {
        Prompts::instance().message(this, error.text(), kCaption, Prompts::Icon::Warning);
    } catch (const db::StaleRowError &error) {
        settleStalePatient(error);
    } catch (const std::exception &error) {
        ErrorReporter::show(this, error);
    }
    return false;
}

void TfrmPatientCard::settleStalePatient(const db::StaleRowError &error)
{
    const QString name = PatientRecord::nameOf(m_filledBoxes.firstName, m_filledBoxes.lastName)
                             .trimmed();
    const QString record = QStringLiteral("The patient %1(No. %2)")
                               .arg(name.isEmpty() ? QString() : name + u' ',
                                    m_filledBoxes.patNo);
    if (StaleRecordPrompt::readAgain(this, kCaption, record, error,
                                     [this](const QString &column) {
                                         return columnCaption(column);
                                     }))
        rereadCardPatient();
}

void TfrmPatientCard::rereadCardPatient()
{
    try {
        const qlonglong patId = PatientRecord::idOf(txtPatID->text());
        db::Dataset stored(&m_globals.FDMyCN,
                           QStringLiteral("Select * From Patients Where PatID=:PatID"));
        stored.setParam(QStringLiteral("PatID"), patId);
        stored.open();
        if (stored.currentRow() < 0)
            return;
        const PatientRecord::Boxes read = PatientRecord::fromRow(stored);
        setBoxes(read);
        showPhoto(read.picFileName);
        rememberFilledBoxes();
        setWindowTitle(QStringLiteral("Patient Card :") + shownName());
        // The list and the windows that follow it show the patient as stored too.
        if (listShowsCardPatient()) {
            QScopedValueRollback<bool> quiet(CardSaving, true);
            m_globals.FDQueryPatients.refresh();
        }
    } catch (const std::exception &error) {
        ErrorReporter::show(this, error);
    }
}

QString TfrmPatientCard::columnCaption(const QString &column) const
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

void TfrmPatientCard::CmdDeleteClick()
{
    if (!Prompts::instance().confirm(
            this,
            QStringLiteral(" Delete Patient Card Will Delete All Patients Works ...\r\n")
                + shownName(),
            kCaption))
        return;
    qlonglong patId = 0;
    try {
        patId = PatientRecord::idOf(txtPatID->text());
        PatientRecord::remove(m_globals.FDMyCN, patId);
    } catch (const PatientRecord::InputError &error) {
        Prompts::instance().message(this, error.text(), kCaption, Prompts::Icon::Warning);
        return;
    } catch (const std::exception &error) {
        // Nothing was deleted: the statements run all or none.
        ErrorReporter::show(this, error);
        return;
    }
    // The list loses the patient, and the card goes on with a new one. Reading the row the list
    // lands on meanwhile would stamp a patient nobody chose.
    try {
        QScopedValueRollback<bool> quiet(CardSaving, true);
        m_globals.FDQueryPatients.refresh();
        m_globals.FDQueryPatients.last();
        startNewPatient();
    } catch (const std::exception &) {
    }
    setWindowTitle(kCaption);
}

void TfrmPatientCard::CmdDentalClick()
{
    if (!Prompts::instance().confirm(
            this, QStringLiteral("Correct Dental Chart .... \r\n") + shownName(), kCaption))
        return;
    try {
        const qlonglong patId = PatientRecord::idOf(txtPatID->text());
        if (patId >= 1)
            PatientRecord::correctChart(m_globals.FDMyCN, patId);
    } catch (const std::exception &) {
    }
}

// ---------------------------------------------------------------- pictures, search, layout

bool TfrmPatientCard::hasUnsavedEdits() const
{
    // Compared with what the card filled in, not with the list's current row: the list may
    // already be on another patient.
    PatientRecord::Boxes shown = boxes();
    shown.age = m_filledBoxes.age; // not stored: it only sets the birth date
    shown.patId = m_filledBoxes.patId;
    // A new patient with nothing but its proposed number is untouched.
    if (PatientRecord::isNew(m_filledBoxes.patId))
        shown.patNo = m_filledBoxes.patNo;
    return shown != m_filledBoxes;
}

bool TfrmPatientCard::listShowsCardPatient() const
{
    const db::Dataset &patients = m_globals.FDQueryPatients;
    const int row = patients.currentRow();
    if (!patients.isActive() || row < 0)
        return false;
    if (PatientRecord::isNew(txtPatID->text()))
        return patients.state() == db::Dataset::State::Insert
               || patients.rowStatus(row) == db::Dataset::RowStatus::Inserted;
    bool ok = false;
    const qlonglong listed = db::SqlValue::toInt(patients.value(QStringLiteral("PatID")), &ok);
    return ok && listed == PatientRecord::idOf(txtPatID->text());
}

void TfrmPatientCard::settleMoveAway()
{
    if (CardSaving || m_settling || listShowsCardPatient())
        return;
    if (!hasUnsavedEdits()) {
        DataSourcePatientsDataChange();
        return;
    }
    db::Dataset &patients = m_globals.FDQueryPatients;
    const QVariant target = patients.currentRow() >= 0 ? patients.value(QStringLiteral("PatID"))
                                                       : QVariant();
    bool settled = false;
    {
        QScopedValueRollback<bool> settling(m_settling, true);
        settled = settleUnsavedEdits(QStringLiteral("The card is about to show another patient."));
    }
    if (!settled) {
        returnToCardPatient();
        return;
    }
    // Saving a new patient read the list again: the card goes on to the patient the user moved to.
    try {
        QScopedValueRollback<bool> quiet(CardSaving, true);
        if (!db::SqlValue::isNull(target)
            && db::SqlValue::toInt(patients.value(QStringLiteral("PatID"))) != target.toLongLong())
            patients.locate(QStringLiteral("PatID"), target);
    } catch (const std::exception &) {
    }
    DataSourcePatientsDataChange();
}

void TfrmPatientCard::returnToCardPatient()
{
    db::Dataset &patients = m_globals.FDQueryPatients;
    // The card already shows the patient and the typing; only the list and its followers move.
    QScopedValueRollback<bool> quiet(CardSaving, true);
    try {
        if (PatientRecord::isNew(txtPatID->text())) {
            // The new patient's row is still in the list, not saved.
            for (int row = 0; row < patients.rowCount(); ++row) {
                if (patients.rowStatus(row) == db::Dataset::RowStatus::Inserted) {
                    patients.moveTo(row);
                    return;
                }
            }
            patients.append();
            return;
        }
        const qlonglong patId = PatientRecord::idOf(txtPatID->text());
        if (!patients.locate(QStringLiteral("PatID"), patId))
            patients.reopenAt(TfrmGlobals::patientsSql(), QStringLiteral("PatID"), patId);
    } catch (const std::exception &) {
    }
}

bool TfrmPatientCard::settleUnsavedEdits(const QString &what)
{
    if (!hasUnsavedEdits())
        return true;
    const QString name = shownName().trimmed();
    const QString text
        = QStringLiteral("The changes typed on the patient card%1 are not saved.\n%2\n\nSave "
                         "them first?")
              .arg(name.isEmpty() ? QString() : QStringLiteral(" for ") + name, what);
    switch (Prompts::instance().askSave(this, text, kCaption)) {
    case Prompts::SaveChoice::Discard:
        setBoxes(m_filledBoxes);
        showPhoto(m_filledBoxes.picFileName);
        return true;
    case Prompts::SaveChoice::Cancel:
        return false;
    case Prompts::SaveChoice::Save:
        break;
    }
    return saveShowingWhy();
}

void TfrmPatientCard::CmdAddPhotoClick()
{
    if (!requireSavedPatient())
        return;
    // Storing the photograph reads the patient again, over whatever was typed.
    if (hasUnsavedEdits()) {
        if (!Prompts::instance().confirm(this,
                                         QStringLiteral("The changes typed on the card are not "
                                                        "saved yet.\nSave them and add the "
                                                        "photograph?"),
                                         kCaption))
            return;
        if (!saveShowingWhy())
            return;
    }
    QString error;
    if (PatientPictures::addPhotograph(this, m_globals.FDQueryPatients, &error).isEmpty()
        && !error.isEmpty()) {
        txtPicFileName->clear();
        Prompts::instance().message(this, error, kCaption, Prompts::Icon::Warning);
    }
}

void TfrmPatientCard::CmdAddPhotosClick()
{
    if (!requireSavedPatient())
        return;
    QString error;
    PatientPictures::addPictures(this, PatientRecord::idOf(txtPatID->text()), &error);
    if (!error.isEmpty())
        Prompts::instance().message(this, error, kCaption, Prompts::Icon::Warning);
}

void TfrmPatientCard::cxButton1Click()
{
    if (!settleUnsavedEdits(QStringLiteral("The search is about to show other patients.")))
        return;
    std::vector<PatientSearch::Pair> pairs;
    for (int k = 0; k < 3; ++k)
        pairs.push_back({m_searchFields[k]->currentIndex(), m_searchTexts[k]->text()});
    QString why;
    if (!PatientSearch::apply(m_globals, pairs, &why))
        Prompts::instance().message(this, QStringLiteral("The search failed; the list is as it "
                                                         "was.\n") + why,
                                    kCaption, Prompts::Icon::Critical);
}

void TfrmPatientCard::cxGrid1DBTableView1CellDblClick()
{
    m_pages->setCurrentIndex(0);
}

void TfrmPatientCard::cmdGrdSetupClick()
{
    m_layouts->customizeForm();
}

void TfrmPatientCard::CmdSaveGrdClick()
{
    QString error;
    if (!m_layouts->saveForm(&error))
        Prompts::instance().message(this, error, kCaption, Prompts::Icon::Warning);
}

void TfrmPatientCard::Button5Click()
{
    hide();
}

void TfrmPatientCard::closeEvent(QCloseEvent *event)
{
    // The card lives for the whole run.
    event->ignore();
    hide();
}
