#pragma once

#include "db/Dataset.h"

#include <QWidget>
#include <utility>
#include <vector>

class DbNavigator;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class TfrmGlobals;

// "Send Message": short messages, answers and patient-file references left for another clinic
// of the practice in TableSentNumbers, addressed by clinic name. One card per message, edited
// in place; "Send", "Replay" and "Send Patient File" on a stored card add a new one. A message
// stays new until it is closed or its patient fetched. Stays on top; closing only hides it.
class TfrmSendMessage : public QWidget
{
    Q_OBJECT
public:
    enum Kind { Message = 0, Answer = 1, PatFile = 2, Replay = 3 };

    explicit TfrmSendMessage(TfrmGlobals &globals, QWidget *parent = nullptr);
    ~TfrmSendMessage() override;

    // The openers: the unseen cards of one kind addressed to the logged-in clinic, then shown.
    void showUnseen(Kind kind);

    // "Send": the card as a new message. False when it could not be written (after saying why).
    bool CmdSendClick();
    // "Replay": an answer to the card's sender on a new card; a message received here is then
    // seen, and leaves the new messages. False when it could not be written (after saying
    // why).
    bool CmdReplayClick();
    // "Send Patient File": the current patient referred in the card.
    bool CmdSentPatIDClick();
    // "Get Patient File": the card's patient becomes the current patient. False when it is not
    // in the patient list (the card stays new and the window open).
    bool CmdGetPatFileClick();
    // "Close": the card is marked seen.
    void CmdCloseClick();
    // The hidden box changed: a non-zero number narrows the list to that message.
    void txtIDPropertiesChange();

    db::Dataset &messages() { return FDQuery1; }
    db::Dataset &clinics() { return FDQueryClinic; }

    QComboBox *cmbKind = nullptr;
    QComboBox *cmbFrom = nullptr;
    QComboBox *cmbTo = nullptr;
    QPlainTextEdit *txtMessage = nullptr;
    QLineEdit *txtAnswer = nullptr;
    QLineEdit *txtNote = nullptr;
    QLineEdit *txtPatID = nullptr;
    QCheckBox *chkSeen = nullptr;
    QDateEdit *dateSent = nullptr;
    QTimeEdit *timeSent = nullptr;
    QLineEdit *txtStatus = nullptr;
    QLineEdit *txtSenderName = nullptr;
    QLineEdit *txtID = nullptr;
    QPushButton *CmdSend = nullptr;
    QPushButton *CmdReplay = nullptr;
    QPushButton *CmdSentPatID = nullptr;
    QPushButton *CmdGetPatFile = nullptr;
    QPushButton *CmdClose = nullptr;
    DbNavigator *navigator() const { return m_navigator; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void readCard();
    void writeField(const QString &field, const QVariant &value);
    void fillClinicBoxes();
    // Sets the fields of the current card and writes it; false after saying why.
    bool postCard(const std::vector<std::pair<QString, QVariant>> &values);
    // Who a card made from a stored one goes to: the clinic chosen in "To" (else back to the
    // other clinic), or the clinic that sent the stored message.
    enum class Receiver { Chosen, Sender };
    // Writes values, with the date and time of now, on the card being added, or on a new card
    // when the current one is stored (*madeFrom := its ID, else 0); false after saying why.
    bool sendCard(const std::vector<std::pair<QString, QVariant>> &values,
                  Receiver receiver = Receiver::Chosen, qlonglong *madeFrom = nullptr);
    // Marks the stored card seen when it was addressed to this clinic; false after saying why.
    bool markSeenIfReceived(qlonglong id);
    void report(const QString &text);

    TfrmGlobals &m_globals;
    db::Dataset FDQuery1;
    db::Dataset FDQueryClinic;
    DbNavigator *m_navigator = nullptr;
    bool m_reading = false;
    bool m_writing = false;
};
