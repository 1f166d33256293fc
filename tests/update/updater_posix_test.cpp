// check_update and install_update against a local HTTPS server, with
// packages signed by the real minisign tool and a stand-in installed program.
#include "update/updater.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

#include "core/commands/error_codes.hpp"
#include "test_support.hpp"

namespace brindle::update {
namespace {

using namespace test;

// The two programs differ in their exit status, 2 for the old and 3 for the new. The restart hook
// runs the installed program and keeps that status, which tells the tests which version was on
// disk at that moment.
constexpr const char* kOldProgram = "#!/bin/sh\nexit 2\n";
constexpr const char* kNewProgram = "#!/bin/sh\nexit 3\n";

// Each test gets its own keys, certificates, server and installation. A test usually packs and
// signs with make_package, publishes the result with offer, runs an updater from updater(), then
// looks at the answer, at restarted and at the files.
class Updates : public ::testing::Test {
 protected:
  // The order matters: the server needs its folder and its certificate to exist, and the snapshot
  // has to come last so that it shows the finished installation.
  void SetUp() override {
    key = make_minisign_key(dir.path(), "release");
    other_key = make_minisign_key(dir.path(), "stranger");
    certs = make_test_certificates(dir.path(), "Brindle test CA");
    fs::create_directories(served);
    server = std::make_unique<HttpsServer>(served, certs);

    // The stand-in installation: the program, the marker, one more file.
    write_file(root / "bin/brindle", kOldProgram);
    fs::permissions(root / "bin/brindle", fs::perms(0755));
    write_file(root / kInstallMarker, "installed\n");
    write_file(root / "share/brindle/old.txt", "only in the old version\n");
    // The parent folder is recorded, not just root, so a staging or old folder left beside the
    // installation counts as a change too.
    before = snapshot(install_parent);
  }

  // Works only once SetUp has started the server, because the address holds its port. The tests
  // take this copy and change single fields, so a refusal can be traced to the field they changed.
  UpdaterSettings settings() const {
    return {server->url("/latest.json"), key.public_base64, "0.2.0", "linux-x86_64", certs.ca};
  }

  // The hook keeps a pointer to the fixture, so an updater must not outlive the test.
  // install_update hands the hook's text back as its error, which is why a completed install is
  // recognised by the error "restart hook ran".
  std::unique_ptr<SignedUpdater> updater(UpdaterSettings s) {
    return std::make_unique<SignedUpdater>(std::move(s), InstallLayout{root, "bin/brindle"},
                                           [this](const fs::path& program) {
                                             // The list grows over a whole test, so an empty list
                                             // at the end shows that no case in a loop reached the
                                             // restart.
                                             restarted.push_back(program);
                                             restart_status = run({program});
                                             return std::string("restart hook ran");
                                           });
  }
  std::unique_ptr<SignedUpdater> updater() { return updater(settings()); }

  void serve_manifest(const std::string& text) { write_file(served / "latest.json", text); }

  // A manifest offering version with one package entry for this platform.
  void offer(const std::string& version, const std::string& url, const std::string& signature) {
    // The Windows entry is a decoy. Its host is in the reserved .invalid domain and its signature
    // is no signature, so an updater that took the wrong platform's entry could not succeed.
    Json manifest = {{"version", version},
                     {"notes", "Calmer tiles."},
                     {"pub_date", "2024-05-01T10:00:00Z"},
                     {"platforms",
                      {{"windows-x86_64", {{"url", "https://example.invalid/x.msi"}, {"signature", "x"}}},
                       {"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
    serve_manifest(manifest.dump());
  }

  // Writes a package into the served folder; its .minisig text by signer,
  // signed as the release tool signs version 0.3.0 for this platform.
  std::string make_package(const std::string& name, std::vector<std::string> entries,
                           const MinisignKey* signer,
                           const std::string& comment = release_comment("0.3.0", "linux-x86_64")) {
    fs::path package = served / name;
    // The entries follow the interpreter, the script and the output path on one command line,
    // which is why the vector is taken by value and added to at the front.
    entries.insert(entries.begin(), {BRINDLE_PYTHON, BRINDLE_TEST_SCRIPTS "/make_package.py",
                                     package.string()});
    // The ASSERT macros return without a value and so cannot stand in a function that returns a
    // string. A failed packing is recorded here and the test goes on.
    EXPECT_EQ(run(entries), 0);
    // A null signer stands for the release key. The result is the plain signature text, and
    // callers encode it with Base64 before it goes into a manifest.
    return minisign_sign(signer ? *signer : key, package, false, comment);
  }

  // The program and the marker, so that only the entries under test decide.
  static std::vector<std::string> with_program(std::vector<std::string> entries) {
    // Put in front, so the program and the marker are packed before the entries under test. An
    // entry reads kind:path:mode:content for a file, as in f:README:644:nothing here, and
    // l:path:target for a link.
    entries.insert(entries.begin(), {std::string("f:bin/brindle:755:") + kNewProgram,
                                     std::string("f:") + std::string(kInstallMarker) + ":644:x"});
    return entries;
  }

  // Writes the package into the served folder and returns its signature text, so it must be called
  // before anything reads the file. The package lacks old.txt and adds new.txt, which lets a test
  // tell a replaced folder from a merged one.
  std::string good_package(const std::string& name = "brindle-0.3.0.tar.gz") {
    return make_package(name,
                        {"d:bin", std::string("f:bin/brindle:755:") + kNewProgram,
                         std::string("f:") + std::string(kInstallMarker) + ":644:installed\n",
                         "f:share/brindle/new.txt:644:only in the new version\n",
                         "f:lib/libstandin.so.1:644:library", "l:lib/libstandin.so:libstandin.so.1",
                         "l:lib/current:libstandin.so"},  // a link to a link
                        nullptr);
  }

  // Compares with the snapshot in before, so a test that alters the installation itself must take
  // that snapshot again first. It can be called after each case of a loop.
  void expect_untouched() {
    EXPECT_EQ(snapshot(install_parent), before) << "the installed files changed";
    EXPECT_TRUE(restarted.empty());
  }

  // Must stay the first member: the paths below are built from it, and members are destroyed in
  // reverse order, so the server object goes before the folder it serves.
  TempDir dir;
  fs::path served = dir.path() / "served";
  // A folder apart from the keys and the served packages, so that writing those does not change
  // the snapshot.
  fs::path install_parent = dir.path() / "opt";
  fs::path root = install_parent / "brindle";
  MinisignKey key, other_key;
  TestCertificates certs;
  // A pointer, because the server can only be built once SetUp has made the certificates.
  std::unique_ptr<HttpsServer> server;
  std::map<std::string, std::string> before;
  std::vector<fs::path> restarted;
  // Stays at -1 until the hook has run a program.
  int restart_status = -1;
};

TEST_F(Updates, CheckAnswersOnlyAHigherVersion) {
  struct Case {
    const char* version;
    Json answer;
  };
  // Seen from the running 0.2.0. Build metadata after a plus sign does not count in the order, so
  // 0.2.0+rebuild.1 is no higher, while 0.3.0-beta.1 is higher because its minor number is. The
  // answer repeats the offered version with its suffix.
  const Case cases[] = {
      {"0.2.0", nullptr},
      {"0.1.9", nullptr},
      {"0.2.0-rc.1", nullptr},  // a pre-release of the running version is older
      {"0.2.0+rebuild.1", nullptr},
      {"0.2.1", Json::parse(R"({"version":"0.2.1"})")},
      {"0.3.0-beta.1", Json::parse(R"({"version":"0.3.0-beta.1"})")},
      {"1.0.0+build.7", Json::parse(R"({"version":"1.0.0+build.7"})")},
  };
  for (const Case& c : cases) {
    // No such package is served and the signature is not one, so the check has to answer from the
    // version without fetching the package or judging its signature.
    offer(c.version, server->url("/p.tar.gz"), "unused");
    Answer answer = updater()->check_update();
    EXPECT_TRUE(answer.ok) << c.version << ": " << answer.error();
    EXPECT_EQ(answer.value.dump(), c.answer.dump()) << c.version;
  }
}

TEST_F(Updates, CheckExplainsABadManifest) {
  struct Case {
    const char* manifest;  // nullptr: none served
    const char* error;
  };
  // Each manifest gets one step further than the one before: JSON, an object, a version, a
  // semantic version, platforms, this platform, both of its fields. The last case has no manifest
  // at all and fails in the transfer.
  const Case cases[] = {
      {"{\"version\": \"0.3.0\", \"platforms\": ", "The update manifest is not a JSON object"},
      {"[]", "The update manifest is not a JSON object"},
      {R"({"platforms": {}})", "The update manifest has no version"},
      {R"({"version": "v0.3", "platforms": {}})",
       "The update manifest's version is not a semantic version"},
      {R"({"version": "0.3.0"})", "The update manifest has no platforms"},
      {R"({"version": "0.3.0", "platforms": {"windows-x86_64": {"url": "https://a/b", "signature": "c"}}})",
       "The update manifest offers no package for linux-x86_64"},
      {R"({"version": "0.3.0", "platforms": {"linux-x86_64": {"url": "https://a/b"}}})",
       "The update manifest's entry for linux-x86_64 lacks its url or signature"},
      {nullptr, "Update check failed with status: 404 Not Found"},
  };
  for (const Case& c : cases) {
    // Removing a file that is not there is no error, so this also works in the first case. Without
    // it the last case would still find the manifest of the case before.
    fs::remove(served / "latest.json");
    if (c.manifest) serve_manifest(c.manifest);
    // Both entry points read the manifest and must explain it in the same words. Both calls are
    // made before the loop body first runs.
    for (Answer answer : {updater()->check_update(), updater()->install_update()}) {
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.error(), c.error) << (c.manifest ? c.manifest : "no manifest");
    }
  }
  expect_untouched();
}

TEST_F(Updates, BuildingTheUpdaterChecksItsSettings) {
  struct Case {
    std::string endpoint, key, version, error;
  };
  std::string good_key = key.public_base64;
  // Each case breaks one setting and leaves the others good. Cutting four characters from the key
  // removes one whole Base64 group, so the length still fits and it is the content that is
  // refused.
  const Case cases[] = {
      {"not a url", good_key, "0.2.0", "update_failed"},
      {"https://exa mple.org/latest.json", good_key, "0.2.0", "update_failed"},
      {"http://127.0.0.1/latest.json", good_key, "0.2.0", "The update address is not an https address"},
      {"https://127.0.0.1/other.json", good_key, "0.2.0", "The update address does not name /latest.json"},
      {"https://127.0.0.1/latest.json", "", "0.2.0", "The update key is not a minisign public key"},
      {"https://127.0.0.1/latest.json", good_key.substr(4), "0.2.0",
       "The update key is not a minisign public key"},
      {"https://127.0.0.1/latest.json", good_key, "0.2", "The program's version is not a semantic version"},
  };
  for (const Case& c : cases) {
    UpdaterSettings s = settings();
    s.endpoint = c.endpoint;
    s.public_key = c.key;
    s.running_version = c.version;
    EXPECT_EQ(build_updater(s).error(), c.error) << c.endpoint;
    // The updater object can be made with bad settings. The fault comes out of each call as the
    // same error that build_updater gives.
    EXPECT_EQ(updater(s)->check_update().error(), c.error);
    EXPECT_EQ(updater(s)->install_update().error(), c.error);
  }
  // The table spells this code out as text, so the constant is pinned to the same spelling.
  EXPECT_EQ(std::string(errors::update_failed), "update_failed");
  expect_untouched();
}

// A build without an update address (the default, and the Debian package):
// the page's check finds nothing to offer, and an install fails before any
// network or file is touched, whatever key the build carries.
TEST_F(Updates, ABuildWithoutAnAddressNeverUpdates) {
  for (const std::string& public_key : {key.public_base64, std::string()}) {
    UpdaterSettings s = settings();
    s.endpoint = "";
    s.public_key = public_key;
    EXPECT_EQ(build_updater(s).error(), "update_failed");
    Answer check = updater(s)->check_update();
    // Building fails here just as for a malformed address, but the check turns an empty address
    // into a successful answer of null. The install keeps the error.
    ASSERT_TRUE(check.ok) << check.error();
    EXPECT_EQ(check.value, nullptr);
    Answer install = updater(s)->install_update();
    EXPECT_FALSE(install.ok);
    EXPECT_EQ(install.error(), "update_failed");
  }
  EXPECT_TRUE(restarted.empty());
  expect_untouched();
}

TEST_F(Updates, TransportFailuresAreReported) {
  UpdaterSettings unreachable = settings();
  unreachable.endpoint = "https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json";
  Answer answer = updater(unreachable)->check_update();
  EXPECT_FALSE(answer.ok);
  // Only the beginning is compared, and the reason that follows is left open. It is printed when
  // the comparison fails.
  EXPECT_TRUE(answer.error().starts_with("Could not reach the update server: ")) << answer.error();

  // A server whose certificate no trusted authority signed.
  serve_manifest(R"({"version": "0.3.0", "platforms": {}})");
  // A folder of its own keeps the second authority's files apart from those given to the running
  // server.
  TempDir elsewhere;
  UpdaterSettings untrusted = settings();
  // The server still shows the certificate of the first authority. Only the trusted authority
  // differs, so the failure comes from the certificate and not from the connection.
  untrusted.ca_file = make_test_certificates(elsewhere.path(), "Unknown CA").ca;
  answer = updater(untrusted)->check_update();
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(answer.error().starts_with("Could not reach the update server: ")) << answer.error();
}

TEST_F(Updates, InstallReplacesTheProgramAndRestartsIt) {
  offer("0.3.0", server->url("/to-https/brindle-0.3.0.tar.gz"),  // https redirects are followed
        base64_encode(good_package()));
  Answer answer = updater()->install_update();
  EXPECT_EQ(answer.error(), "restart hook ran");
  // The status below means something only if the hook ran, and ran once, so the test stops here
  // otherwise.
  ASSERT_EQ(restarted, std::vector<fs::path>{root / "bin/brindle"});
  // The hook ran the program at its installed path. Status 3 instead of 2 shows that the new files
  // were in place before the restart.
  EXPECT_EQ(restart_status, 3) << "the new program runs";
  EXPECT_EQ(read_file(root / "bin/brindle"), kNewProgram);
  EXPECT_TRUE(fs::exists(root / "share/brindle/new.txt"));
  // The old folder is replaced as a whole. A merge would have kept this file.
  EXPECT_FALSE(fs::exists(root / "share/brindle/old.txt"));
  // The link is still a link with its relative target, not a copy of the library. The next line
  // follows lib/current through libstandin.so to the content of libstandin.so.1.
  EXPECT_EQ(fs::read_symlink(root / "lib/libstandin.so"), "libstandin.so.1");
  EXPECT_EQ(read_file(root / "lib/current"), "library");
  // No staging or old folder is left beside the installation.
  EXPECT_EQ(std::distance(fs::directory_iterator(install_parent), fs::directory_iterator()), 1);
}

// The page hears the share downloaded as it grows, then that the install
// runs; a download that fails never says it installs.
TEST_F(Updates, InstallTellsHowFarItHasCome) {
  const std::string sig = base64_encode(good_package());
  // In three pieces a second apart, so shares between the ends are seen.
  const auto size = fs::file_size(served / "brindle-0.3.0.tar.gz");
  // Adding one rounds the rate up so that no fourth piece remains. With 1000 bytes the rate is
  // 334, giving pieces of 334, 334 and 332, while 333 would leave one byte over.
  offer("0.3.0", server->url("/brindle-0.3.0.tar.gz?rate=" + std::to_string(size / 3 + 1)), sig);
  std::vector<InstallProgress> told;
  UpdaterSettings s = settings();
  s.progress = [&told](const InstallProgress& step) { told.push_back(step); };
  EXPECT_EQ(updater(s)->install_update().error(), "restart hook ran");

  // At least a share in between, the full share and the install step. The test must stop on fewer,
  // because back and pop_back need an element.
  ASSERT_GE(told.size(), 3u);
  EXPECT_EQ(progress_payload(told.back()), (Json{{"phase", "installing"}, {"percent", 100}}));
  told.pop_back();
  // Starts below zero so that a first share of 0 also counts as a rise.
  int last = -1;
  bool between = false;
  for (const InstallProgress& step : told) {
    EXPECT_EQ(step.phase, InstallProgress::Phase::downloading);
    EXPECT_GT(step.percent, last) << "each share is higher than the one before";
    between = between || (step.percent > 0 && step.percent < 100);
    last = step.percent;
  }
  EXPECT_EQ(last, 100);
  EXPECT_TRUE(between);
  EXPECT_EQ(progress_payload(told.front()).at("phase"), "downloading");

  // The same callback is used again, so the reports of the first install have to go. The loop
  // below accepts an empty list too, since a failed request may report no share.
  told.clear();
  offer("0.3.0", server->url("/missing.tar.gz"), sig);
  EXPECT_EQ(updater(s)->install_update().error(),
            "Download request failed with status: 404 Not Found");
  for (const InstallProgress& step : told)
    EXPECT_EQ(step.phase, InstallProgress::Phase::downloading);
}

TEST_F(Updates, InstallWithoutAnOfferDoesNothing) {
  // The offer equals the running version. The address names a package that is not served, so an
  // attempt to download it would show up as an error instead of the empty success.
  offer("0.2.0", server->url("/brindle-0.2.0.tar.gz"), base64_encode(good_package()));
  Answer answer = updater()->install_update();
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, nullptr);
  expect_untouched();
}

TEST_F(Updates, BadPackagesLeaveTheInstallationAlone) {
  std::string good_sig = good_package("good.tar.gz");
  // A minisign signature has four lines: an untrusted comment, the signature in Base64, the
  // trusted comment, and a second signature that also covers the trusted comment.
  auto sig_lines = [&](const std::string& text) {
    std::vector<std::string> l;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) l.push_back(line);
    return l;
  };
  auto join = [](const std::vector<std::string>& l) {
    return l[0] + "\n" + l[1] + "\n" + l[2] + "\n" + l[3] + "\n";
  };
  std::vector<std::string> l = sig_lines(good_sig);
  std::string raw = *base64_decode(l[1]);
  // The second line of a signature decodes to 2 bytes for the algorithm, 8 for the key id and 64
  // for the signature. A public key begins with the same two fields, so its id also sits at offset
  // 2.
  std::string other_id = base64_decode(sig_lines(read_file(other_key.public_file))[1])->substr(2, 8);

  auto tampered_sig = l;
  // Byte 40 lies within the signature, which fills bytes 10 to 73. One flipped bit leaves the
  // algorithm, the key id and the length as they were, so only the cryptographic check can notice.
  // The copy keeps raw intact for the key id case.
  tampered_sig[1] = base64_encode(std::string(raw).replace(40, 1, 1, static_cast<char>(raw[40] ^ 1)));
  auto tampered_comment = l;
  // The package signature stays valid here. Only the second signature, over the trusted comment,
  // no longer fits.
  tampered_comment[2] = "trusted comment: timestamp:1800000000\tfile:package";
  auto tampered_id = l;
  // The signature bytes are still those of the release key. The error shows that the key id is
  // compared before the signature is tried.
  tampered_id[1] = base64_encode(std::string(raw).replace(2, 8, other_id));

  std::string tampered = read_file(served / "good.tar.gz");
  // Flips one bit in the middle and keeps the size, so the length of the download gives nothing
  // away.
  tampered[tampered.size() / 2] ^= 0x20;
  write_file(served / "tampered.tar.gz", tampered);
  write_file(served / "notes.txt", "not an archive");

  struct Case {
    // The error is matched as a prefix, because the message for a cut download goes on after the
    // part given here.
    std::string name, url, signature, error;
  };
  // The packages that are refused for their content carry a valid signature. The caps are passed
  // narrowly: two files of 129 MiB make 258 MiB though each is under 256, a single file exceeds
  // the cap by one byte, and 10000 entries come on top of the program and the marker.
  const Case cases[] = {
      {"missing package", server->url("/missing.tar.gz"), base64_encode(good_sig),
       "Download request failed with status: 404 Not Found"},
      {"signed with another key", server->url("/other.tar.gz"),
       base64_encode(make_package("other.tar.gz", {std::string("f:bin/brindle:755:") + kNewProgram},
                                  &other_key)),
       "The update was signed with another key"},
      {"tampered package", server->url("/tampered.tar.gz"), base64_encode(good_sig),
       "The update package does not match its signature"},
      {"tampered signature", server->url("/good.tar.gz"), base64_encode(join(tampered_sig)),
       "The update package does not match its signature"},
      {"tampered trusted comment", server->url("/good.tar.gz"),
       base64_encode(join(tampered_comment)),
       "The trusted comment of the update signature does not match"},
      {"tampered key id", server->url("/good.tar.gz"), base64_encode(join(tampered_id)),
       "The update was signed with another key"},
      {"signature not Base64", server->url("/good.tar.gz"), good_sig,
       "The update manifest's signature is not a minisign signature"},
      {"redirect to http", server->url("/to-http/good.tar.gz"), base64_encode(good_sig),
       "The update server redirected to an address that is not https"},
      {"redirects without end", server->url("/loop/0"), base64_encode(good_sig),
       "Could not reach the update server: Maximum (5) redirects followed"},
      {"package over http", "http://127.0.0.1:" + std::to_string(server->port()) + "/good.tar.gz",
       base64_encode(good_sig), "The update package's address is not an https address"},
      {"no program inside", server->url("/empty.tar.gz"),
       base64_encode(make_package("empty.tar.gz", {"f:README:644:nothing here"}, nullptr)),
       "The update package does not hold the program"},
      {"name leaving the folder", server->url("/escape.tar.gz"),
       base64_encode(make_package("escape.tar.gz",
                                  {std::string("f:bin/brindle:755:") + kNewProgram,
                                   "f:brindle.install:644:x", "f:../../escaped:644:x"},
                                  nullptr)),
       "The update package holds a file outside its folder: ../../escaped"},
      {"link leaving the folder", server->url("/link.tar.gz"),
       base64_encode(make_package("link.tar.gz",
                                  {"l:lib:../../..", std::string("f:bin/brindle:755:") + kNewProgram},
                                  nullptr)),
       "The update package holds an entry that cannot be installed: lib"},
      {"hard link", server->url("/hard.tar.gz"),
       base64_encode(make_package("hard.tar.gz",
                                  {std::string("f:bin/brindle:755:") + kNewProgram,
                                   "h:bin/other:/etc/passwd"},
                                  nullptr)),
       "The update package holds an entry that cannot be installed: bin/other"},
      {"cut short", server->url("/good.tar.gz?cut=100"), base64_encode(good_sig),
       "The download stopped before the end: transfer closed with "},
      {"unpacks to more than the cap", server->url("/big.tar.gz"),
       base64_encode(make_package(
           "big.tar.gz", with_program({"z:share/a:" + std::to_string(129 << 20),
                                       "z:share/b:" + std::to_string(129 << 20)}),
           nullptr)),
       "The update package unpacks to more than 256 MiB"},
      {"one file larger than the cap", server->url("/huge.tar.gz"),
       base64_encode(make_package(
           "huge.tar.gz", with_program({"z:share/a:" + std::to_string((256 << 20) + 1)}), nullptr)),
       "The update package unpacks to more than 256 MiB"},
      {"more entries than the cap", server->url("/many.tar.gz"),
       base64_encode(make_package("many.tar.gz", with_program({"n:share/e:10000"}), nullptr)),
       "The update package holds more than 10000 entries"},
      {"not an archive", server->url("/notes.txt"),
       base64_encode(minisign_sign(key, served / "notes.txt", false,
                                   release_comment("0.3.0", "linux-x86_64"))),
       "The update package is not a .tar.gz archive"},
  };
  for (const Case& c : cases) {
    offer("0.3.0", c.url, c.signature);
    Answer answer = updater()->install_update();
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_TRUE(answer.error().starts_with(c.error)) << c.name << ": " << answer.error();
    expect_untouched();
  }
  // From a staging folder in opt, ../../escaped would land in dir itself. The snapshot covers only
  // opt, so this place needs its own check.
  EXPECT_FALSE(fs::exists(dir.path() / "escaped"));
}

TEST_F(Updates, PackageMustBeSignedForTheOfferedVersionAndPlatform) {
  // Correctly signed packages, each offered under a manifest for 0.3.0: an
  // old release served again would take the program back to its flaws.
  struct Case {
    std::string comment, error;
  };
  // The signed version must be the offered one as text: 0.3.0+build.2 is refused although it ranks
  // equal to 0.3.0. A trailing space in the platform is refused too, and so is the lower-case
  // brindle in the last case.
  const Case cases[] = {
      {release_comment("0.1.0", "linux-x86_64"),
       "The update package is signed as version 0.1.0, but version 0.3.0 is offered"},
      {release_comment("0.3.0-rc.1", "linux-x86_64"),
       "The update package is signed as version 0.3.0-rc.1, but version 0.3.0 is offered"},
      {release_comment("0.3.0+build.2", "linux-x86_64"),
       "The update package is signed as version 0.3.0+build.2, but version 0.3.0 is offered"},
      {release_comment("0.3.0", "linux-aarch64"),
       "The update package is signed for linux-aarch64, not for linux-x86_64"},
      {release_comment("0.3.0", "linux-x86_64 "),
       "The update package is signed for linux-x86_64 , not for linux-x86_64"},
      {"timestamp:1700000000\tfile:brindle-0.3.0.tar.gz",
       "The update's signature does not name its version and platform"},
      {"brindle 0.3.0 for linux-x86_64",
       "The update's signature does not name its version and platform"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "signed-" + std::to_string(n++) + ".tar.gz";
    // The package would install under the right comment, so the signed comment alone decides the
    // outcome.
    offer("0.3.0", server->url("/" + name),
          base64_encode(make_package(name, with_program({}), nullptr, c.comment)));
    Answer answer = updater()->install_update();
    EXPECT_EQ(answer.error(), c.error) << c.comment;
    expect_untouched();
  }
  // The cases build their comments with release_comment itself, so its exact text is pinned here.
  EXPECT_EQ(release_comment("0.3.0", "linux-x86_64"), "Brindle 0.3.0 for linux-x86_64");
}

TEST_F(Updates, LinksThatCouldLeadOutAreRefused) {
  fs::path outside = dir.path() / "outside";
  write_file(outside / "keep.txt", "not the updater's\n");
  // The staging folder lies in opt, so the first step up reaches opt and the second reaches dir,
  // where outside is.
  const std::string up_to_outside = "../../outside";  // from the staging folder
  struct Case {
    std::string name;
    std::vector<std::string> entries;
    std::string refused;  // the entry named in the error
  };
  // In the first case d/s leads to the package's top folder, x then goes one above it, and y
  // points to outside from there. It is stopped at d/s, the first target with a step up. Even
  // lib/self, which would come back inside, is refused, and so are hard links to a file in the
  // package.
  const Case cases[] = {
      {"a chain of links that each stay inside on their own",
       {"d:d", "l:d/s:..", "l:x:d/s/..", "l:y:x/outside", "f:y/written:644:x"}, "d/s"},
      {"absolute target", {"l:bin/sh:/bin/sh"}, "bin/sh"},
      {"absolute target to our own outside", {"l:o:" + outside.string()}, "o"},
      {"link climbing out", {"l:o:" + up_to_outside}, "o"},
      {"link to a link that climbs", {"l:a:b", "l:b:../outside"}, "b"},
      {"climbing and coming back", {"d:lib", "l:lib/self:../lib"}, "lib/self"},
      {"link, then a file written through it", {"l:o:..", "f:o/outside/planted:644:x"}, "o"},
      {"empty target", {"l:e:"}, "e"},
      {"hard link inside", {"h:bin/copy:bin/brindle"}, "bin/copy"},
      {"hard link outside", {"h:p:" + (outside / "keep.txt").string()}, "p"},
      {"hard link climbing", {"h:p:" + up_to_outside + "/keep.txt"}, "p"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "links-" + std::to_string(n++) + ".tar.gz";
    offer("0.3.0", server->url("/" + name),
          base64_encode(make_package(name, with_program(c.entries), nullptr)));
    Answer answer = updater()->install_update();
    // The whole message is compared, so the entry named must be the first one that breaks the
    // rule. In the case with a and b, the link a is accepted and b is named.
    EXPECT_EQ(answer.error(), "The update package holds an entry that cannot be installed: " +
                                  c.refused)
        << c.name;
    expect_untouched();
    // The value is the mode in octal with the file type, 100 for a regular file and 644 for its
    // permissions, then a space and the content.
    EXPECT_EQ(snapshot(outside), (std::map<std::string, std::string>{
                                     {"keep.txt", "100644 not the updater's\n"}}))
        << c.name;
  }
  EXPECT_FALSE(fs::exists(install_parent.parent_path() / "written"));
}

TEST_F(Updates, LeftoversOfAKilledInstallAreClearedFirst) {
  // What a killed install leaves: its staging folder, or the old files after
  // the swap. Only these go; look-alikes and links stay.
  fs::path target = dir.path() / "linked";
  write_file(target / "keep.txt", "kept\n");
  write_file(install_parent / "brindle.update-a1B2c3/bin/brindle", "half unpacked");
  write_file(install_parent / "brindle.update-Zz9yX8.old/bin/brindle", "old files");
  fs::create_directories(install_parent / "brindle.update-emptyy");
  // Each name misses the pattern by one thing: five or eight characters instead of six, another
  // suffix than .old, another program's name, or an underscore among the letters and digits. The
  // last has a fitting name but is a link.
  const std::vector<std::string> stay = {"brindle.update-short", "brindle.update-toolong7",
                                         "brindle.update-a1B2c3.new", "other.update-a1B2c3",
                                         "brindle.update-ab_cd1", "brindle.update-link00"};
  // The link is in the list because it must survive, but it is made separately below.
  for (const std::string& name : stay)
    if (name != "brindle.update-link00") write_file(install_parent / name / "file", "x");
  fs::create_directory_symlink(target, install_parent / "brindle.update-link00");
  // The name fits the pattern, so only its being a regular file keeps it.
  write_file(install_parent / "brindle.update-file00", "a file, not a folder of ours");

  offer("0.3.0", server->url("/brindle-0.3.0.tar.gz"), base64_encode(good_package()));
  EXPECT_EQ(updater()->install_update().error(), "restart hook ran");

  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(install_parent))
    left.insert(entry.path().filename().string());
  std::set<std::string> expected(stay.begin(), stay.end());
  expected.insert({"brindle", "brindle.update-file00"});
  EXPECT_EQ(left, expected);
  // Clearing must not follow the link: deleting through it would empty a folder that has nothing
  // to do with the install.
  EXPECT_EQ(read_file(target / "keep.txt"), "kept\n");
  EXPECT_EQ(read_file(root / "bin/brindle"), kNewProgram);
}

TEST_F(Updates, SlowServersAndTheProgramClosingEndTheWait) {
  // Limits made small here; the shipped ones are in minutes.
  UpdaterSettings quick = settings();
  // Fewer than 64 bytes a second over a window of one second counts as too slow. The deadlines of
  // three seconds leave time for that verdict to come first.
  quick.limits.min_bytes_per_second = 64;
  quick.limits.low_speed_window = std::chrono::seconds(1);
  quick.limits.check = std::chrono::seconds(3);
  quick.limits.install = std::chrono::seconds(3);

  // A manifest long enough to outlast the deadline above the speed floor.
  offer("0.3.0", server->url("/brindle-0.3.0.tar.gz?rate=2"), base64_encode(good_package()));
  Json manifest = Json::parse(read_file(served / "latest.json"));
  // At 200 bytes a second, 4000 characters take 20 seconds. That is above the floor of 64 but well
  // past the deadline of 3, so the deadline has to end it.
  manifest["notes"] = std::string(4000, 'n');
  serve_manifest(manifest.dump());

  SilentServer silent;
  struct Case {
    std::string name, endpoint;
    bool install;
    std::string error;
  };
  // A slow sender and a late one get different messages. In the last case the manifest comes at
  // full speed and the package it names is held to 2 bytes a second, so the limit is tested on the
  // download itself.
  const Case cases[] = {
      {"manifest at 2 bytes a second", server->url("/latest.json?rate=2"), false,
       "The update server is sending too slowly"},
      {"manifest above the floor but never done", server->url("/latest.json?rate=200"), false,
       "The update server took too long to answer"},
      {"server that never answers", silent.url("/latest.json"), false,
       "The update server took too long to answer"},
      {"package at 2 bytes a second", server->url("/latest.json"), true,
       "The update server is sending too slowly"},
  };
  for (const Case& c : cases) {
    UpdaterSettings s = quick;
    s.endpoint = c.endpoint;
    Answer answer = c.install ? updater(s)->install_update() : updater(s)->check_update();
    EXPECT_EQ(answer.error(), c.error) << c.name;
  }
  expect_untouched();

  // Closing the program stops a check that is waiting for a silent server.
  std::atomic<bool> closing = false;
  // Starts from the normal settings, not the quick ones, so no short deadline can end the wait
  // before the stop does.
  UpdaterSettings waiting = settings();
  waiting.endpoint = silent.url("/latest.json");
  // The flag is set on another thread while the check asks for it, so it has to be atomic.
  waiting.stopping = [&closing] { return closing.load(); };
  std::thread closer([&closing] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    closing = true;
  });
  Answer answer = updater(waiting)->check_update();
  // A thread that has not been joined ends the program when it is destroyed, and this one still
  // uses closing. The join therefore comes before any later check.
  closer.join();
  EXPECT_EQ(answer.error(), "The update was stopped because the program is closing");
}

// The peak of this process's resident memory, in KiB, since it was last
// reset.
long peak_kib() {
  std::ifstream status("/proc/self/status");
  // The line looks like "VmHWM:   12345 kB". Six characters are the label, and stol skips the
  // blanks and stops at the unit. Without such a line the result is -1, which the caller checks
  // for.
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

// A package goes to a file as it arrives, so an endless one is refused at
// the download cap while the program's memory stays where it was.
TEST_F(Updates, AnEndlessPackageCostsNoMemory) {
  offer("0.3.0", server->url("/brindle-0.3.0.tar.gz?endless"), base64_encode(good_package()));
  // Built before the peak is reset, so that its own memory is not counted.
  auto endless = updater();
  {
    // The stream is closed at the end of the block, which makes sure the write has reached the
    // kernel before the peak is read.
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // the peak starts again from what is resident now
  }
  const long start = peak_kib();
  ASSERT_GT(start, 0);
  Answer answer = endless->install_update();
  const long grown = peak_kib() - start;
  std::cout << "peak memory grew by " << grown / 1024 << " MiB during the endless download\n";
  EXPECT_EQ(answer.error(), "The update server sent more data than an update may hold");
  // AddressSanitizer keeps freed blocks in quarantine (256 MB by default),
  // so every buffer the transfer frees stays resident there: the ceiling
  // is checked in the plain build.
#if defined(__SANITIZE_ADDRESS__)
  std::cout << "(the ceiling is not checked under AddressSanitizer)\n";
#else
  // Both figures are in KiB, so the ceiling is 32 MiB. A download kept in memory would raise the
  // peak along with the data received.
  EXPECT_LT(grown, 32 * 1024) << "KiB";
#endif
  expect_untouched();
}

TEST_F(Updates, NothingThrownInsideEscapes) {
  offer("0.3.0", server->url("/brindle-0.3.0.tar.gz"), base64_encode(good_package()));
  // Built directly because updater() brings its own hook. The hook runs after the files have been
  // swapped, so this test does not expect the installation to be unchanged.
  auto throwing = std::make_unique<SignedUpdater>(
      settings(), InstallLayout{root, "bin/brindle"},
      [](const fs::path&) -> std::string { throw std::runtime_error("restart hook threw"); });
  EXPECT_EQ(throwing->install_update().error(), "The update failed: restart hook threw");

  UpdaterSettings s = settings();
  // An int carries no message, so it needs a handler apart from the one for standard exceptions
  // and gets a general text.
  s.stopping = []() -> bool { throw 42; };
  EXPECT_EQ(updater(s)->check_update().error(), "The update failed for an unknown reason");
}

TEST_F(Updates, ReleaseScriptOutputInstalls) {
  // What tools/release/make-release.sh packs, signs and describes is what the
  // updater accepts.
  fs::path release = dir.path() / "release";
  write_file(release / "bin/brindle", kNewProgram);
  fs::permissions(release / "bin/brindle", fs::perms(0755));
  write_file(release / kInstallMarker, "installed\n");
  // The script writes the manifest and the package straight into the served folder. Without them
  // the install has nothing to fetch, so the test stops if the script fails.
  ASSERT_EQ(run({BRINDLE_RELEASE_SCRIPT, "--key", key.secret_file, "--pubkey", key.public_file,
                 "--base-url", server->url("/"), "--out", served, "--installed", release}),
            0);

  UpdaterSettings s = settings();
  // The test does not set the version that the script gives the release. A very low running
  // version makes the release count as newer.
  s.running_version = "0.0.1";
  EXPECT_EQ(updater(s)->install_update().error(), "restart hook ran");
  EXPECT_EQ(restart_status, 3);
  EXPECT_EQ(read_file(root / "bin/brindle"), kNewProgram);
}

TEST_F(Updates, InstallNeedsAFolderOfItsOwn) {
  fs::remove(root / kInstallMarker);
  // Taken again after the marker is removed, since the snapshot from SetUp still holds it and
  // would report the test's own change.
  before = snapshot(install_parent);
  // The offer and the package are good, so the missing marker is the one reason left to refuse.
  offer("0.3.0", server->url("/brindle-0.3.0.tar.gz"), base64_encode(good_package()));
  Answer answer = updater()->install_update();
  EXPECT_EQ(answer.error(),
            "This copy of Brindle is not in a folder of its own and cannot update itself");
  expect_untouched();
}

}  // namespace
}  // namespace brindle::update
