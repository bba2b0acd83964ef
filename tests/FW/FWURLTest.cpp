/*
 * Tests for the URL parser and builder. Constructing FWURL from text splits it into eight public
 * fields. ToString joins them back, leaving out the fragment and any password that has no user.
 * Other tests cover the helpers for host and port, user information and authority, percent
 * encoding and decoding, and conversion between a query string and a key-ordered parameter map.
 * ExpectParts compares all eight fields at once, so each table row states a complete parse.
 */
#include "FWURL.h"

#include <gtest/gtest.h>

namespace {

// The field order matches the brace lists in the tables: scheme, user, password, host, port, path,
// query, fragment.
struct Parts {
  const char* scheme;
  const char* user;
  const char* password;
  const char* host;
  const char* port;
  const char* path;
  const char* query;
  const char* fragment;
};

void ExpectParts(const Parts& expected, const FWURL& url) {
  EXPECT_EQ(expected.scheme, url.scheme);
  EXPECT_EQ(expected.user, url.user);
  EXPECT_EQ(expected.password, url.password);
  EXPECT_EQ(expected.host, url.host);
  EXPECT_EQ(expected.port, url.port);
  EXPECT_EQ(expected.path, url.path);
  EXPECT_EQ(expected.query, url.query);
  EXPECT_EQ(expected.fragment, url.fragment);
}

}  // namespace

TEST(FWURL, DefaultHasAllPartsEmpty) {
  const FWURL url;
  ExpectParts({"", "", "", "", "", "", "", ""}, url);
  EXPECT_EQ("", url.ToString());
}

// A '#' part becomes the fragment but is never written back. IPv6 literals lose their brackets in
// host and regain them on output. Only the first ':' in the user information splits user from
// password ("u:p:q" gives password "p:q"). An empty port after ':' is dropped. Malformed input is
// pinned too: a lone "[" becomes the host and ":1" becomes the port.
TEST(FWURL, ParsesIntoParts) {
  struct Case {
    const char* name;
    const char* text;
    Parts parts;
    const char* written;
  };
  const Case cases[] = {
      {"every part",
       "https://u:p@h:8443/a/b?x=1&y=2#top",
       {"https", "u", "p", "h", "8443", "/a/b", "x=1&y=2", "top"},
       "https://u:p@h:8443/a/b?x=1&y=2"},
      {"host only",
       "http://example.test",
       {"http", "", "", "example.test", "", "", "", ""},
       "http://example.test"},
      {"no scheme", "h:3128", {"", "", "", "h", "3128", "", "", ""}, "h:3128"},
      {"ipv6 literal with port",
       "[::1]:8080",
       {"", "", "", "::1", "8080", "", "", ""},
       "[::1]:8080"},
      {"ipv6 literal in url",
       "http://[fe80::1]/x",
       {"http", "", "", "fe80::1", "", "/x", "", ""},
       "http://[fe80::1]/x"},
      {"query without path",
       "http://h?q=1",
       {"http", "", "", "h", "", "", "q=1", ""},
       "http://h?q=1"},
      {"fragment without path", "http://h#f", {"http", "", "", "h", "", "", "", "f"}, "http://h"},
      {"user without password",
       "ftp://anna@h/",
       {"ftp", "anna", "", "h", "", "/", "", ""},
       "ftp://anna@h/"},
      {"colon in password",
       "http://u:p:q@h",
       {"http", "u", "p:q", "h", "", "", "", ""},
       "http://u:p:q@h"},
      {"empty port", "http://h:/p", {"http", "", "", "h", "", "/p", "", ""}, "http://h/p"},
      {"password without user is not written",
       "http://:pw@h",
       {"http", "", "pw", "h", "", "", "", ""},
       "http://h"},
      {"empty text", "", {"", "", "", "", "", "", "", ""}, ""},
      {"scheme separator only", "://", {"", "", "", "", "", "", "", ""}, ""},
      {"stray closing bracket", "]:1", {"", "", "", "", "1", "", "", ""}, ":1"},
      {"opening bracket without closing", "[::1", {"", "", "", "[", ":1", "", "", ""}, "[::1"},
      {"question mark inside fragment",
       "http://h/p#a?b",
       {"http", "", "", "h", "", "/p", "", "a?b"},
       "http://h/p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FWURL url(c.text);
    ExpectParts(c.parts, url);
    EXPECT_EQ(c.written, url.ToString());
  }
}

// An '@', ':' or "://" after the authority belongs to the path or the query,
// never to the user information, the port or the scheme.
TEST(FWURL, AuthorityEndsAtPathQueryOrFragment) {
  struct Case {
    const char* name;
    const char* text;
    Parts parts;
  };
  const Case cases[] = {
      {"at sign in query",
       "http://h/p?mail=a@b.test",
       {"http", "", "", "h", "", "/p", "mail=a@b.test", ""}},
      {"at sign in path", "http://h/~a@b", {"http", "", "", "h", "", "/~a@b", "", ""}},
      {"at sign in fragment", "http://h#a@b", {"http", "", "", "h", "", "", "", "a@b"}},
      {"url in query", "h?u=http://x:1/", {"", "", "", "h", "", "", "u=http://x:1/", ""}},
      {"slash in query without path", "http://h?a=/b", {"http", "", "", "h", "", "", "a=/b", ""}},
      {"colon in path", "http://h/a:b", {"http", "", "", "h", "", "/a:b", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectParts(c.parts, FWURL(c.text));
  }
}

// A host containing colons is bracketed, so "::1" with port 8080 writes "[::1]:8080" while "h"
// stays bare. An empty port omits the ':'.
TEST(FWURL, HostAndPortBracketsAddressesWithColons) {
  struct Case {
    const char* name;
    const char* host;
    const char* port;
    const char* expected;
  };
  const Case cases[] = {
      {"name", "h", "", "h"},       {"name and port", "h", "80", "h:80"},
      {"ipv6", "::1", "", "[::1]"}, {"ipv6 and port", "::1", "8080", "[::1]:8080"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWURL url;
    url.host = c.host;
    url.port = c.port;
    EXPECT_EQ(c.expected, url.HostAndPort());
  }
}

// Each case starts from host "old" and port "1", so the empty row proves both fields are cleared,
// not kept. After a closing bracket, text before the next ':' is discarded ("[::1]x:9" gives host
// "::1" and port "9").
TEST(FWURL, SetHostAndPortReadsEachForm) {
  struct Case {
    const char* name;
    const char* text;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"host", "proxy.test", "proxy.test", ""},
      {"host and port", "proxy.test:3128", "proxy.test", "3128"},
      {"address", "[::1]", "::1", ""},
      {"address and port", "[::1]:8080", "::1", "8080"},
      {"text after bracket before colon", "[::1]x:9", "::1", "9"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWURL url("old:1");
    url.SetHostAndPort(c.text);
    EXPECT_EQ(c.host, url.host);
    EXPECT_EQ(c.port, url.port);
  }
}

// SetUserInfo splits at ':' and clears the password when none is given. The empty call after "u:p"
// shows both fields are reset rather than merged.
TEST(FWURL, UserInfo) {
  FWURL url;
  url.SetUserInfo("u:p");
  EXPECT_EQ("u", url.user);
  EXPECT_EQ("p", url.password);
  EXPECT_EQ("u:p", url.UserInfo());

  url.SetUserInfo("anna");
  EXPECT_EQ("anna", url.user);
  EXPECT_EQ("", url.password);
  EXPECT_EQ("anna", url.UserInfo());

  url.SetUserInfo("u:p");
  url.SetUserInfo("");
  EXPECT_EQ("", url.user);
  EXPECT_EQ("", url.password);
  EXPECT_EQ("", url.UserInfo());
}

// SetAuthority replaces user, password, host and port together, and keeps the scheme and path. An
// authority without '@' clears the previous user and password. The first '@' divides user
// information from host, so "a@b@c" gives user "a" and host "b@c".
TEST(FWURL, SetAuthority) {
  FWURL url("http://old:pw@h/p");
  url.SetAuthority("u:p@[::1]:8080");
  EXPECT_EQ("http://u:p@[::1]:8080/p", url.ToString());

  url.SetAuthority("proxy:3128");
  EXPECT_EQ("", url.user);
  EXPECT_EQ("", url.password);
  EXPECT_EQ("proxy", url.host);
  EXPECT_EQ("3128", url.port);

  url.SetAuthority("a@b@c");
  EXPECT_EQ("a", url.user);
  EXPECT_EQ("b@c", url.host);
}

// Every byte except ASCII letters, digits and the given safe bytes becomes %xx with lower-case
// hex, as '/' becomes "%2f". The nul case builds its string with an explicit length of 3 so the
// zero byte is kept. EncodeComponent matches Encode with ".-_~" on these inputs.
TEST(FWURL, EncodeKeepsLettersDigitsAndSafeBytes) {
  struct Case {
    const char* name;
    std::string text;
    const char* safe;
    const char* expected;
  };
  const Case cases[] = {
      {"blank and ampersand", "a b&c", ".-_~", "a%20b%26c"},
      {"component safe set", "A-Z.0~_", ".-_~", "A-Z.0~_"},
      {"slash", "/", ".-_~", "%2f"},
      {"no safe bytes", "a.b~", "", "a%2eb%7e"},
      {"utf-8 bytes", "\xC3\xA9", "", "%c3%a9"},
      {"nul byte", std::string("a\0b", 3), "", "a%00b"},
      {"high byte", "\xFF", "", "%ff"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, FWURL::Encode(c.text, c.safe));
  }
  EXPECT_EQ("a%20b%26c", FWURL::EncodeComponent("a b&c"));
  EXPECT_EQ("A-Z.0~", FWURL::EncodeComponent("A-Z.0~"));
}

// '+' becomes a blank, and %xx becomes one byte in either hex case. A '%' not followed by two hex
// digits stays as written, so "%4" at the end and "%zz" pass through. "%2B" is how a literal '+'
// survives decoding.
TEST(FWURL, DecodeUndoesEscapesAndPlus) {
  struct Case {
    const char* name;
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"plus, escape and incomplete escape", "a+b%41%4", "a bA%4"},
      {"lower and upper case digits", "%c3%A9", "\xC3\xA9"},
      {"percent at end", "100%", "100%"},
      {"percent before one digit at end", "%4", "%4"},
      {"not hexadecimal", "%zz%4g", "%zz%4g"},
      {"encoded percent", "%25", "%"},
      {"encoded plus", "%2B", "+"},
      {"nul byte", "%00", std::string(1, '\0')},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, FWURL::Decode(c.text));
  }
}

// The query is split on '&' and each piece at its first '=', then both halves are decoded. A later
// duplicate key replaces the earlier one. Empty pieces still add the key "", as in "a=1&&".
TEST(FWURL, QueryMapSplitsDecodesAndKeepsTheLastKey) {
  struct Case {
    const char* name;
    const char* query;
    FWURL::Parameters expected;
  };
  const Case cases[] = {
      {"later key replaces earlier", "b=2&a=1&b=3", {{"a", "1"}, {"b", "3"}}},
      {"empty query", "", {}},
      {"piece without equals", "flag", {{"flag", ""}}},
      {"first equals separates", "k=a=b", {{"k", "a=b"}}},
      {"empty pieces count", "a=1&&", {{"", ""}, {"a", "1"}}},
      {"key and value decoded", "a%20b=c+d%26", {{"a b", "c d&"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWURL url;
    url.query = c.query;
    // The map starts with a stale entry, so every case also checks that QueryMap empties it first.
    FWURL::Parameters parameters = {{"stale", "x"}};
    url.QueryMap(parameters);
    EXPECT_EQ(c.expected, parameters);
  }
}

// Pairs are written in key order, not in the order given ("b", "a" gives "a=1&b=3"). '&' and '='
// inside keys and values are escaped. An empty map leaves no '?' in ToString.
TEST(FWURL, SetQueryMapEncodesInKeyOrder) {
  FWURL url("http://h/p?old=1");
  url.SetQueryMap({{"b", "3"}, {"a", "1"}});
  EXPECT_EQ("a=1&b=3", url.query);

  url.SetQueryMap({{"os", "Linux 6.01"}, {"app", "a&b=c"}});
  EXPECT_EQ("app=a%26b%3dc&os=Linux%206.01", url.query);
  EXPECT_EQ("http://h/p?app=a%26b%3dc&os=Linux%206.01", url.ToString());

  url.SetQueryMap({});
  EXPECT_EQ("", url.query);
  EXPECT_EQ("http://h/p", url.ToString());
}

// The value mixes '+', '%', '&', '=', a blank and UTF-8 bytes. Equality after the round trip shows
// encoding and decoding invert each other for all of these, with '+' coming back as '+' rather
// than a blank.
TEST(FWURL, QueryMapRoundTrip) {
  const FWURL::Parameters original = {
      {"application", "Tarnwick"}, {"daysrunning", "0"}, {"text", "a b&c=d+e%\xC3\xA9"}};
  FWURL url;
  url.SetQueryMap(original);
  FWURL::Parameters read;
  url.QueryMap(read);
  EXPECT_EQ(original, read);
}

// The getters return the scheme, host and port of a parsed URL.
TEST(FWURL, AccessorsCopyParts) {
  const FWURL url("https://h:1/");
  EXPECT_EQ("https", url.GetScheme());
  EXPECT_EQ("h", url.GetHost());
  EXPECT_EQ("1", url.GetPort());
}
