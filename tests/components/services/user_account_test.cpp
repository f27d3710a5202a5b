/*
 * Tests how an account's full name is taken from its password entry. FullNameFromGecos keeps the
 * comment field up to its first comma and falls back to the login when that part is empty or
 * blank. AccountFullName applies the same rule to the running user.
 */
#include "components/services/user_account.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace tessary;

TEST(UserAccount, FullNameIsTheFirstFieldOfTheCommentElseTheLogin)
{
    struct Case {
        QByteArray Gecos, Login;
        QString Name;
    };
    // The last comment field holds UTF-8 bytes, which come back as the decoded name.
    const Case cases[] = {
        {"Ann Smith,Room 4,555-1234,,", "ann", "Ann Smith"},
        {"Ann Smith", "ann", "Ann Smith"},
        {",Room 4", "ann", "ann"},
        {"  ", "ann", "ann"},
        {"", "ann", "ann"},
        {"Zo\xc3\xab \xe5\xb1\xb1\xe7\x94\xb0,x", "zoe", QString::fromUtf8("Zo\u00eb \u5c71\u7530")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FullNameFromGecos(c.Gecos, c.Login), c.Name) << c.Gecos.constData();
}

TEST(UserAccount, TheRunningAccountHasAName)
{
    const passwd *entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    // The entry is looked up by the effective user id.
    EXPECT_EQ(AccountFullName(), FullNameFromGecos(entry->pw_gecos, entry->pw_name));
    EXPECT_FALSE(AccountFullName().isEmpty());
}
