/*
 * Checks how OriginClassifier sorts page addresses into local and remote call origins, the origins
 * authorizeCall matches grants against. The shipped classifier accepts only the shell's own scheme
 * with host localhost. A classifier can also be built from an app URL, a base URL and extra
 * service schemes. Text that does not parse still yields a non-local origin.
 */
#include <gtest/gtest.h>

#include "bridge/policy/origin_classifier.h"

namespace mv {
namespace {

TEST(OriginClassifier, ShellSchemeIsLocalEverythingElseRemote) {
  auto classifier = OriginClassifier::shipped();
  ASSERT_TRUE(classifier.ok()) << classifier.error();
  struct Case {
    const char* page;
    bool local;
  };
  // Being local needs the scheme and the exact host; path, query, fragment and port do not count,
  // and an opaque form or an empty host is refused.
  const Case cases[] = {
      {"hearth://localhost/", true},
      {"hearth://localhost/index.html?x=1#y", true},
      {"hearth://localhost:8080/index.html", true},  // same scheme and domain; the port does not matter
      {"HEARTH://localhost/index.html", true},       // the scheme is case-insensitive ...
      {"hearth://LOCALHOST/index.html", false},      // ... but the host of a non-special URL is kept as written
      {"hearth://otherhost/index.html", false},
      {"hearth:localhost", false},
      {"hearth:///index.html", false},
      {"https://app.morvelant.de/", false},
      {"https://localhost/", false},
      {"http://localhost/", false},
      {"morvelant://localhost/", false},
      {"about:blank", false},
      {"not a url", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const CallOrigin origin = classifier->classify(std::string_view(c.page));
    EXPECT_EQ(origin.isLocal(), c.local) << c.page;
  }
  // A remote origin carries the parsed page URL, whose href here equals the input text.
  auto remote = classifier->classify(std::string_view("https://app.morvelant.de/page"));
  ASSERT_TRUE(remote.url().has_value());
  EXPECT_EQ(remote.url()->href(), "https://app.morvelant.de/page");
}

TEST(OriginClassifier, BaseUrlAndServiceSchemes) {
  auto app = Url::parse("hearth://localhost/");
  auto base = Url::parse("http://127.0.0.1:1430/");
  ASSERT_TRUE(app.ok() && base.ok());
  // Pages under the base URL count as local only when scheme, host and port all match. Listed
  // service schemes are local whatever host they name, and svc2 shows the scheme must match as a
  // whole.
  const OriginClassifier classifier(*app, *base, {"svc"});
  EXPECT_TRUE(classifier.classify(std::string_view("http://127.0.0.1:1430/app/page")).isLocal());
  EXPECT_FALSE(classifier.classify(std::string_view("http://127.0.0.1:1431/")).isLocal());
  EXPECT_FALSE(classifier.classify(std::string_view("https://127.0.0.1:1430/")).isLocal());
  EXPECT_TRUE(classifier.classify(std::string_view("svc://anything/x")).isLocal());
  EXPECT_FALSE(classifier.classify(std::string_view("svc2://anything/x")).isLocal());
}

}  // namespace
}  // namespace mv
