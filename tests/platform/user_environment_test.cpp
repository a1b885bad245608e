/*
 * Checks how the locale name and the documents folder are derived from environment variables.
 * Environment copies the listed variables when it is made and restores them when it goes out of
 * scope; in between, the tests change them through its static Set. The variables belong to the
 * whole process, so no other thread may use them meanwhile.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/user_environment.h"
#include "platform/utf16.h"
#include "support/temp_dir.h"

namespace {

// Sets or clears environment variables for one test and puts the old values back.
class Environment {
public:
    explicit Environment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            // The value is copied because a later setenv can invalidate the pointer from getenv;
            // the flag tells an unset variable from an empty one.
            m_saved.push_back({name, value != nullptr, value ? value : ""});
        }
    }
    ~Environment() {
        // Only names given to the constructor are restored, so a test must list each variable it
        // sets.
        for (const Saved& s : m_saved) {
            if (s.set) setenv(s.name.c_str(), s.value.c_str(), 1);
            else unsetenv(s.name.c_str());
        }
    }
    static void Set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

private:
    struct Saved {
        std::string name;
        bool set;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

std::string Narrow(const std::u16string& wide) {
    std::string text;
    platform::Utf8FromWide(wide, text);
    return text;
}

}  // namespace

TEST(UserEnvironment, LocaleFromTheEnvironment) {
    Environment keep({"LC_ALL", "LC_MESSAGES", "LANG"});
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* locale;  // null: none
    };
    // LC_ALL goes before LC_MESSAGES and that before LANG. The first non-empty one decides alone:
    // POSIX in LC_ALL gives no locale although LANG names pt_BR. The name is cut at '.' or '@'.
    const Case cases[] = {
        {nullptr, nullptr, "pt_BR.UTF-8", "pt_BR"},
        {nullptr, "de_DE@euro", "pt_BR.UTF-8", "de_DE"},
        {"fr_CA.ISO-8859-1", "de_DE", "pt_BR", "fr_CA"},
        {"", "", "en_GB", "en_GB"},   // empty values are skipped
        {nullptr, nullptr, "C", nullptr},
        {nullptr, nullptr, "C.UTF-8", nullptr},
        {"POSIX", nullptr, "pt_BR", nullptr},
        {nullptr, nullptr, nullptr, nullptr},
        {nullptr, nullptr, "ja", "ja"},
        {nullptr, nullptr, "../../etc", nullptr},  // cut at the first '.': empty
        {nullptr, nullptr, "pt/BR", nullptr},      // would name another folder
    };
    for (const Case& c : cases) {
        Environment::Set("LC_ALL", c.all);
        Environment::Set("LC_MESSAGES", c.messages);
        Environment::Set("LANG", c.lang);
        // The old text shows that a failed call empties the name.
        std::string name = "stale";
        EXPECT_EQ(platform::GetUserLocaleName(name), c.locale != nullptr) << (c.lang ? c.lang : "-");
        EXPECT_EQ(name, c.locale ? c.locale : "");
    }
}

TEST(UserEnvironment, DocumentsFolderIsMadeWhenMissing) {
    Environment keep({"XDG_DOCUMENTS_DIR", "HOME"});
    test::TempDir dir;
    std::u16string folder;
    Environment::Set("XDG_DOCUMENTS_DIR", nullptr);
    Environment::Set("HOME", dir.path().c_str());
    ASSERT_TRUE(platform::GetDocumentsFolder(folder));
    EXPECT_EQ(Narrow(folder), dir / "Documents");
    EXPECT_TRUE(test::FileExists(dir / "Documents"));

    // Both xdg and the folder inside it are missing and get made; the trailing slash is dropped
    // from the result.
    Environment::Set("XDG_DOCUMENTS_DIR", (dir / "xdg/My Documents/").c_str());
    ASSERT_TRUE(platform::GetDocumentsFolder(folder));
    EXPECT_EQ(Narrow(folder), dir / "xdg/My Documents");
    EXPECT_TRUE(test::FileExists(dir / "xdg/My Documents"));

    Environment::Set("XDG_DOCUMENTS_DIR", nullptr);
    Environment::Set("HOME", nullptr);
    // The string still holds the previous folder, so the empty check proves that failure clears
    // it.
    EXPECT_FALSE(platform::GetDocumentsFolder(folder));
    EXPECT_TRUE(folder.empty());
}
