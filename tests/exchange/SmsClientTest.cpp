/*
 * Tests SmsClient against a CannedHttpServer on the local host. Each test queues canned replies,
 * calls one client method, and checks the recorded request: method, path, the order and encoding
 * of the query or form items, and the headers. It also checks what the call returned, the datasets
 * it refilled, or the texts caught by ScriptedPrompts. The fixture points LoginContext at the
 * server and sets credentials that break naive encoding, and it resets that context before and
 * after each test. Failures that reach the caller arrive as SmsClientError, whose kind tells Http,
 * Timeout, Network, Busy and Cancelled apart.
 */
#include "exchange/CannedHttpServer.h"
#include "support/ScriptedPrompts.h"

#include "core/LoginContext.h"
#include "db/Dataset.h"
#include "exchange/SmsClient.h"
#include "exchange/SmsClientError.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Items = CannedHttpServer::Items;

// Names and passwords with every character that breaks a naively built query or form.
const QString kUser = QStringLiteral("د.أحمد & co");
// '&', '+', '=', '?' and '#' would split or cut a query if sent raw. "%20" has to arrive as those
// three characters, not as a space.
const QString kPassword = QStringLiteral("p&s+w=1 %20?#");

// Returns the first item with that key. The "<missing>" result makes an absent parameter fail the
// comparison with a readable value, where an empty string could match an expected empty value.
QString itemValue(const Items &items, const QString &name)
{
    for (const auto &[key, value] : items) {
        if (key == name)
            return value;
    }
    return QStringLiteral("<missing>");
}

class SmsClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The context is reset before the test values go in, so nothing set by an earlier test
        // carries over.
        LoginContext::reset();
        LoginContext &context = LoginContext::instance();
        context.SiteURL = server.url();
        context.LoginUserName = kUser;
        context.LoginPassword = kPassword;
        // The 5 s timeout bounds every call in these tests. Only the timeout test lowers it.
        client.setTimeout(5000);
    }
    // The context is a process-wide instance, so it is cleared again for the tests that follow.
    void TearDown() override { LoginContext::reset(); }

    // Gives the newest recorded request. It is used only after a call has reached the server.
    const CannedHttpServer::Request &lastRequest() const { return server.requests.back(); }

    ScriptedPrompts prompts;
    CannedHttpServer server;
    // Members are built in declaration order and destroyed in reverse, so the client goes before
    // the server it talks to.
    SmsClient client;
};

TEST_F(SmsClientTest, QueryRequest_SendsParametersEncodedInOrder_AndTrimsTheReply)
{
    // The leading and trailing whitespace, including "\r\n\t", is trimmed away, and the Arabic
    // text between is kept whole.
    server.reply(QByteArray(" \r\n\t250 نقطة \n"));
    EXPECT_EQ(client.GetBalance(), QStringLiteral("250 نقطة"));

    ASSERT_EQ(server.requests.size(), 1u);
    const auto &request = lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, QStringLiteral("/api/getbalance.php"));
    // The query is compared after decoding and in order: username first, then password.
    EXPECT_EQ(
        request.query,
        (Items{{QStringLiteral("username"), kUser}, {QStringLiteral("password"), kPassword}}));
    EXPECT_EQ(request.headers.value("accept"),
              "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    // No raw '&', '+' or space of the values reaches the wire.
    EXPECT_EQ(request.rawQuery.count('&'), 1);
    EXPECT_FALSE(request.rawQuery.contains('+'));
    EXPECT_FALSE(request.rawQuery.contains(' '));
}

TEST_F(SmsClientTest, Send_SendsTheMessageOnce_WithoutRepeatingTheNumbers)
{
    server.reply(QByteArray("1"));
    const QString message = QStringLiteral("موعدك غدا 10+2 & شكرا");
    // The schedule text and the trailing 2 are passed but do not appear in the query checked
    // below. The numbers are sent once, as a single comma-separated item.
    EXPECT_EQ(client.Send(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("Clinic"),
                          QStringLiteral("9665001,9665002"), message, QStringLiteral("1"),
                          QStringLiteral("2026-12-13 10:00"), 2),
              QStringLiteral("1"));
    EXPECT_EQ(lastRequest().path, QStringLiteral("/api/sendsms.php"));
    EXPECT_EQ(lastRequest().query,
              (Items{{QStringLiteral("return"), QStringLiteral("string")},
                     {QStringLiteral("username"), QStringLiteral("u")},
                     {QStringLiteral("password"), QStringLiteral("p")},
                     {QStringLiteral("unicode"), QStringLiteral("1")},
                     {QStringLiteral("message"), message},
                     {QStringLiteral("sender"), QStringLiteral("Clinic")},
                     {QStringLiteral("numbers"), QStringLiteral("9665001,9665002")}}));

    // SendPDU returns an empty string without any request: the count stays at the one request made
    // by Send.
    EXPECT_TRUE(client.SendPDU({}, {}, {}, {}, message, {}, {}, 0).isEmpty());
    EXPECT_EQ(server.requests.size(), 1u);
}

TEST_F(SmsClientTest, ApiFolderLookup_AppendsCredentialsAfterTheFixedQuery)
{
    server.reply(QByteArray("<api>folder</api>"));
    // The base URL comes from the argument, not from SiteURL, and "getapi.php" is appended to its
    // path.
    EXPECT_EQ(client.getSiteApiFolderstt(server.url() + QStringLiteral("/base")),
              QStringLiteral("<api>folder</api>"));
    EXPECT_EQ(lastRequest().path, QStringLiteral("/base/getapi.php"));
    // The fixed items come first, with "hashcodeis" sent empty, and the context credentials come
    // after them.
    EXPECT_EQ(lastRequest().query,
              (Items{{QStringLiteral("return"), QStringLiteral("xml")},
                     {QStringLiteral("hashcodeis"), QString()},
                     {QStringLiteral("username"), kUser},
                     {QStringLiteral("password"), kPassword}}));
}

TEST_F(SmsClientTest, GroupPost_SendsAnEncodedUtf8Form_SoAmpersandAndPlusArriveIntact)
{
    server.reply(QByteArray(
        "<?xml version=\"1.0\"?><result><ErrorMsg>ok</ErrorMsg><lastid>42</lastid></result>"));
    const QString name = QStringLiteral("Kids & Teens + عائلة = 1");
    // The result is the text of <lastid> from the XML reply.
    EXPECT_EQ(client.addsubgrouptoweb(name, QStringLiteral("7")), QStringLiteral("42"));

    const auto &request = lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, QStringLiteral("/derezarovoziru/addsubgroups.php"));
    EXPECT_TRUE(
        request.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
    EXPECT_TRUE(request.headers.value("content-type").toLower().contains("charset=utf-8"));
    // form() decodes the body. Getting "&", "+" and "=" back inside name shows they were encoded
    // in the body.
    EXPECT_EQ(request.form(),
              (Items{{QStringLiteral("return"), QStringLiteral("xml")},
                     {QStringLiteral("username"), kUser},
                     {QStringLiteral("password"), kPassword},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("parent"), QStringLiteral("7")}}));
    // A successful post shows nothing.
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(SmsClientTest, GroupPosts_ReportFailures_ExceptAddingAMainGroup)
{
    // The fallback answers every request that has no queued reply, so each call below gets a 500.
    server.fallback.status = 500;
    // Adding a main group fails silently: it returns empty and shows no message.
    EXPECT_TRUE(client.AddMainGroupToWeb(QStringLiteral("A")).isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty());

    EXPECT_TRUE(client.addsubgrouptoweb(QStringLiteral("A"), QStringLiteral("1")).isEmpty());
    client.renmaingroupweb(QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("0"));
    // The two other posts each show one message, with the "SmsClientError  : " prefix and the
    // status.
    ASSERT_EQ(prompts.messages.size(), 2);
    for (const QString &text : prompts.messages) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("SmsClientError  : "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("500"))) << text.toStdString();
    }

    server.fallback = {};
    // On success, delete shows the text of <ErrorMsg> from the reply.
    server.reply(QByteArray("<r><ErrorMsg>تم الحذف</ErrorMsg></r>"));
    client.deletegroupweb(QStringLiteral("5"), QStringLiteral("0"));
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("تم الحذف"));
    // mid(3) skips the return, username and password items, leaving only this call's own items.
    EXPECT_EQ(lastRequest().form().mid(3),
              (Items{{QStringLiteral("id"), QStringLiteral("5")},
                     {QStringLiteral("parent"), QStringLiteral("0")}}));
}

TEST_F(SmsClientTest, GroupNumbers_SkipAnElementWithABadNumber_AndKeepTheOthers)
{
    server.reply(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<list>\n"
                                "  <Numbers contact_id=\"11\" mobilenumber=\"966500\" "
                                "subgroupID=\"3\" count=\"3\">سارة</Numbers>\n"
                                "  <Numbers contact_id=\"x1\" mobilenumber=\"966501\" "
                                "subgroupID=\"3\" count=\"3\">Bad Row</Numbers>\n"
                                "  <Numbers contact_id=\"13\" mobilenumber=\"966502\" "
                                "subgroupID=\"3\" count=\"3\">Omar</Numbers>\n"
                                "</list>\n"));
    // The grade and class arguments are not sent. They are stored on every row filled from the
    // reply.
    client.getGroupNumbersWeb(QStringLiteral("3"), QStringLiteral("Grade 1"), QStringLiteral("A"));

    EXPECT_EQ(lastRequest().path, QStringLiteral("/derezarovoziru/getGroupNumbers.php"));
    EXPECT_EQ(itemValue(lastRequest().query, QStringLiteral("gsubid")), QStringLiteral("3"));
    EXPECT_EQ(itemValue(lastRequest().query, QStringLiteral("maxperone")),
              QStringLiteral("1000000"));

    // Only the element whose contact_id is not a number is reported. Its message starts with the
    // element's text and names the bad id.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("Bad Row")));
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("x1")));

    db::Dataset &numbers = *client.FDMemTableNumbers;
    ASSERT_EQ(numbers.rowCount(), 2);
    EXPECT_EQ(numbers.value(0, QStringLiteral("ContactName")).toString(), QStringLiteral("سارة"));
    EXPECT_EQ(numbers.value(1, QStringLiteral("ContactName")).toString(), QStringLiteral("Omar"));
    EXPECT_EQ(numbers.value(1, QStringLiteral("ID")).toInt(), 13);
    // ID and ID1 both hold contact_id.
    EXPECT_EQ(numbers.value(1, QStringLiteral("ID1")).toInt(), 13);
    EXPECT_EQ(numbers.value(1, QStringLiteral("ContactMobile")).toString(),
              QStringLiteral("966502"));
    EXPECT_EQ(numbers.value(1, QStringLiteral("GroupSubID")).toInt(), 3);
    EXPECT_EQ(numbers.value(1, QStringLiteral("Grade")).toString(), QStringLiteral("Grade 1"));
    EXPECT_EQ(numbers.value(1, QStringLiteral("Class")).toString(), QStringLiteral("A"));
    // New rows start unchecked.
    EXPECT_FALSE(numbers.value(1, QStringLiteral("Checked")).toBool());

    // A failed call says why instead of showing an empty box.
    server.reply(QByteArray("gone"), 404);
    client.getGroupNumbersWeb(QStringLiteral("3"), {}, {});
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages[1].contains(QStringLiteral("404")));
    // A failed call shows the status and leaves the table empty, not holding the previous rows.
    EXPECT_EQ(numbers.rowCount(), 0);
}

TEST_F(SmsClientTest, ListCalls_RefillOnlyTheirOwnTable)
{
    const QByteArray senders
        = "<r><SenderArchive SenderID=\"1\" ActiveState=\"1\" State=\"ok\" ISDefult=\"1\">"
          "Clinic</SenderArchive><SenderArchive SenderID=\"2\" ActiveState=\"0\" "
          "State=\"new\" ISDefult=\"0\">عيادة</SenderArchive></r>";
    server.reply(senders);
    server.reply(senders);
    // Calling twice with the same reply still gives two rows, so each call replaces the table's
    // rows and does not append to them.
    client.GetSenders();
    client.GetSenders();
    db::Dataset &senderRows = *client.FDMemTableSenders;
    ASSERT_EQ(senderRows.rowCount(), 2);
    EXPECT_EQ(senderRows.value(1, QStringLiteral("SenderName")).toString(),
              QStringLiteral("عيادة"));
    EXPECT_EQ(senderRows.value(1, QStringLiteral("SenderID")).toString(), QStringLiteral("2"));
    EXPECT_EQ(senderRows.value(1, QStringLiteral("State")).toString(), QStringLiteral("new"));
    EXPECT_EQ(senderRows.value(0, QStringLiteral("ISDefult")).toString(), QStringLiteral("1"));

    server.reply(QByteArray("<r><MaingGroups groupid=\"4\" count=\"1\" "
                            "CountNumbers=\"9\">Patients</MaingGroups></r>"));
    client.GetMainGroupWeb();
    ASSERT_EQ(client.FDMemTableMainGroup->rowCount(), 1);

    server.reply(QStringLiteral("<cities><city><id>1</id><name>الرياض</name></city>"
                                "<city><id>2</id><name>جدة</name></city></cities>"));
    client.getCities(QStringLiteral("966"));
    EXPECT_EQ(itemValue(lastRequest().query, QStringLiteral("code")), QStringLiteral("966"));
    db::Dataset &cities = *client.FDMemTableCities;
    ASSERT_EQ(cities.rowCount(), 2);
    // Code is the argument passed to getCities, copied onto every city row.
    EXPECT_EQ(cities.value(1, QStringLiteral("Code")).toString(), QStringLiteral("966"));
    EXPECT_EQ(cities.value(1, QStringLiteral("ID")).toString(), QStringLiteral("2"));
    EXPECT_EQ(cities.value(1, QStringLiteral("Name")).toString(), QStringLiteral("جدة"));

    // Filling the cities left the sender and main-group tables as they were.
    EXPECT_EQ(senderRows.rowCount(), 2);
    EXPECT_EQ(client.FDMemTableMainGroup->rowCount(), 1);
    EXPECT_TRUE(prompts.messages.isEmpty());

    server.reply(QStringLiteral(
        "<c><country>Saudi Arabia<sign>+966</sign><code>SA</code><name>السعودية</name>"
        "</country></c>"));
    client.getCountries();
    ASSERT_EQ(client.FDMemTableCountries->rowCount(), 1);
    // Country is the element's own text, while Sign and Name come from its child elements.
    EXPECT_EQ(client.FDMemTableCountries->value(0, QStringLiteral("Country")).toString(),
              QStringLiteral("Saudi Arabia"));
    EXPECT_EQ(client.FDMemTableCountries->value(0, QStringLiteral("Sign")).toString(),
              QStringLiteral("+966"));
    EXPECT_EQ(client.FDMemTableCountries->value(0, QStringLiteral("Name")).toString(),
              QStringLiteral("السعودية"));
}

TEST_F(SmsClientTest, SubGroups_FollowTheCurrentMainGroup)
{
    server.reply(QByteArray("<r><MaingGroups groupid=\"1\" count=\"3\">One</MaingGroups>"
                            "<MaingGroups groupid=\"2\" count=\"3\">Two</MaingGroups>"
                            "<MaingGroups groupid=\"zz\" count=\"3\">Broken</MaingGroups>"
                            "<MaingGroups groupid=\"4\" count=\"3\">After</MaingGroups></r>"));
    client.GetMainGroupWeb();
    // The first group that cannot be read ends the list.
    ASSERT_EQ(client.FDMemTableMainGroup->rowCount(), 2);
    ASSERT_EQ(prompts.messages.size(), 1);
    // The message for the unreadable element starts with that element's text.
    EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("Broken")));

    server.reply(
        QByteArray("<r><Subgroups groupid=\"10\" maingroupid=\"1\" count=\"3\">1a</Subgroups>"
                   "<Subgroups groupid=\"11\" maingroupid=\"2\" count=\"3\">2a</Subgroups>"
                   "<Subgroups groupid=\"12\" maingroupid=\"2\" count=\"3\">2b</Subgroups></r>"));
    client.GetSubGroupWeb(QStringLiteral("1"));
    EXPECT_EQ(itemValue(lastRequest().query, QStringLiteral("gid")), QStringLiteral("1"));
    db::Dataset &subGroups = *client.FDMemTableSubGruop;
    // The reply held three subgroups, but only the one whose maingroupid matches the current main
    // group (1) is visible.
    ASSERT_EQ(subGroups.rowCount(), 1);
    EXPECT_EQ(subGroups.value(0, QStringLiteral("GroupSubName")).toString(), QStringLiteral("1a"));

    // Moving to the second main group (id 2) shows its two subgroups, with no new request made for
    // them.
    client.FDMemTableMainGroup->moveTo(1);
    ASSERT_EQ(subGroups.rowCount(), 2);
    EXPECT_EQ(subGroups.value(1, QStringLiteral("ID1")).toInt(), 12);
    EXPECT_EQ(subGroups.value(1, QStringLiteral("GroupID")).toInt(), 2);
}

struct CodeCase {
    QByteArray reply;
    QString shown;
};

TEST_F(SmsClientTest, AddNewUser_ShowsAndReturnsTheCodesMessage_OrTheReplyForAnotherCode)
{
    // Code 114 shows the client's own message and 102 a fixed one. Any other code, such as 105, is
    // shown and returned as the raw reply.
    const CodeCase cases[] = {
        {"114", SmsClient::addnewuserMessage(114)},
        {"102", QStringLiteral("اسم المستخدم مستخدم من قبل ")},
        {"105", QStringLiteral("105")},
    };
    ASSERT_TRUE(
        SmsClient::addnewuserMessage(114).startsWith(QStringLiteral(" تم ارسال طلب اشتراك")));
    for (const CodeCase &item : cases) {
        server.reply(item.reply);
        const QString result = client.addnewuser(QStringLiteral("Ali Omar"),
                                                 QStringLiteral("+966500"), QStringLiteral("ali"),
                                                 QStringLiteral("a&b"), QStringLiteral("a+b@x.sa"),
                                                 QStringLiteral("SA"), QStringLiteral("1"));
        EXPECT_EQ(result, item.shown) << item.reply.constData();
        EXPECT_EQ(prompts.messages.last(), item.shown);
    }
    // The query order differs from the argument order: userName, password, name, country, city,
    // mobile, then email.
    EXPECT_EQ(lastRequest().query,
              (Items{{QStringLiteral("userName"), QStringLiteral("ali")},
                     {QStringLiteral("password"), QStringLiteral("a&b")},
                     {QStringLiteral("name"), QStringLiteral("Ali Omar")},
                     {QStringLiteral("country"), QStringLiteral("SA")},
                     {QStringLiteral("city"), QStringLiteral("1")},
                     {QStringLiteral("mobile"), QStringLiteral("+966500")},
                     {QStringLiteral("email"), QStringLiteral("a+b@x.sa")}}));

    server.reply(QByteArray("<html>maintenance</html>"));
    // A reply that is not a code is an error, not a message.
    EXPECT_THROW(client.addnewuser({}, {}, {}, {}, {}, {}, {}), SmsClientError);
}

TEST_F(SmsClientTest, AddBalance_ReturnsTheCode_AndShowsItsMessage)
{
    server.reply(QByteArray("117"));
    EXPECT_EQ(client.addbalance(QStringLiteral("500"), QStringLiteral("1"), QStringLiteral("سعيد"),
                                QStringLiteral("77"), QStringLiteral("bank"),
                                QStringLiteral("2026-12-12"), QStringLiteral("X"),
                                QStringLiteral("note & more"), QStringLiteral("150")),
              QStringLiteral("117"));
    // Code 117 shows its message, but the call returns the code itself.
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("تم ارسال طلب الشحن بنجاح "));
    EXPECT_EQ(itemValue(lastRequest().query, QStringLiteral("points")), QStringLiteral("500"));
    EXPECT_EQ(itemValue(lastRequest().query, QStringLiteral("depositnot")),
              QStringLiteral("note & more"));
    EXPECT_EQ(SmsClient::addbalanceMessage(101), QStringLiteral(" البيانات ناقصة\" "));

    server.reply(QByteArray("130"));
    EXPECT_EQ(client.addbalance({}, {}, {}, {}, {}, {}, {}, {}, {}), QStringLiteral("130"));
    // A code with no message of its own is shown as it is.
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("130"));
}

TEST_F(SmsClientTest, ChkUser_SetsTheUserNumberOnlyOnCode114)
{
    LoginContext::instance().CurrentUserID = 5;
    server.reply(QByteArray(
        "<?xml "
        "version=\"1.0\"?><user><code>113</code><msg>x</msg><data><id>77</id></data></user>"));
    // Code 113 is returned, but the user number keeps its earlier value of 5.
    EXPECT_EQ(client.ChkUser(), QStringLiteral("113"));
    EXPECT_EQ(LoginContext::instance().CurrentUserID, 5);
    EXPECT_EQ(lastRequest().path, QStringLiteral("/apvemblaSpial/getUser.php"));

    server.reply(QByteArray("<?xml version=\"1.0\"?>\n<user>\n <code>114</code>\n <msg>ok</msg>\n"
                            " <data><id>77</id><name>n</name></data>\n</user>"));
    EXPECT_EQ(client.ChkUser(), QStringLiteral("114"));
    // Only code 114 with a <data><id> stores that id as CurrentUserID.
    EXPECT_EQ(LoginContext::instance().CurrentUserID, 77);

    server.reply(QByteArray("<user><code>114</code></user>"));
    // Code 114 without an id, or a reply that is not XML, throws and leaves the stored id at 77.
    EXPECT_THROW(client.ChkUser(), SmsClientError);
    server.reply(QByteArray("not xml"));
    EXPECT_THROW(client.ChkUser(), SmsClientError);
    EXPECT_EQ(LoginContext::instance().CurrentUserID, 77);
}

TEST_F(SmsClientTest, Failures_AreClearErrors_NotEmptyReplies)
{
    server.reply(QByteArray("oops"), 500);
    try {
        client.GetBalance();
        FAIL() << "no error";
    } catch (const SmsClientError &error) {
        // A 500 reply is an Http error that carries the status, not an empty result.
        EXPECT_EQ(error.kind(), SmsClientError::Kind::Http);
        EXPECT_EQ(error.httpStatus(), 500);
        EXPECT_TRUE(error.message().contains(QStringLiteral("500")));
    }

    // Sender calls report the failure themselves.
    server.reply(QByteArray("missing"), 404);
    // A failed DeleteSender returns empty and shows the status itself instead of throwing.
    EXPECT_TRUE(client.DeleteSender(QStringLiteral("3")).isEmpty());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("404")));

    server.reply(QByteArray("done"));
    EXPECT_EQ(client.SetSenderDefualt(QStringLiteral("3")), QStringLiteral("done"));
    EXPECT_EQ(itemValue(lastRequest().query, QStringLiteral("SenderId")), QStringLiteral("3"));

    // Activation shows the reply and returns it; a failure reaches the caller.
    server.reply(QByteArray("activated"));
    // Activation returns the reply and also shows it.
    EXPECT_EQ(client.activateUserMobile(QStringLiteral("u"), QStringLiteral("p"),
                                        QStringLiteral("12 34")),
              QStringLiteral("activated"));
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("activated"));
    EXPECT_EQ(lastRequest().path, QStringLiteral("/derezarovoziru/activateUserMobile.php"));
    server.reply(QByteArray(), 503);
    // An empty 503 reply reaches the caller as an exception.
    EXPECT_THROW(
        client.activateUserEmail(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("1")),
        SmsClientError);
    EXPECT_EQ(lastRequest().path, QStringLiteral("/derezarovoziru/activateUserEmail.php"));
}

TEST_F(SmsClientTest, NoAnswer_GivesUpAfterTheTimeout)
{
    CannedHttpServer::Reply silent;
    // A silent reply never answers, so only the client's timeout can end the call.
    silent.silent = true;
    server.replies.push_back(silent);
    client.setTimeout(300);
    QElapsedTimer clock;
    clock.start();
    try {
        client.NewSender(QStringLiteral("Clinic"));
        FAIL() << "no error";
    } catch (const SmsClientError &error) {
        EXPECT_EQ(error.kind(), SmsClientError::Kind::Timeout);
    }
    // Staying under 3 s shows the 300 ms timeout is used, not the fixture's 5 s.
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(SmsClientTest, UnreachableService_IsANetworkError)
{
    quint16 port = 0;
    {
        // Listening on port 0 gets a free port. The server closes at the end of this scope, so the
        // connection is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    LoginContext::instance().SiteURL = QStringLiteral("http://127.0.0.1:%1").arg(port);
    try {
        client.ActivateSender(QStringLiteral("1"), QStringLiteral("2"));
        FAIL() << "no error";
    } catch (const SmsClientError &error) {
        EXPECT_EQ(error.kind(), SmsClientError::Kind::Network);
    }
}

TEST_F(SmsClientTest, Redirects_AreFollowed)
{
    CannedHttpServer::Reply moved;
    moved.status = 302;
    moved.location = "/moved/addSender.php";
    server.replies.push_back(moved);
    server.reply(QByteArray("sender added"));
    EXPECT_EQ(client.NewSender(QStringLiteral("Clinic")), QStringLiteral("sender added"));
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(server.requests[1].path, QStringLiteral("/moved/addSender.php"));
}

TEST_F(SmsClientTest, ACallStartedWhileAnotherWaits_IsRefused_AndTheFirstCompletes)
{
    CannedHttpServer::Reply slow;
    slow.body = "100";
    slow.delayMs = 300;
    // The reply waits 300 ms, and the timer below fires at 50 ms, while the first call is still
    // waiting.
    server.replies.push_back(slow);
    bool refused = false;
    QTimer::singleShot(50, [&] {
        try {
            client.GetBalance();
        } catch (const SmsClientError &error) {
            // The second call is refused as Busy instead of being queued.
            refused = error.kind() == SmsClientError::Kind::Busy;
        }
    });
    EXPECT_EQ(client.GetBalance(), QStringLiteral("100"));
    EXPECT_TRUE(refused);
    // Only the first call reached the server.
    EXPECT_EQ(server.requests.size(), 1u);
}

TEST_F(SmsClientTest, ClientReleasedWhileWaiting_EndsTheCallWithAnError)
{
    CannedHttpServer::Reply slow;
    slow.body = "100";
    slow.delayMs = 500;
    server.replies.push_back(slow);
    // The shared data module goes when the main window closes, which can happen during a call.
    auto *closing = new SmsClient;
    // The client is deleted 50 ms into a call that waits 500 ms for its reply.
    QTimer::singleShot(50, [closing] { delete closing; });
    try {
        closing->GetBalance();
        FAIL() << "no error";
    } catch (const SmsClientError &error) {
        // The waiting call ends with a Cancelled error instead of a result.
        EXPECT_EQ(error.kind(), SmsClientError::Kind::Cancelled);
    }
}

} // namespace
