#include "os/foundation/URL.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

using namespace ns;

TEST(URL, PartsOfAnAbsoluteURL) {
    auto url = URL::fromString("http://u:p%40w@example.com:8080/a/b%20c/?q=1&r=a%26b#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->user(), "u");
    EXPECT_EQ(url->password(), "p@w");
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_EQ(url->port(), 8080);
    EXPECT_EQ(url->path(), "/a/b c");
    EXPECT_EQ(url->query(), "q=1&r=a%26b");
    EXPECT_EQ(url->percentDecodedQuery(), "q=1&r=a&b");
    EXPECT_EQ(url->fragment(), "frag");
    EXPECT_EQ(url->absoluteString(), "http://u:p%40w@example.com:8080/a/b%20c/?q=1&r=a%26b#frag");
    EXPECT_FALSE(url->isFileURL());
}

TEST(URL, SchemeAndHostAreVerbatimAndAuthorityEdgeCases) {
    auto upper = URL::fromString("HTTP://Example.COM/x");
    EXPECT_EQ(upper->scheme(), "HTTP");
    EXPECT_EQ(upper->host(), "Example.COM");
    EXPECT_EQ(upper->absoluteString(), "HTTP://Example.COM/x");
    auto quick = URL::fromString("vorlixwallet://VOR_QUICK&name&pwd");
    EXPECT_EQ(quick->host(), "VOR_QUICK&name&pwd");
    EXPECT_EQ(quick->path(), "");
    EXPECT_EQ(quick->port(), std::nullopt);
    auto last = URL::fromString("x://a@b@host/p");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->user(), "a@b");
    EXPECT_EQ(last->host(), "host");
    auto v6 = URL::fromString("http://[::1]:81/");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host(), "[::1]");
    EXPECT_EQ(v6->port(), 81);
    auto oddPort = URL::fromString("http://host:abc/");
    ASSERT_TRUE(oddPort);
    EXPECT_EQ(oddPort->host(), "host");
    EXPECT_EQ(oddPort->port(), std::nullopt);
    EXPECT_EQ(URL::fromString("http://a/b/")->path(), "/b");
    EXPECT_EQ(URL::fromString("http://a/")->path(), "/");
    EXPECT_EQ(URL::fromString("http://a")->path(), "");
    EXPECT_EQ(URL::fromString("http://a")->query(), std::nullopt);
    EXPECT_EQ(URL::fromString("http://a?")->query(), "");
}

TEST(URL, NoURLForCharactersNotAllowed) {
    for (const char* bad : {"", "http://a b", "http://例子.com", "http://a/<x>", "http://a/{", "a|b", "http://a/%zz",
                            "http://a/%4", "http://a/%", "\thttp://a", "x\"y", "a^b", "a`b", "a\\b", "a}b", "a>b",
                            "http://a/\x7f"}) {
        EXPECT_FALSE(URL::fromString(bad)) << bad;
    }
    EXPECT_TRUE(URL::fromString("icon.png"));
    EXPECT_TRUE(URL::fromString("a#b#c"));
}

TEST(URL, RelativeResolutionFollowsRfc3986) {
    auto base = URL::fromString("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    const std::pair<const char*, const char*> cases[] = {
        {"g", "http://a/b/c/g"},           {"./g", "http://a/b/c/g"},         {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},              {"//g", "http://g"},               {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},       {"#s", "http://a/b/c/d;p?q#s"},    {"g#s", "http://a/b/c/g#s"},
        {";x", "http://a/b/c/;x"},         {"", "http://a/b/c/d;p?q"},        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},           {"..", "http://a/b/"},             {"../g", "http://a/b/g"},
        {"../..", "http://a/"},            {"../../g", "http://a/g"},         {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},            {"/../g", "http://a/g"},           {"g.", "http://a/b/c/g."},
        {"..g", "http://a/b/c/..g"},       {"./../g", "http://a/b/g"},        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},     {"g/../h", "http://a/b/c/h"},      {"g;x=1/../y", "http://a/b/c/y"},
        {"ftp://x/../y", "ftp://x/../y"},
    };
    for (const auto& [relative, expected] : cases) {
        auto url = URL::fromString(relative, base);
        ASSERT_TRUE(url) << relative;
        EXPECT_EQ(url->absoluteString(), expected) << relative;
    }
    EXPECT_EQ(URL::fromString("img.png", URL::fromString("http://h"))->absoluteString(), "http://h/img.png");
    EXPECT_FALSE(URL::fromString("a b", base));
    EXPECT_TRUE(URL::fromString("g", base)->isEqual(*URL::fromString("http://a/b/c/g")));
}

using FileURLTest = vx::test::SandboxTest;

TEST_F(FileURLTest, FileURLsEncodeThePathAndEndFoldersWithASlash) {
    auto url = URL::fileURLWithPath("/tmp/a b#1?.txt");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "file:///tmp/a%20b%231%3F.txt");
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->host(), "");
    EXPECT_EQ(url->path(), "/tmp/a b#1?.txt");

    EXPECT_EQ(URL::fileURLWithPath(sandboxPath())->absoluteString(), "file://" + sandboxPath() + "/");
    char cwd[PATH_MAX];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(URL::fileURLWithPath("x.txt")->path(), std::string(cwd) + "/x.txt");

    EXPECT_FALSE(URL::fileURLWithPath(""));
    EXPECT_TRUE(URL::fromString("FILE:///x")->isFileURL());
}

TEST(URL, QueryItemsAreDecoded) {
    auto url = URL::fromString("safepay://x?a=1&b&c=&d=x%3Dy&e=%E4%B8%AD+1&&f=%FF");
    ASSERT_TRUE(url);
    std::vector<URL::QueryItem> expected{{"a", "1"},    {"b", std::nullopt}, {"c", ""}, {"d", "x=y"},
                                         {"e", "中+1"}, {"", std::nullopt},  {"f", "%FF"}};
    EXPECT_EQ(url->queryItems(), expected);
    EXPECT_EQ(url->percentDecodedQuery(), std::nullopt); // %FF is not UTF-8
    EXPECT_TRUE(URL::fromString("http://a")->queryItems().empty());
}

TEST(URL, FormEncodingKeepsOrderAndEscapesBothSides) {
    Dictionary params{{"b", "x y&z=1"}, {"a", 12.5}, {"中", "值/?"}, {"n", Value::null()}, {"flag", true}, {"i", 7}};
    EXPECT_EQ(formEncode(params), "b=x%20y%26z%3D1&a=12.5&%E4%B8%AD=%E5%80%BC/?&n&flag=1&i=7");
    Dictionary nested{{"p", Dictionary{{"k", "v"}}}, {"l", Array{1, "2"}}};
    EXPECT_EQ(formEncode(nested), "p%5Bk%5D=v&l%5B%5D=1&l%5B%5D=2");
    EXPECT_EQ(formEncode({}), "");
}
