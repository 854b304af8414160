// A login's folder on Windows, read back through the system's own security calls: made with one
// access entry (full control for the user who made it, passed on to what is made inside), a
// protected list and that user as its owner; and a folder found there refused when its owner is
// someone else or its list lets anyone else in. The "school" folder above it stays every user's.

#include "app/OwnFolderWindows.h"
#include "app/SchoolConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <vector>

namespace {

std::wstring Native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

std::vector<BYTE> WellKnown(WELL_KNOWN_SID_TYPE type)
{
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = DWORD(sid.size());
    if (!::CreateWellKnownSid(type, nullptr, sid.data(), &size))
        return {};
    sid.resize(size);
    return sid;
}

QString SidText(const void *sid)
{
    LPWSTR text = nullptr;
    if (!sid || !::ConvertSidToStringSidW(const_cast<void *>(sid), &text))
        return QStringLiteral("(none)");
    const QString result = QString::fromWCharArray(text);
    ::LocalFree(text);
    return result;
}

// One entry of an access list, as the tests compare it.
struct TEntry {
    int Type = -1;
    int Flags = 0;
    quint32 Mask = 0;
    QString Sid;
};

// A file's or folder's owner, its access list's entries and whether the list is protected.
struct TSecurity {
    bool Read = false;
    QString Owner;
    bool NullList = false;
    bool Protected = false;
    QVector<TEntry> Entries;
};

TSecurity Security(const QString &path)
{
    TSecurity found;
    PSID owner = nullptr;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(Native(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS)
        return found;
    found.Read = true;
    found.Owner = SidText(owner);
    found.NullList = acl == nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (::GetSecurityDescriptorControl(descriptor, &control, &revision))
        found.Protected = control & SE_DACL_PROTECTED;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void *ace = nullptr;
        if (!::GetAce(acl, i, &ace))
            break;
        const auto *header = static_cast<ACE_HEADER *>(ace);
        TEntry entry{header->AceType, header->AceFlags, 0, {}};
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
            const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(ace);
            entry.Mask = allowed->Mask;
            entry.Sid = SidText(&allowed->SidStart);
        }
        found.Entries << entry;
    }
    ::LocalFree(descriptor);
    return found;
}

// Adds an entry that allows rights to sid on path (the list stays protected).
DWORD Allow(const QString &path, std::vector<BYTE> &sid, DWORD rights)
{
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = ::GetNamedSecurityInfoW(Native(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, &old, nullptr, &descriptor);
    if (error != ERROR_SUCCESS)
        return error;
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = rights;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid.data());
    PACL merged = nullptr;
    error = ::SetEntriesInAclW(1, &access, old, &merged);
    if (error == ERROR_SUCCESS)
        error = ::SetNamedSecurityInfoW(const_cast<LPWSTR>(Native(path).c_str()), SE_FILE_OBJECT,
                                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, merged, nullptr);
    ::LocalFree(merged);
    ::LocalFree(descriptor);
    return error;
}

DWORD SetOwner(const QString &path, std::vector<BYTE> &sid)
{
    return ::SetNamedSecurityInfoW(const_cast<LPWSTR>(Native(path).c_str()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                   sid.data(), nullptr, nullptr, nullptr);
}

// A protected list with no entry for anyone (nothing inherited): the user's rights as owner
// alone.
DWORD SetEmptyList(const QString &path)
{
    ACL acl;
    if (!::InitializeAcl(&acl, sizeof(acl), ACL_REVISION))
        return ::GetLastError();
    return ::SetNamedSecurityInfoW(const_cast<LPWSTR>(Native(path).c_str()), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                   &acl, nullptr);
}

DWORD SetNullList(const QString &path)
{
    return ::SetNamedSecurityInfoW(const_cast<LPWSTR>(Native(path).c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, nullptr, nullptr);
}

} // namespace

class TestLoginFolderAcl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void madeForItsUserAlone();
    void exactAccessList();
    void foundFolder_data();
    void foundFolder();

private:
    QTemporaryDir m_tmp;
    std::vector<BYTE> m_user;
    QString m_userText;
    QString m_system;
    bool m_exactLists = false; // the system keeps an access list as it is set
};

void TestLoginFolderAcl::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_user = SchoolConfig::CurrentUserSid();
    QVERIFY(!m_user.empty());
    m_userText = SidText(m_user.data());
    m_system = SidText(WellKnown(WinLocalSystemSid).data());
    // Whether this file system keeps a folder's access list as it is set. Windows does; Wine
    // (as Debian ships it) does not: it turns the list into the Unix mode bits (the owner's and
    // Everyone's entries) and shows a list made up from them (LocalSystem, the owner, Everyone).
    const QString probe = m_tmp.filePath(QStringLiteral("probe"));
    QVERIFY(QDir().mkdir(probe));
    std::vector<BYTE> users = WellKnown(WinBuiltinUsersSid);
    QCOMPARE(SetEmptyList(probe), DWORD(ERROR_SUCCESS));
    QCOMPARE(Allow(probe, users, FILE_GENERIC_READ), DWORD(ERROR_SUCCESS));
    const TSecurity kept = Security(probe);
    m_exactLists = kept.Protected && kept.Entries.size() == 1 && kept.Entries.constFirst().Sid == SidText(users.data());
}

void TestLoginFolderAcl::madeForItsUserAlone()
{
    const QString data = m_tmp.filePath(QStringLiteral("made/MavoData"));
    const QString anna = SchoolConfig::MakeLoginDirectory(data, QStringLiteral("anna"));
    QCOMPARE(anna, data + QStringLiteral("/school/anna"));

    // What every system shows, Wine too: the user owns the folder, which allows nothing to
    // anyone else (the system itself aside). Under Wine that is the folder's mode: 0700 for its
    // owner (the Unix group gets what Wine gives it).
    const TSecurity folder = Security(anna);
    QVERIFY(folder.Read);
    QCOMPARE(folder.Owner, m_userText);
    QVERIFY(!folder.NullList);
    for (const TEntry &entry : folder.Entries)
        if (entry.Type == ACCESS_ALLOWED_ACE_TYPE)
            QVERIFY2(entry.Sid == m_userText || entry.Sid == m_system, qPrintable(entry.Sid));

    // The folder of the logins stays open to the computer's other users, whose own logins'
    // folders stand in it; it is made, not a link, and keeps what it inherits.
    const TSecurity school = Security(data + QStringLiteral("/school"));
    QVERIFY(school.Read);
    QVERIFY(!school.Protected);

    // The login's own folder is taken again as it is; another login gets one of its own.
    QCOMPARE(SchoolConfig::MakeLoginDirectory(data, QStringLiteral("anna")), anna);
    QCOMPARE(SchoolConfig::MakeLoginDirectory(data, QStringLiteral("boris.k")), data + QStringLiteral("/school/boris.k"));
    QCOMPARE(Security(data + QStringLiteral("/school/boris.k")).Owner, m_userText);
}

void TestLoginFolderAcl::exactAccessList()
{
    if (!m_exactLists)
        QSKIP("this file system keeps no access lists as they are set (Debian's Wine turns one into the Unix mode "
              "bits and shows a list made up from them: LocalSystem, the owner, Everyone), so the list of one "
              "entry cannot be read back");
    const QString data = m_tmp.filePath(QStringLiteral("exact/MavoData"));
    const QString anna = SchoolConfig::MakeLoginDirectory(data, QStringLiteral("anna"));
    QCOMPARE(anna, data + QStringLiteral("/school/anna"));
    const TSecurity folder = Security(anna);
    QVERIFY(folder.Protected);
    QCOMPARE(folder.Owner, m_userText);
    QCOMPARE(folder.Entries.size(), 1);
    const TEntry &only = folder.Entries.constFirst();
    QCOMPARE(only.Type, int(ACCESS_ALLOWED_ACE_TYPE));
    QCOMPARE(only.Sid, m_userText);
    QCOMPARE(only.Mask, quint32(FILE_ALL_ACCESS));
    QCOMPARE(only.Flags, int(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE));

    // What the program makes inside (the history, the record of answers) is the user's alone too.
    QFile file(anna + QStringLiteral("/answers.sqlite"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(anna).mkdir(QStringLiteral("staging")));
    for (const QString &inside : {file.fileName(), anna + QStringLiteral("/staging")}) {
        const TSecurity made = Security(inside);
        QVERIFY2(made.Read, qPrintable(inside));
        QCOMPARE(made.Entries.size(), 1);
        QCOMPARE(made.Entries.constFirst().Type, int(ACCESS_ALLOWED_ACE_TYPE));
        QCOMPARE(made.Entries.constFirst().Sid, m_userText);
        QVERIFY(made.Entries.constFirst().Flags & INHERITED_ACE);
    }
}

void TestLoginFolderAcl::foundFolder_data()
{
    QTest::addColumn<QString>("change"); // what is done to a folder of the user's own first
    QTest::addColumn<bool>("taken");

    QTest::newRow("its own, as made") << QStringLiteral("none") << true;
    QTest::newRow("Everyone may read") << QStringLiteral("everyone") << false;
    QTest::newRow("the computer's users may read") << QStringLiteral("users") << false;
    QTest::newRow("no access list: anyone may do anything") << QStringLiteral("null list") << false;
    QTest::newRow("another owner") << QStringLiteral("owner") << false;
    QTest::newRow("a file, not a folder") << QStringLiteral("file") << false;
}

void TestLoginFolderAcl::foundFolder()
{
    QFETCH(QString, change);
    QFETCH(bool, taken);

    QTemporaryDir root(m_tmp.filePath(QStringLiteral("found-XXXXXX")));
    const QString data = root.filePath(QStringLiteral("MavoData"));
    const QString vera = data + QStringLiteral("/school/vera");
    QCOMPARE(SchoolConfig::MakeLoginDirectory(data, QStringLiteral("vera")), vera);

    std::vector<BYTE> everyone = WellKnown(WinWorldSid);
    std::vector<BYTE> users = WellKnown(WinBuiltinUsersSid);
    std::vector<BYTE> administrators = WellKnown(WinBuiltinAdministratorsSid);
    const TSecurity before = Security(vera);
    if (change == QLatin1String("everyone") || change == QLatin1String("users")) {
        std::vector<BYTE> &who = change == QLatin1String("everyone") ? everyone : users;
        QCOMPARE(Allow(vera, who, FILE_GENERIC_READ), DWORD(ERROR_SUCCESS));
        const QString sid = SidText(who.data());
        const TSecurity now = Security(vera);
        if (std::none_of(now.Entries.cbegin(), now.Entries.cend(), [&sid](const TEntry &e) { return e.Sid == sid; }))
            QSKIP("the file system did not keep the added entry (Wine keeps only the owner's and Everyone's, as mode bits)");
    } else if (change == QLatin1String("null list")) {
        QCOMPARE(SetNullList(vera), DWORD(ERROR_SUCCESS));
        // Wine makes the folder's mode 0777 of it, shown as a list that lets Everyone in.
        const QString world = SidText(everyone.data());
        const TSecurity now = Security(vera);
        QVERIFY(now.NullList || std::any_of(now.Entries.cbegin(), now.Entries.cend(), [&world](const TEntry &e) {
                    return e.Type == ACCESS_ALLOWED_ACE_TYPE && e.Sid == world;
                }));
    } else if (change == QLatin1String("owner")) {
        // Windows lets a user give a folder to a group of theirs that may own things (the
        // Administrators of an elevated program); anyone else's SID takes a privilege.
        const DWORD error = SetOwner(vera, administrators);
        if (error != ERROR_SUCCESS)
            QSKIP(qPrintable(QStringLiteral("this user cannot give a folder to another owner (error %1)").arg(error)));
        if (Security(vera).Owner != SidText(administrators.data()))
            QSKIP("the system kept the folder's owner: another owner cannot be set here");
    } else if (change == QLatin1String("file")) {
        QVERIFY(QDir(vera).removeRecursively());
        QFile file(vera);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const TSecurity planted = Security(vera);

    QCOMPARE(SchoolConfig::MakeLoginDirectory(data, QStringLiteral("vera")), taken ? vera : QString());
    // Refused or taken, the folder is left as it was found.
    const TSecurity after = Security(vera);
    QCOMPARE(after.Owner, planted.Owner);
    QCOMPARE(after.Entries.size(), planted.Entries.size());
    if (change == QLatin1String("none"))
        QCOMPARE(after.Entries.size(), before.Entries.size());
}

QTEST_GUILESS_MAIN(TestLoginFolderAcl)
#include "tst_login_folder_acl.moc"
