/*
 * Talks to a messaging service over HTTP. Most methods send one request to a path under the login
 * site URL, usually with the logged-in user's name and password. They either return the reply
 * text, show it in a message box, or parse its XML into one of six in-memory tables: countries,
 * cities, main groups, sub-groups, numbers and senders. A Call object marks the client busy for
 * the length of each request, so a second request started from the event loop during the wait is
 * refused. The sub-group table stays filtered to the current main-group row through
 * followMainGroup.
 */
#include "SmsClient.h"

#include "SmsClientError.h"
#include "SmsClientXml.h"

#include "core/LoginContext.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "widgets/Prompts.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

using Parameters = SmsClientRequest::Parameters;

namespace {

// Path prefix of most calls; getUser, getbalance and sendsms are reached through other paths.
const QString kFolder = QStringLiteral("/derezarovoziru");

// Every message box shown by this client goes through here, with no parent window.
void show(const QString &text)
{
    Prompts::instance().message(nullptr, text);
}

// Picks the most specific text: the service error's own message, the database error's display
// text, or else what() read as UTF-8.
QString reasonOf(const std::exception &error)
{
    if (const auto *serviceError = dynamic_cast<const SmsClientError *>(&error))
        return serviceError->message();
    if (const auto *dbError = dynamic_cast<const db::DbError *>(&error))
        return dbError->displayText();
    return QString::fromUtf8(error.what());
}

// A list call shows what it had read of the failing element, and why it failed.
void showListError(const QString &textRead, const std::exception &error)
{
    const QString reason = reasonOf(error);
    // Example: if the last element read had the text T and reading its attribute failed, the box
    // shows T, a line break, then the reason. When no element was read yet, it shows only the
    // reason.
    show(textRead.isEmpty() ? reason : textRead + QLatin1Char('\n') + reason);
}

// Builds an empty in-memory dataset whose columns are the given names, in order.
std::unique_ptr<db::Dataset> table(std::initializer_list<const char *> fields)
{
    QStringList names;
    for (const char *field : fields)
        names.append(QString::fromLatin1(field));
    return db::Dataset::makeMemoryTable(names);
}

// Appends and posts one row; each field name must be one of the columns passed to table() for that
// dataset.
void appendRow(db::Dataset &rows, const std::vector<std::pair<const char *, QVariant>> &values)
{
    rows.append();
    for (const auto &[field, value] : values)
        rows.setValue(QString::fromLatin1(field), value);
    rows.post();
}

} // namespace

// Marks the client busy for one call, so a call started from the event loop while another one
// waits for the service is refused instead of mixing its rows or replies with the first.
class SmsClient::Call
{
public:
    explicit Call(SmsClient &client) : m_client(&client)
    {
        // The check comes before the flag is set. A refused call's constructor throws, so no
        // destructor runs and the first call's busy flag stays set.
        if (client.m_busy) {
            throw SmsClientError(
                SmsClientError::Kind::Busy,
                QStringLiteral("Another request to the messaging service is still "
                               "waiting for its answer."));
        }
        client.m_busy = true;
    }
    // QPointer clears itself when the client object is destroyed, so this does not write into
    // freed memory if the program closes during the wait.
    ~Call()
    {
        // The client may have gone while the call waited (the program closing).
        if (m_client)
            m_client->m_busy = false;
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

private:
    QPointer<SmsClient> m_client;
};

// The six tables are created with fixed column lists; appendRow and the filter below rely on these
// names.
SmsClient::SmsClient(QObject *parent)
    : QObject(parent),
      FDMemTableCountries(table({"Country", "Sign", "Code", "Name"})),
      FDMemTableCities(table({"Code", "ID", "Name"})),
      FDMemTableMainGroup(table({"ID", "GroupName", "Checked", "ID1"})),
      FDMemTableSubGruop(table({"ID", "GroupID", "GroupSubName", "Checked", "ID1"})),
      FDMemTableNumbers(table({"ID", "Grade", "Class", "ContactName", "ContactMobile",
                               "GroupSubID", "Checked", "ID1"})),
      FDMemTableSenders(
          table({"SenderID", "SenderName", "State", "ActiveState", "ISDefult", "Checked"}))
{
    // Moving to another main-group row re-filters the sub-groups.
    connect(FDMemTableMainGroup.get(), &db::Dataset::currentChanged, this,
            &SmsClient::followMainGroup);
    // Runs once at construction so the sub-group list starts filtered. With no current main group
    // the ID is null and no sub-group row shows.
    followMainGroup();
}

SmsClient::~SmsClient() = default;

void SmsClient::followMainGroup()
{
    // The sub-group list is a detail of the main-group list: it shows the current group's rows.
    const QVariant groupId = FDMemTableMainGroup->value(QStringLiteral("ID"));
    // The group ID is captured by value, so the filter keeps the ID that was current when it was
    // set until followMainGroup runs again.
    FDMemTableSubGruop->setFilter([groupId](const db::Dataset::RowView &row) {
        return !groupId.isNull()
            && row.value(QStringLiteral("GroupID")).toInt() == groupId.toInt();
    });
}

// Read from LoginContext on each call, so a new login is used without rebuilding the client.
Parameters SmsClient::credentials() const
{
    const LoginContext &context = LoginContext::instance();
    return {{QStringLiteral("username"), context.LoginUserName},
            {QStringLiteral("password"), context.LoginPassword}};
}

// Each request gets its own SmsClientRequest over the shared network object and timeout, and the
// URL is the login site URL followed by path.
QString SmsClient::query(const QString &path, const Parameters &parameters)
{
    SmsClientRequest request(m_network, m_timeoutMs);
    return request.get(LoginContext::instance().SiteURL + path, parameters);
}

// Form posts always send return=xml and the login credentials first, followed by the caller's
// fields.
QString SmsClient::formPost(const QString &path, const Parameters &fields)
{
    const LoginContext &context = LoginContext::instance();
    Parameters body{{QStringLiteral("return"), QStringLiteral("xml")},
                    {QStringLiteral("username"), context.LoginUserName},
                    {QStringLiteral("password"), context.LoginPassword}};
    body.append(fields);
    SmsClientRequest request(m_network, m_timeoutMs);
    return request.postForm(context.SiteURL + path, body);
}

// --- lookups and account ---

void SmsClient::getSiteApiFolders(const QString &DomainName)
{
    // The reply is dropped; only errors from the request reach the caller.
    getSiteApiFolderstt(DomainName);
}

QString SmsClient::getSiteApiFolderstt(const QString &DomainName)
{
    Call call(*this);
    SmsClientRequest request(m_network, m_timeoutMs);
    // Unlike query(), the address starts from the given domain rather than the login site URL.
    // Errors, Busy included, are not caught here.
    return request.get(DomainName + QStringLiteral("/getapi.php?return=xml&hashcodeis="),
                       credentials());
}

// Returns the service's reply code as text. Errors propagate to the caller.
QString SmsClient::ChkUser()
{
    Call call(*this);
    Parameters parameters{{QStringLiteral("return"), QStringLiteral("xml")}};
    parameters.append(credentials());
    const QString reply = query(QStringLiteral("/apvemblaSpial/getUser.php"), parameters);
    const SmsClientXml xml = SmsClientXml::parse(reply);
    const QString code = xml.root().child(0).text;
    // Only when the code is 114 is a user ID read, from the first child of the root's third child,
    // and stored as the current user in LoginContext.
    if (SmsClientXml::toInt(code) == 114) {
        const int userId = SmsClientXml::toInt(xml.root().child(2).child(0).text);
        LoginContext::instance().CurrentUserID = userId;
    }
    return code;
}

void SmsClient::getCities(const QString &code)
{
    QString textRead;
    try {
        // Being inside the try, a Busy refusal is also shown in a box and not thrown.
        Call call(*this);
        const QString reply = query(
            kFolder + QStringLiteral("/getCities.php"),
            {{QStringLiteral("return"), QStringLiteral("xml")}, {QStringLiteral("code"), code}});
        const SmsClientXml xml = SmsClientXml::parse(reply);
        const auto cities = xml.elementsByTagName(QStringLiteral("city"));
        // The table is closed only after the reply has been fetched and parsed, so a failed
        // request or unreadable reply never reaches this line. Each row gets the requested country
        // code.
        FDMemTableCities->close();
        for (const SmsClientXml::Element *city : cities) {
            // Remembered so the error box can say which element was being read when the failure
            // came.
            textRead = city->text;
            const QString id = city->child(0).text;
            const QString name = city->child(1).text;
            appendRow(*FDMemTableCities, {{"Code", code}, {"ID", id}, {"Name", name}});
        }
    } catch (const std::exception &error) {
        showListError(textRead, error);
    }
}

void SmsClient::getCountries()
{
    QString textRead;
    try {
        Call call(*this);
        const QString reply = query(kFolder + QStringLiteral("/getCountries.php"),
                                    {{QStringLiteral("return"), QStringLiteral("xml")}});
        const SmsClientXml xml = SmsClientXml::parse(reply);
        const auto countries = xml.elementsByTagName(QStringLiteral("country"));
        FDMemTableCountries->close();
        for (const SmsClientXml::Element *country : countries) {
            textRead = country->text;
            const QString sign = country->child(0).text;
            const QString code = country->child(1).text;
            const QString name = country->child(2).text;
            // The Country column gets the element's own text, the other three its first three
            // children.
            appendRow(
                *FDMemTableCountries,
                {{"Country", country->text}, {"Sign", sign}, {"Code", code}, {"Name", name}});
        }
    } catch (const std::exception &error) {
        showListError(textRead, error);
    }
}

// Shows the reply text and returns it. On any failure the exception is rethrown for the caller to
// report.
QString SmsClient::activateUser(const QString &path, const QString &username,
                                const QString &password, const QString &acode)
{
    QString result;
    try {
        Call call(*this);
        result = query(path,
                       {{QStringLiteral("return"), QStringLiteral("string")},
                        {QStringLiteral("username"), username},
                        {QStringLiteral("password"), password},
                        {QStringLiteral("acode"), acode}});
    } catch (...) {
        // The error itself reaches the caller, who reports it; an empty box would say nothing.
        if (!result.isEmpty())
            show(result);
        throw;
    }
    show(result);
    return result;
}

QString SmsClient::activateUserEmail(const QString &username, const QString &password,
                                     const QString &acode)
{
    // Same as the mobile activation apart from the path.
    return activateUser(kFolder + QStringLiteral("/activateUserEmail.php"), username, password,
                        acode);
}

QString SmsClient::activateUserMobile(const QString &username, const QString &password,
                                      const QString &acode)
{
    return activateUser(kFolder + QStringLiteral("/activateUserMobile.php"), username, password,
                        acode);
}

QString SmsClient::addnewuserMessage(int code)
{
    // Message texts for the service's new-user reply codes; the table is built once, on first use.
    static const QHash<int, QString> messages{
        {101, QStringLiteral(" يوجد خطأ فى البيانات ")},
        {102, QStringLiteral("اسم المستخدم مستخدم من قبل ")},
        {103, QStringLiteral("البريد الالكتروني مسجل من قبل ")},
        {104, QStringLiteral("رقم الجوال مسجل من قبل ")},
        {111, QStringLiteral("الارسال مغلق ")},
        {113, QStringLiteral(" حدث خطأ لم يتم اضافة المستخدم ")},
        {114,
         QStringLiteral(" تم ارسال طلب اشتراك وسيتم الردعليه خلال 24 ساعه،عند الموافقة على عضويتك "
                        "سيتم ارسال رسالة على بريدك الالكترونى لتفعيل البريد الالكترونى وسيتم "
                        "ارسال رسالة على التليفون فيها كود لتفعيل التليفون ")},
        {115, QStringLiteral(" تم تسجيل اشتراكك بنجاح ويمكنك الدخول الى لوحة التحكم الخاصه بك ")},
        {116, QStringLiteral("تم تسجيل الاشتراك بنجاح ولكن يجب عليك تفعيل بياناتك ")},
    };
    // An unknown code gives a null QString, which addnewuser tests to fall back to the raw reply.
    return messages.value(code);
}

QString SmsClient::addbalanceMessage(int code)
{
    // Codes of the charge-request reply; some numbers are shared with the new-user table but carry
    // different texts here.
    static const QHash<int, QString> messages{
        {101, QStringLiteral(" البيانات ناقصة\" ")},
        {102, QStringLiteral("اسم المستخدم غير صحيح ")},
        {103, QStringLiteral("كلمة المرور غير صحيحة ")},
        {104, QStringLiteral("رقم الجوال مسجل من قبل ")},
        {111, QStringLiteral("الارسال مغلق ")},
        {113, QStringLiteral(" الحساب غير مفعل ")},
        {114, QStringLiteral(" الحساب موقوف")},
        {115, QStringLiteral(" غير مفعل جوال ")},
        {116, QStringLiteral("غير مفعل بريد الكترونى ")},
        {117, QStringLiteral("تم ارسال طلب الشحن بنجاح ")},
        {118, QStringLiteral("من فضلك ادخل عدد النقاط ")},
        {119, QStringLiteral("خطا فى ادخال البيانات من فضلك اتصل بالدعم الفنى ")},
    };
    return messages.value(code);
}

QString SmsClient::addnewuser(const QString &fullname, const QString &mobile,
                              const QString &username, const QString &password,
                              const QString &email, const QString &country, const QString &city)
{
    Call call(*this);
    const QString reply = query(kFolder + QStringLiteral("/newuser.php"),
                                {{QStringLiteral("userName"), username},
                                 {QStringLiteral("password"), password},
                                 {QStringLiteral("name"), fullname},
                                 {QStringLiteral("country"), country},
                                 {QStringLiteral("city"), city},
                                 {QStringLiteral("mobile"), mobile},
                                 {QStringLiteral("email"), email}});
    const QString message = addnewuserMessage(SmsClientXml::toInt(reply));
    // Example: a reply that reads as code 115 shows and returns its table text; a reply whose code
    // is not in the table is shown and returned as it came.
    const QString result = message.isNull() ? reply : message;
    show(result);
    return result;
}

QString SmsClient::addbalance(const QString &TotPoints, const QString &dodeposit,
                              const QString &depositername, const QString &depositnumber,
                              const QString &deposittype, const QString &depositdate,
                              const QString &depositto, const QString &depositnot,
                              const QString &depositvalue)
{
    Call call(*this);
    Parameters parameters = credentials();
    parameters.append({{QStringLiteral("points"), TotPoints},
                       {QStringLiteral("dodeposit"), dodeposit},
                       {QStringLiteral("depositername"), depositername},
                       {QStringLiteral("depositnumber"), depositnumber},
                       {QStringLiteral("deposittype"), deposittype},
                       {QStringLiteral("depositdate"), depositdate},
                       {QStringLiteral("depositto"), depositto},
                       {QStringLiteral("depositnot"), depositnot},
                       {QStringLiteral("depositvalue"), depositvalue}});
    const QString reply = query(kFolder + QStringLiteral("/askforcharge.php"), parameters);
    const QString message = addbalanceMessage(SmsClientXml::toInt(reply));
    // Unlike addnewuser, the box shows the mapped text, but the raw reply is what is returned.
    show(message.isNull() ? reply : message);
    return reply;
}

// Returns the reply as it came. Errors, Busy included, propagate to the caller.
QString SmsClient::GetBalance()
{
    Call call(*this);
    return query(QStringLiteral("/api/getbalance.php"), credentials());
}

// --- groups and numbers ---

void SmsClient::GetMainGroupWeb()
{
    QString textRead;
    try {
        Call call(*this);
        Parameters parameters{{QStringLiteral("return"), QStringLiteral("xml")}};
        parameters.append(credentials());
        const QString reply = query(kFolder + QStringLiteral("/getmaingroups.php"), parameters);
        const SmsClientXml xml = SmsClientXml::parse(reply);
        // Old rows go only after a successful parse, as in getCities.
        FDMemTableMainGroup->close();
        // The first group that cannot be read ends the list.
        try {
            for (const SmsClientXml::Element *group :
                 xml.elementsByTagName(QStringLiteral("MaingGroups"))) {
                textRead = group->text;
                const int id = group->intAttribute(QStringLiteral("groupid"));
                // Its value is not kept; only the reading is done, as for the ID.
                group->intAttribute(QStringLiteral("count"));
                appendRow(*FDMemTableMainGroup, {{"ID", id},
                                                 {"GroupName", group->text},
                                                 {"Checked", false},
                                                 {"ID1", id}});
            }
        } catch (const std::exception &error) {
            showListError(textRead, error);
        }
        // Moving to the first row fires currentChanged, which re-filters the sub-groups to that
        // group.
        FDMemTableMainGroup->first();
    } catch (const std::exception &error) {
        showListError(textRead, error);
    }
}

void SmsClient::GetSubGroupWeb(const QString &maingroupid)
{
    QString textRead;
    try {
        Call call(*this);
        Parameters parameters{{QStringLiteral("return"), QStringLiteral("xml")}};
        parameters.append(credentials());
        // gid is the main group whose sub-groups the service returns.
        parameters.append({QStringLiteral("gid"), maingroupid});
        const QString reply = query(kFolder + QStringLiteral("/getsubgroups.php"), parameters);
        const SmsClientXml xml = SmsClientXml::parse(reply);
        // The filter is lifted while the table is refilled, then restored for the current main
        // group by followMainGroup below.
        FDMemTableSubGruop->clearFilter();
        FDMemTableSubGruop->close();
        for (const SmsClientXml::Element *group :
             xml.elementsByTagName(QStringLiteral("Subgroups"))) {
            textRead = group->text;
            // Here a bad element is shown and skipped, and the rest of the list is still read.
            try {
                const int id = group->intAttribute(QStringLiteral("groupid"));
                const int mainId = group->intAttribute(QStringLiteral("maingroupid"));
                group->intAttribute(QStringLiteral("count"));
                appendRow(*FDMemTableSubGruop,
                          {{"ID", id},
                           {"GroupID", mainId},
                           {"GroupSubName", group->text},
                           {"Checked", false},
                           {"ID1", id}});
            } catch (const std::exception &error) {
                showListError(textRead, error);
            }
        }
        // Reapplies the filter, so rows returned for another main-group ID than the current row
        // are hidden.
        followMainGroup();
    } catch (const std::exception &error) {
        showListError(textRead, error);
    }
}

void SmsClient::getGroupNumbersWeb(const QString &SubGroupid, const QString &tmpGrade,
                                   const QString &tmpClass)
{
    QString textRead;
    try {
        Call call(*this);
        // Unlike the other lists, the table is emptied before the request, so a failed request
        // leaves it closed.
        FDMemTableNumbers->close();
        Parameters parameters{{QStringLiteral("return"), QStringLiteral("xml")}};
        parameters.append(credentials());
        parameters.append({{QStringLiteral("gsubid"), SubGroupid},
                           {QStringLiteral("maxperone"), QStringLiteral("1000000")}});
        const QString reply = query(kFolder + QStringLiteral("/getGroupNumbers.php"), parameters);
        const SmsClientXml xml = SmsClientXml::parse(reply);
        for (const SmsClientXml::Element *number :
             xml.elementsByTagName(QStringLiteral("Numbers"))) {
            textRead = number->text;
            try {
                const int id = number->intAttribute(QStringLiteral("contact_id"));
                const QString mobile = number->attribute(QStringLiteral("mobilenumber"));
                const int subGroup = number->intAttribute(QStringLiteral("subgroupID"));
                number->intAttribute(QStringLiteral("count"));
                // Grade and Class come from the caller, not from the reply, and are the same for
                // every row of this call.
                appendRow(*FDMemTableNumbers,
                          {{"ID", id},
                           {"Grade", tmpGrade},
                           {"Class", tmpClass},
                           {"ContactName", number->text},
                           {"ContactMobile", mobile},
                           {"GroupSubID", subGroup},
                           {"Checked", false},
                           {"ID1", id}});
            } catch (const std::exception &error) {
                showListError(textRead, error);
            }
        }
        FDMemTableNumbers->first();
    } catch (const std::exception &error) {
        showListError(textRead, error);
    }
}

// Returns the new group's number, or an empty string when the reply has none or any error occurs;
// nothing is shown to the user.
QString SmsClient::AddMainGroupToWeb(const QString &GroupName)
{
    try {
        Call call(*this);
        const QString reply = formPost(kFolder + QStringLiteral("/addmaingrups.php"),
                                       {{QStringLiteral("name"), GroupName}});
        // The reply is trimmed before parsing, as in every form-post call here.
        const SmsClientXml xml = SmsClientXml::parse(SmsClientRequest::trimmed(reply));
        const auto ids = xml.elementsByTagName(QStringLiteral("lastid"));
        if (ids.empty())
            return {};
        return ids.front()->text;
    } catch (const std::exception &) {
        return {};
    }
}

void SmsClient::showGroupPostError(const std::exception &error)
{
    const char *className = "Exception";
    if (dynamic_cast<const SmsClientError *>(&error))
        className = "SmsClientError";
    else if (dynamic_cast<const db::DbError *>(&error))
        className = "DbError";
    // Example: a database failure shows "DbError  : " followed by its display text; any other
    // exception is labelled "Exception".
    show(QString::fromLatin1(className) + QStringLiteral("  : ") + reasonOf(error));
}

QString SmsClient::addsubgrouptoweb(const QString &GroupName, const QString &maingroupid)
{
    try {
        Call call(*this);
        const QString reply = formPost(
            kFolder + QStringLiteral("/addsubgroups.php"),
            {{QStringLiteral("name"), GroupName}, {QStringLiteral("parent"), maingroupid}});
        const SmsClientXml xml = SmsClientXml::parse(SmsClientRequest::trimmed(reply));
        const auto ids = xml.elementsByTagName(QStringLiteral("lastid"));
        // A reply without the number is turned into an error, so the user sees a box, unlike
        // AddMainGroupToWeb.
        if (ids.empty()) {
            throw SmsClientError(
                SmsClientError::Kind::Reply,
                QStringLiteral("The reply does not give the new group's number."));
        }
        return ids.front()->text;
    } catch (const std::exception &error) {
        showGroupPostError(error);
        return {};
    }
}

void SmsClient::renmaingroupweb(const QString &newgroupname, const QString &tmpmaingrpid,
                                const QString &tmpparent)
{
    try {
        Call call(*this);
        const QString reply = formPost(kFolder + QStringLiteral("/renamegroup.php"),
                                       {{QStringLiteral("name"), newgroupname},
                                        {QStringLiteral("id"), tmpmaingrpid},
                                        {QStringLiteral("parent"), tmpparent}});
        const SmsClientXml xml = SmsClientXml::parse(SmsClientRequest::trimmed(reply));
        const auto messages = xml.elementsByTagName(QStringLiteral("ErrorMsg"));
        if (messages.empty()) {
            throw SmsClientError(
                SmsClientError::Kind::Reply,
                QStringLiteral("The reply does not say whether the group was renamed."));
        }
        // The service's ErrorMsg text is shown whether the rename worked or not.
        show(messages.front()->text);
    } catch (const std::exception &error) {
        showGroupPostError(error);
    }
}

void SmsClient::deletegroupweb(const QString &tmpmaingrpid, const QString &tmpparent)
{
    try {
        Call call(*this);
        const QString reply = formPost(
            kFolder + QStringLiteral("/deletealgruopnumbers.php"),
            {{QStringLiteral("id"), tmpmaingrpid}, {QStringLiteral("parent"), tmpparent}});
        const SmsClientXml xml = SmsClientXml::parse(SmsClientRequest::trimmed(reply));
        const auto messages = xml.elementsByTagName(QStringLiteral("ErrorMsg"));
        if (messages.empty()) {
            throw SmsClientError(
                SmsClientError::Kind::Reply,
                QStringLiteral("The reply does not say whether the group was deleted."));
        }
        // As for renaming, the shown text is the service's own word on the outcome.
        show(messages.front()->text);
    } catch (const std::exception &error) {
        showGroupPostError(error);
    }
}

// Sends return=string and shows the reply. On failure it rethrows, as activateUser does.
QString SmsClient::addnumbertoweb(const QString &contactname, const QString &contactmobile,
                                  const QString &subgroupid)
{
    QString result;
    try {
        Call call(*this);
        Parameters parameters{{QStringLiteral("return"), QStringLiteral("string")}};
        parameters.append(credentials());
        parameters.append({{QStringLiteral("gId"), subgroupid},
                           {QStringLiteral("numbers"), contactmobile},
                           {QStringLiteral("name"), contactname}});
        result = query(kFolder + QStringLiteral("/addNumbers.php"), parameters);
    } catch (...) {
        if (!result.isEmpty())
            show(result);
        throw;
    }
    show(result);
    return result;
}

// --- sender names ---

void SmsClient::GetSenders()
{
    // No error is caught here: a failed request, parse error or Busy refusal reaches the caller,
    // and the table is untouched if the failure comes before close().
    Call call(*this);
    Parameters parameters{{QStringLiteral("return"), QStringLiteral("xml")}};
    parameters.append(credentials());
    const QString reply = query(kFolder + QStringLiteral("/GetAllSenders.php"), parameters);
    const SmsClientXml xml = SmsClientXml::parse(reply);
    FDMemTableSenders->close();
    for (const SmsClientXml::Element *sender :
         xml.elementsByTagName(QStringLiteral("SenderArchive"))) {
        // The attribute values are stored as the text they have in the reply.
        appendRow(*FDMemTableSenders,
                  {{"SenderName", sender->text},
                   {"SenderID", sender->attribute(QStringLiteral("SenderID"))},
                   {"ActiveState", sender->attribute(QStringLiteral("ActiveState"))},
                   {"State", sender->attribute(QStringLiteral("State"))},
                   {"ISDefult", sender->attribute(QStringLiteral("ISDefult"))},
                   {"Checked", false}});
    }
    FDMemTableSenders->first();
}

// Returns the reply as it came; errors propagate.
QString SmsClient::NewSender(const QString &SenderName)
{
    Call call(*this);
    Parameters parameters{{QStringLiteral("return"), QStringLiteral("string")}};
    parameters.append(credentials());
    parameters.append({QStringLiteral("Sendername"), SenderName});
    return query(kFolder + QStringLiteral("/addSender.php"), parameters);
}

QString SmsClient::ActivateSender(const QString &SenderID, const QString &ActivateCode)
{
    Call call(*this);
    Parameters parameters{{QStringLiteral("return"), QStringLiteral("xml")}};
    parameters.append(credentials());
    parameters.append(
        {{QStringLiteral("Snderid"), SenderID}, {QStringLiteral("Activecode"), ActivateCode}});
    return query(kFolder + QStringLiteral("/ActiveSendername.php"), parameters);
}

// Failures are shown and not thrown; the caller then gets an empty string.
QString SmsClient::senderCall(const QString &path, const QString &SenderID)
{
    QString result;
    try {
        Call call(*this);
        Parameters parameters{{QStringLiteral("return"), QStringLiteral("string")}};
        parameters.append(credentials());
        parameters.append({QStringLiteral("SenderId"), SenderID});
        result = query(path, parameters);
    } catch (const std::exception &error) {
        // Say why the call failed rather than showing an empty box.
        show(result.isEmpty() ? reasonOf(error) : result);
    }
    return result;
}

QString SmsClient::DeleteSender(const QString &SenderID)
{
    return senderCall(kFolder + QStringLiteral("/deleteSender.php"), SenderID);
}

QString SmsClient::SetSenderDefualt(const QString &SenderID)
{
    return senderCall(kFolder + QStringLiteral("/setDefultSender.php"), SenderID);
}

// --- sending ---

QString SmsClient::Send(const QString &tmpUserName, const QString &tmpPassword,
                        const QString &tmpSender, const QString &tmpNubmers, const QString &tmpMsg,
                        const QString &tmpUniCode, const QString &tmpDateTime, int tmpKind)
{
    Q_UNUSED(tmpDateTime)
    Q_UNUSED(tmpKind)
    // Let the window paint what was just done before the wait begins.
    QCoreApplication::processEvents();
    Call call(*this);
    // Uses the user name and password passed in, not the login credentials, and returns the
    // service's reply text.
    return query(QStringLiteral("/api/sendsms.php"),
                 {{QStringLiteral("return"), QStringLiteral("string")},
                  {QStringLiteral("username"), tmpUserName},
                  {QStringLiteral("password"), tmpPassword},
                  {QStringLiteral("unicode"), tmpUniCode},
                  {QStringLiteral("message"), tmpMsg},
                  {QStringLiteral("sender"), tmpSender},
                  {QStringLiteral("numbers"), tmpNubmers}});
}

QString SmsClient::SendPDU(const QString &, const QString &, const QString &, const QString &,
                           const QString &, const QString &, const QString &, int)
{
    return {};
}
