#pragma once

#include "SmsClientRequest.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <memory>

namespace db {
class Dataset;
}

// The client of the SMS messaging service at the program's web site (SiteURL of the login
// context): accounts, balance, sender names, contact groups and numbers, sending. Made at
// start-up and reached through the shared data module; the list calls fill its memory tables,
// the others return the reply.
//
// Every call waits for its answer while the event loop keeps the windows alive; a second call
// started meanwhile (from another click) is refused. Requests carry the logged-in user's name
// and password unless the call takes its own. Main thread only.
class SmsClient : public QObject
{
    Q_OBJECT
public:
    explicit SmsClient(QObject *parent = nullptr);
    ~SmsClient() override;

    // How long a call waits for the service, in milliseconds (30 seconds unless set).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // The lists the calls fill; open from creation. Checked is false in every row filled here
    // (a selection mark for the windows) and ID1 repeats ID.
    std::unique_ptr<db::Dataset> FDMemTableCountries; // Country, Sign, Code, Name
    std::unique_ptr<db::Dataset> FDMemTableCities; // Code, ID, Name
    std::unique_ptr<db::Dataset> FDMemTableMainGroup; // ID, GroupName, Checked, ID1
    // ID, GroupID, GroupSubName, Checked, ID1; shows the sub-groups of the current main group.
    std::unique_ptr<db::Dataset> FDMemTableSubGruop;
    // ID, Grade, Class, ContactName, ContactMobile, GroupSubID, Checked, ID1
    std::unique_ptr<db::Dataset> FDMemTableNumbers;
    // SenderID, SenderName, State, ActiveState, ISDefult, Checked
    std::unique_ptr<db::Dataset> FDMemTableSenders;

    // --- lookups and account ---
    // Asks the service's API folder under DomainName; the reply is not used. Errors reach the
    // caller.
    void getSiteApiFolders(const QString &DomainName);
    // The same lookup for the login window; returns the reply.
    QString getSiteApiFolderstt(const QString &DomainName);
    // Checks the logged-in user against the service (login window). Returns the reply code;
    // on 114 CurrentUserID of the login context becomes the service's user number. A reply
    // not in the expected shape throws.
    QString ChkUser();
    void getCities(const QString &code);
    void getCountries();
    // Show the reply and return it; errors reach the caller after the reply read so far
    // has been shown.
    QString activateUserEmail(const QString &username, const QString &password,
                              const QString &acode);
    QString activateUserMobile(const QString &username, const QString &password,
                               const QString &acode);
    // Signs up; shows and returns the message of the reply code (the reply itself for a code
    // without a message). A reply that is not a number throws.
    QString addnewuser(const QString &fullname, const QString &mobile, const QString &username,
                       const QString &password, const QString &email, const QString &country,
                       const QString &city);
    // Asks for a balance top-up; shows the code's message and returns the code.
    QString addbalance(const QString &TotPoints, const QString &dodeposit,
                       const QString &depositername, const QString &depositnumber,
                       const QString &deposittype, const QString &depositdate,
                       const QString &depositto, const QString &depositnot,
                       const QString &depositvalue);
    QString GetBalance();

    // --- groups and numbers ---
    void GetMainGroupWeb();
    void GetSubGroupWeb(const QString &maingroupid);
    void getGroupNumbersWeb(const QString &SubGroupid, const QString &tmpGrade,
                            const QString &tmpClass);
    // Return the new group's identifier; empty on any error.
    QString AddMainGroupToWeb(const QString &GroupName);
    QString addsubgrouptoweb(const QString &GroupName, const QString &maingroupid);
    void renmaingroupweb(const QString &newgroupname, const QString &tmpmaingrpid,
                         const QString &tmpparent);
    void deletegroupweb(const QString &tmpmaingrpid, const QString &tmpparent);
    QString addnumbertoweb(const QString &contactname, const QString &contactmobile,
                           const QString &subgroupid);

    // --- sender names ---
    void GetSenders();
    QString NewSender(const QString &SenderName);
    QString ActivateSender(const QString &SenderID, const QString &ActivateCode);
    // Show what went wrong instead of throwing.
    QString DeleteSender(const QString &SenderID);
    QString SetSenderDefualt(const QString &SenderID);

    // --- sending ---
    // Sends tmpMsg from tmpSender to tmpNubmers (comma-separated) and returns the reply. The
    // date-time and kind are not sent: the service sends at once.
    QString Send(const QString &tmpUserName, const QString &tmpPassword, const QString &tmpSender,
                 const QString &tmpNubmers, const QString &tmpMsg, const QString &tmpUniCode,
                 const QString &tmpDateTime, int tmpKind);
    QString SendPDU(const QString &tmpUserName, const QString &tmpPassword,
                    const QString &tmpSender, const QString &tmpNubmers, const QString &tmpMsg,
                    const QString &tmpUniCode, const QString &tmpDateTime, int tmpKind);

    // Messages of the reply codes; null for a code without one.
    static QString addnewuserMessage(int code);
    static QString addbalanceMessage(int code);

private:
    class Call;
    QString query(const QString &path, const SmsClientRequest::Parameters &parameters);
    QString formPost(const QString &path, const SmsClientRequest::Parameters &fields);
    SmsClientRequest::Parameters credentials() const;
    QString activateUser(const QString &path, const QString &username, const QString &password,
                         const QString &acode);
    QString senderCall(const QString &path, const QString &SenderID);
    void showGroupPostError(const std::exception &error);
    void followMainGroup();

    QNetworkAccessManager m_network;
    int m_timeoutMs = 30000;
    bool m_busy = false;
};
