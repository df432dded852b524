/*
 * Shows and edits the rows of TableSentNumbers as message cards, over two datasets on the shared
 * connection: FDQuery1 holds the writable messages, and FDQueryClinic is a read-only clinic list
 * that fills the From and To boxes. When FDQuery1 moves or reloads, readCard copies the current
 * row into the boxes with m_reading set. Each box's edit signal goes through writeField into that
 * row with m_writing set, so neither direction triggers the other. The send buttons pass field
 * values to sendCard, which posts the row being added or appends a new row after a stored one.
 * Dataset errors are caught and shown through report; they are not passed on.
 */
#include "TfrmSendMessage.h"

#include "core/LoginContext.h"
#include "core/StoredPatient.h"
#include "core/TfrmGlobals.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Title of the window and of every prompt it shows.
const QString kTitle = QStringLiteral("Send Message");

// A null database value gives an empty string; any other value gives its toString text.
QString textOf(const QVariant &value)
{
    return db::SqlValue::isNull(value) ? QString() : value.toString();
}

// Each name part is followed by a space, so "A", "B", "C" gives "A B C " with a trailing space. If
// any part is null, the result is an empty QVariant, not a partial name.
QVariant joinedName(const db::Dataset &patients)
{
    QString name;
    for (const char *field : {"FirstName", "FatherName", "LastName"}) {
        const QVariant part = patients.value(QString::fromLatin1(field));
        if (db::SqlValue::isNull(part))
            return {};
        name += part.toString() + u' ';
    }
    return name;
}

} // namespace

TfrmSendMessage::TfrmSendMessage(TfrmGlobals &globals, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      m_globals(globals),
      FDQuery1(&globals.FDMyCN, QStringLiteral("Select * From TableSentNumbers")),
      FDQueryClinic(&globals.FDMyCN, QStringLiteral("Select * From Clinic "))
{
    setObjectName(QStringLiteral("frmSendMessage"));
    setWindowTitle(kTitle);
    setWindowOpacity(0.94);
    resize(560, 460);
    // Posts from FDQuery1 are written to TableSentNumbers with ID as the key. FDQueryClinic only
    // feeds the boxes and is never written.
    FDQuery1.setUpdateTable(QStringLiteral("TableSentNumbers"), QStringLiteral("ID"));
    FDQueryClinic.setReadOnly(true);

    cmbKind = new QComboBox(this);
    cmbKind->setObjectName(QStringLiteral("cmbKind"));
    // Each kind's index is also its item data and equals the Kind enum value, 0 to 3. readCard
    // looks this value up with findData, and the cmbKind handler writes it back.
    const char *kinds[] = {"Message", "Answer", "Pat File", "Replay"};
    for (int kind = 0; kind < 4; ++kind)
        cmbKind->addItem(QString::fromLatin1(kinds[kind]), kind);
    cmbFrom = new QComboBox(this);
    cmbFrom->setObjectName(QStringLiteral("cmbFrom"));
    cmbTo = new QComboBox(this);
    cmbTo->setObjectName(QStringLiteral("cmbTo"));
    txtMessage = new QPlainTextEdit(this);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtAnswer = new QLineEdit(this);
    txtAnswer->setObjectName(QStringLiteral("txtAnswer"));
    txtNote = new QLineEdit(this);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtPatID = new QLineEdit(this);
    txtPatID->setObjectName(QStringLiteral("txtPatID"));
    // Holds the card's ID1, the patient reference of a patient-file card.
    txtPatID->hide();
    chkSeen = new QCheckBox(QStringLiteral("Seen"), this);
    chkSeen->setObjectName(QStringLiteral("chkSeen"));
    dateSent = new QDateEdit(this);
    dateSent->setObjectName(QStringLiteral("dateSent"));
    dateSent->setCalendarPopup(true);
    timeSent = new QTimeEdit(this);
    timeSent->setObjectName(QStringLiteral("timeSent"));
    txtStatus = new QLineEdit(this);
    txtStatus->setReadOnly(true);
    txtSenderName = new QLineEdit(this);
    txtSenderName->setReadOnly(true);
    // It starts at "0" and is filled before its textChanged is connected, so building the window
    // applies no filter.
    txtID = new QLineEdit(QStringLiteral("0"), this);
    txtID->setObjectName(QStringLiteral("txtID"));
    txtID->hide();

    // The card of the current message.
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *fields = new QGridLayout(card);
    // The caption goes in the given column and the box goes to its right, spanning span columns.
    // With two pairs per row, the boxes sit in columns 1 and 3, which are the columns stretched
    // below.
    const auto addField = [card, fields](int row, int column, const QString &caption, QWidget *box,
                                         int span = 1) {
        fields->addWidget(new QLabel(caption, card), row, column);
        fields->addWidget(box, row, column + 1, 1, span);
    };
    addField(0, 0, QStringLiteral("Kind"), cmbKind);
    fields->addWidget(chkSeen, 0, 3);
    addField(1, 0, QStringLiteral("From"), cmbFrom);
    addField(1, 2, QStringLiteral("To"), cmbTo);
    addField(2, 0, QStringLiteral("Message"), txtMessage, 3);
    addField(3, 0, QStringLiteral("Answer"), txtAnswer, 3);
    addField(4, 0, QStringLiteral("Note"), txtNote, 3);
    addField(5, 0, QStringLiteral("Date"), dateSent);
    addField(5, 2, QStringLiteral("Time"), timeSent);
    addField(6, 0, QStringLiteral("Status"), txtStatus);
    addField(6, 2, QStringLiteral("Sender"), txtSenderName);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    m_navigator = new DbNavigator(this);
    m_navigator->setButtons(DbNavigator::First | DbNavigator::Prior | DbNavigator::Next
                            | DbNavigator::Last | DbNavigator::Insert | DbNavigator::Delete
                            | DbNavigator::Post | DbNavigator::Cancel);
    // Each move the navigator makes through FDQuery1 emits currentChanged, which reaches readCard.
    m_navigator->setDataset(&FDQuery1);

    const auto makeButton = [this](const QString &name, const QString &caption) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        return button;
    };
    CmdSend = makeButton(QStringLiteral("CmdSend"), QStringLiteral("Send"));
    CmdReplay = makeButton(QStringLiteral("CmdReplay"), QStringLiteral("Replay"));
    CmdSentPatID = makeButton(QStringLiteral("CmdSentPatID"), QStringLiteral("Send Patient File"));
    CmdGetPatFile = makeButton(QStringLiteral("CmdGetPatFile"),
                               QStringLiteral("Get Patient File"));
    CmdClose = makeButton(QStringLiteral("CmdClose"), QStringLiteral("Close"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {CmdSend, CmdReplay, CmdSentPatID, CmdGetPatFile})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(CmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_navigator);
    layout->addWidget(card, 1);
    layout->addLayout(buttons);

    connect(&FDQuery1, &db::Dataset::currentChanged, this, &TfrmSendMessage::readCard);
    connect(&FDQuery1, &db::Dataset::rowsReset, this, &TfrmSendMessage::readCard);
    connect(&FDQueryClinic, &db::Dataset::rowsReset, this, &TfrmSendMessage::fillClinicBoxes);
    // Each handler writes one column of the current row: Kind, From to Grade, To to Class, Message
    // to SMSMsg, and so on. Changes made by readCard itself are dropped in writeField because
    // m_reading is set.
    connect(cmbKind, &QComboBox::currentIndexChanged, this, [this] {
        writeField(QStringLiteral("Kind"), cmbKind->currentData());
    });
    connect(cmbFrom, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { writeField(QStringLiteral("Grade"), text); });
    connect(cmbTo, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { writeField(QStringLiteral("Class"), text); });
    connect(txtMessage, &QPlainTextEdit::textChanged, this, [this] {
        writeField(QStringLiteral("SMSMsg"), txtMessage->toPlainText());
    });
    // textEdited fires only when the user types, not on readCard's setText. The combo, text edit,
    // check box and date and time boxes also signal on changes made in code, so they depend on
    // m_reading instead.
    connect(txtAnswer, &QLineEdit::textEdited, this,
            [this](const QString &text) { writeField(QStringLiteral("DNumbers"), text); });
    connect(txtNote, &QLineEdit::textEdited, this,
            [this](const QString &text) { writeField(QStringLiteral("ENumbers"), text); });
    connect(chkSeen, &QCheckBox::toggled, this,
            [this](bool seen) { writeField(QStringLiteral("Checked"), seen); });
    connect(dateSent, &QDateEdit::dateChanged, this,
            [this](const QDate &date) { writeField(QStringLiteral("SDATE"), date); });
    connect(timeSent, &QTimeEdit::timeChanged, this,
            [this](const QTime &time) { writeField(QStringLiteral("STIME"), time); });
    connect(txtID, &QLineEdit::textChanged, this, &TfrmSendMessage::txtIDPropertiesChange);
    connect(CmdSend, &QPushButton::clicked, this, &TfrmSendMessage::CmdSendClick);
    connect(CmdReplay, &QPushButton::clicked, this, &TfrmSendMessage::CmdReplayClick);
    connect(CmdSentPatID, &QPushButton::clicked, this, &TfrmSendMessage::CmdSentPatIDClick);
    connect(CmdGetPatFile, &QPushButton::clicked, this, &TfrmSendMessage::CmdGetPatFileClick);
    connect(CmdClose, &QPushButton::clicked, this, &TfrmSendMessage::CmdCloseClick);

    // Runs after every connection above is made, so anything the datasets emit when they open
    // reaches readCard and fillClinicBoxes.
    FormCreate();
}

// The navigator is a child widget, which QWidget deletes only after the FDQuery1 member is
// destroyed, so it is detached first. The dataset connections are dropped so no signal reaches the
// handlers during teardown.
TfrmSendMessage::~TfrmSendMessage()
{
    m_navigator->setDataset(nullptr);
    FDQuery1.disconnect(this);
    FDQueryClinic.disconnect(this);
}

void TfrmSendMessage::FormCreate()
{
    // Open failures are shown but not rethrown, so the window is still built.
    try {
        FDQuery1.open();
        FDQueryClinic.open();
    } catch (const db::DbError &error) {
        report(error.displayText());
    }
}

// The filter keeps rows of the given kind whose Checked flag is off and whose Class equals the
// logged-in clinic name exactly, with case counted. The window is shown even when opening or
// filtering failed.
void TfrmSendMessage::showUnseen(Kind kind)
{
    // Compared as values, so a clinic name with an apostrophe selects its messages too.
    const QString clinic = LoginContext::instance().CurrentClinicName;
    try {
        // Opened again if FormCreate could not open it, so the filter applies to loaded rows.
        if (!FDQuery1.isActive())
            FDQuery1.open();
        FDQuery1.setFilter([kind, clinic](const db::Dataset::RowView &row) {
            return db::SqlValue::toInt(row.value(QStringLiteral("Kind"))) == kind
                   && !db::SqlValue::toFlag(row.value(QStringLiteral("Checked")))
                   && textOf(row.value(QStringLiteral("Class"))) == clinic;
        });
    } catch (const db::DbError &error) {
        report(error.displayText());
    }
    show();
}

// Each time the window is shown, it is centred on the available area of its own screen, or of the
// primary screen when it has none.
void TfrmSendMessage::showEvent(QShowEvent *event)
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QWidget::showEvent(event);
}

// Both boxes get an empty first item and then every clinic name in row order, so index 0 means no
// clinic. m_reading is held during the refill so the text-change signals from clear and addItem
// write nothing into the card. The earlier value is restored rather than cleared. readCard then
// selects the card's clinics again in the new lists.
void TfrmSendMessage::fillClinicBoxes()
{
    const bool wasReading = m_reading;
    m_reading = true;
    for (QComboBox *box : {cmbFrom, cmbTo}) {
        box->clear();
        box->addItem(QString());
        for (int row = 0; row < FDQueryClinic.rowCount(); ++row)
            box->addItem(textOf(FDQueryClinic.value(row, QStringLiteral("ClinicName"))));
    }
    m_reading = wasReading;
    readCard();
}

void TfrmSendMessage::readCard()
{
    if (m_writing)
        return; // the card's own edit, already on screen
    m_reading = true;
    // With no current row, the kind box has no selection and Get Patient File is disabled.
    const bool hasCard = FDQuery1.currentRow() >= 0;
    // Selects the item matching text. Empty or unmatched-empty text selects item 0, the blank one.
    // For example, Class "North" missing from the list is appended and selected.
    const auto setCombo = [](QComboBox *box, const QString &text) {
        int index = box->findText(text);
        if (index < 0 && !text.isEmpty()) {
            box->addItem(text); // a clinic no longer in the list still shows
            index = box->count() - 1;
        }
        box->setCurrentIndex(qMax(index, 0));
    };
    const qlonglong kind = db::SqlValue::toInt(FDQuery1.value(QStringLiteral("Kind")));
    // findData returns -1 for a kind outside 0 to 3, which also leaves no selection.
    cmbKind->setCurrentIndex(hasCard ? cmbKind->findData(int(kind)) : -1);
    setCombo(cmbFrom, textOf(FDQuery1.value(QStringLiteral("Grade"))));
    setCombo(cmbTo, textOf(FDQuery1.value(QStringLiteral("Class"))));
    const QString text = textOf(FDQuery1.value(QStringLiteral("SMSMsg")));
    // setPlainText resets the cursor and the undo history, so the text is replaced only when the
    // card holds something else.
    if (txtMessage->toPlainText() != text)
        txtMessage->setPlainText(text);
    txtAnswer->setText(textOf(FDQuery1.value(QStringLiteral("DNumbers"))));
    txtNote->setText(textOf(FDQuery1.value(QStringLiteral("ENumbers"))));
    txtPatID->setText(textOf(FDQuery1.value(QStringLiteral("ID1"))));
    chkSeen->setChecked(db::SqlValue::toFlag(FDQuery1.value(QStringLiteral("Checked"))));
    const QDate date = db::SqlValue::toDate(FDQuery1.value(QStringLiteral("SDATE")));
    // A null or invalid date shows as today and a bad time shows as midnight. Neither is written
    // back, because m_reading is still set.
    dateSent->setDate(date.isValid() ? date : QDate::currentDate());
    // The first eight characters are parsed as HH:mm:ss, so "14:05:09.000" shows 14:05:09.
    const QTime time = QTime::fromString(textOf(FDQuery1.value(QStringLiteral("STIME"))).left(8),
                                         QStringLiteral("HH:mm:ss"));
    timeSent->setTime(time.isValid() ? time : QTime(0, 0));
    txtStatus->setText(textOf(FDQuery1.value(QStringLiteral("Status"))));
    txtSenderName->setText(textOf(FDQuery1.value(QStringLiteral("SenderName"))));
    // Only a patient-file card has a patient to fetch.
    CmdGetPatFile->setEnabled(hasCard && kind == PatFile);
    m_reading = false;
}

void TfrmSendMessage::writeField(const QString &field, const QVariant &value)
{
    // Changes are dropped while readCard fills the boxes, and when there is no current row.
    if (m_reading || FDQuery1.currentRow() < 0)
        return;
    // Raised around setValue so that readCard ignores any signal the write causes and does not
    // overwrite the box being typed in. It is cleared on both the error path and the normal path.
    m_writing = true;
    try {
        FDQuery1.setValue(field, value);
    } catch (const db::DbError &error) {
        m_writing = false;
        report(error.displayText());
        return;
    }
    m_writing = false;
}

// Fields are set in list order, so a later duplicate wins. The first error stops the loop, is
// reported, and leaves the row in edit for the caller to cancel or keep.
bool TfrmSendMessage::postCard(const std::vector<std::pair<QString, QVariant>> &values)
{
    try {
        for (const auto &[field, value] : values)
            FDQuery1.setValue(field, value);
        FDQuery1.post();
        return true;
    } catch (const db::DbError &error) {
        report(error.displayText());
        return false;
    }
}

void TfrmSendMessage::report(const QString &text)
{
    Prompts::instance().message(this, text, kTitle, Prompts::Icon::Critical);
}

bool TfrmSendMessage::CmdSendClick()
{
    if (FDQuery1.currentRow() < 0) {
        Prompts::instance().message(this, QStringLiteral("There is no message to send: add a "
                                                         "card and write the message first."),
                                    kTitle, Prompts::Icon::Warning);
        return false;
    }
    // A message that could not be stored stays on its card to be sent again.
    if (!sendCard({{QStringLiteral("Kind"), int(Message)}, {QStringLiteral("Checked"), false}}))
        return false;
    // The window hides only after the card is stored.
    hide();
    return true;
}

bool TfrmSendMessage::CmdReplayClick()
{
    if (FDQuery1.currentRow() < 0) {
        Prompts::instance().message(this, QStringLiteral("There is no message to answer: choose "
                                                         "the message first."),
                                    kTitle, Prompts::Icon::Warning);
        return false;
    }
    // The answer goes back to the sender on a card of its own; it stays open when not stored.
    qlonglong answered = 0;
    if (!sendCard({{QStringLiteral("Kind"), int(Answer)}, {QStringLiteral("Checked"), false}},
                  Receiver::Sender, &answered))
        return false;
    // Only after the answer is stored is the answered card located again and marked seen, and only
    // if it was addressed here.
    if (answered > 0 && !markSeenIfReceived(answered))
        return false;
    hide();
    return true;
}

bool TfrmSendMessage::markSeenIfReceived(qlonglong id)
{
    // A card that is no longer in the list has nothing to mark, which still counts as success.
    if (!FDQuery1.locate(QStringLiteral("ID"), id))
        return true;
    const QString here = LoginContext::instance().CurrentClinicName;
    if (textOf(FDQuery1.value(QStringLiteral("Class"))).compare(here, Qt::CaseInsensitive) != 0)
        return true; // sent from here: it stays new for the clinic it went to
    if (postCard({{QStringLiteral("Checked"), true}}))
        return true;
    // A failed post is cancelled so the Checked change does not stay pending on the row.
    FDQuery1.cancel();
    return false;
}

bool TfrmSendMessage::CmdSentPatIDClick()
{
    Prompts &prompts = Prompts::instance();
    if (FDQuery1.currentRow() < 0) {
        prompts.message(this, QStringLiteral("There is no card to send the patient file with: "
                                             "add a card and choose the clinic first."),
                        kTitle, Prompts::Icon::Warning);
        return false;
    }
    const db::Dataset &patients = m_globals.FDQueryPatients;
    // Only a stored patient, with PatID 1 or more, can be referred.
    if (patients.currentRow() < 0
        || db::SqlValue::toInt(patients.value(QStringLiteral("PatID"))) < 1) {
        prompts.message(this, QStringLiteral("No saved patient is chosen: choose the patient "
                                             "on the patient card first."),
                        kTitle, Prompts::Icon::Warning);
        return false;
    }
    // The new card carries the patient's joined name, PatNo in DNumbers and PatID in ID1.
    // CmdGetPatFileClick reads ID1 later.
    if (!sendCard({{QStringLiteral("SMSMsg"), joinedName(patients)},
                   {QStringLiteral("DNumbers"), patients.value(QStringLiteral("PatNo"))},
                   {QStringLiteral("ID1"), patients.value(QStringLiteral("PatID"))},
                   {QStringLiteral("Kind"), int(PatFile)},
                   {QStringLiteral("Checked"), false}}))
        return false;
    hide();
    return true;
}

bool TfrmSendMessage::sendCard(const std::vector<std::pair<QString, QVariant>> &values,
                               Receiver receiver, qlonglong *madeFrom)
{
    // Cleared first so that every early return leaves 0.
    if (madeFrom)
        *madeFrom = 0;
    // The card carries when it was sent, as its date and time boxes show it.
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<std::pair<QString, QVariant>> sent = values;
    sent.push_back({QStringLiteral("SDATE"), now.date()});
    // Seconds are the smallest unit, matching the HH:mm:ss that readCard parses.
    sent.push_back({QStringLiteral("STIME"),
                    QTime(now.time().hour(), now.time().minute(), now.time().second())});
    // A card being added takes the values directly.
    if (FDQuery1.state() == db::Dataset::State::Insert)
        return postCard(sent);

    // A stored card is a message already sent or received, and stays as it was stored: what
    // was typed on it goes on a new card.
    std::vector<std::pair<QString, QVariant>> card;
    // The typed texts are copied before cancel, which returns the row to its stored values.
    for (const char *typed : {"SMSMsg", "DNumbers", "ENumbers"}) {
        const QString field = QString::fromLatin1(typed);
        card.push_back({field, FDQuery1.value(field)});
    }
    // The To box edit exists only in the edit buffer, so it is read before cancel. The values read
    // after cancel are the stored ones.
    const QString chosenTo = textOf(FDQuery1.value(QStringLiteral("Class")));
    FDQuery1.cancel();
    if (madeFrom)
        *madeFrom = db::SqlValue::toInt(FDQuery1.value(QStringLiteral("ID")));
    const QString here = LoginContext::instance().CurrentClinicName;
    const QString from = textOf(FDQuery1.value(QStringLiteral("Grade")));
    const QString to = textOf(FDQuery1.value(QStringLiteral("Class")));
    // A card with an empty From counts as sent from here.
    const bool sentFromHere = from.isEmpty() || from.compare(here, Qt::CaseInsensitive) == 0;
    // To the clinic picked in "To", or else back to the one the card came from (or went to);
    // an answer always goes back to the clinic that sent the message.
    card.push_back({QStringLiteral("Grade"), here.isEmpty() ? to : here});
    // Example: this clinic is A and the stored card is From B, To A. If To is unchanged, chosenTo
    // equals to and sentFromHere is false, so the reply goes to B. For a stored card From A, To B,
    // it goes to B. If the user picked C, it goes to C.
    const QString sendTo = receiver == Receiver::Sender ? from
                           : chosenTo != to             ? chosenTo
                           : sentFromHere               ? to
                                                        : from;
    card.push_back({QStringLiteral("Class"), sendTo});
    // The caller's values and the time come after the copied texts and so override them. For
    // example, the patient name replaces the copied SMSMsg.
    card.insert(card.end(), sent.begin(), sent.end());
    try {
        // If append fails, the stored card stays cancelled and unchanged.
        FDQuery1.append();
    } catch (const db::DbError &error) {
        report(error.displayText());
        return false;
    }
    return postCard(card);
}

bool TfrmSendMessage::CmdGetPatFileClick()
{
    // ID1 is the patient reference a patient-file card carries. With no card or no reference, the
    // method returns false without a prompt.
    const qlonglong patId = db::SqlValue::toInt(FDQuery1.value(QStringLiteral("ID1")));
    if (FDQuery1.currentRow() < 0 || patId <= 0)
        return false;
    db::Dataset &patients = m_globals.FDQueryPatients;
    if (!patients.locate(QStringLiteral("PatID"), patId)) {
        // The card's search narrowed the list to other patients: the whole list again, on this
        // one. A patient deleted meanwhile leaves the list where it is.
        try {
            if (!StoredPatient::exists(m_globals.FDMyCN, patId))
                return false;
            // Reopens the full patient list positioned on patId.
            patients.reopenAt(TfrmGlobals::patientsSql(), QStringLiteral("PatID"), patId);
        } catch (const db::DbError &error) {
            report(error.displayText());
            return false;
        }
        // The reopen may not land on the patient, so this is checked before the card is marked.
        if (db::SqlValue::toInt(patients.value(QStringLiteral("PatID"))) != patId)
            return false;
    }
    // The card becomes seen only once its patient is current.
    if (!postCard({{QStringLiteral("Checked"), true}}))
        return false;
    hide();
    return true;
}

void TfrmSendMessage::CmdCloseClick()
{
    // Posting marks the card seen and also stores anything typed on it. On failure the edit is
    // cancelled, so the row stays as stored.
    if (FDQuery1.currentRow() >= 0) {
        if (!postCard({{QStringLiteral("Checked"), true}}))
            FDQuery1.cancel();
    }
    hide();
}

void TfrmSendMessage::txtIDPropertiesChange()
{
    bool ok = false;
    // The text is trimmed and parsed as a 64-bit integer, so " 42 " gives 42. Empty or non-numeric
    // text is reported.
    const qlonglong id = txtID->text().trimmed().toLongLong(&ok);
    if (!ok) {
        report(QStringLiteral("'%1' is not a valid integer value").arg(txtID->text()));
        return;
    }
    // Zero leaves any current filter as it is.
    if (id == 0)
        return;
    FDQuery1.setFilter([id](const db::Dataset::RowView &row) {
        return db::SqlValue::toInt(row.value(QStringLiteral("ID"))) == id;
    });
}
