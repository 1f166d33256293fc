// check_update and install_update against a local HTTPS server, with
// packages signed by the real minisign tool and a stand-in installed program.
#include "update/updater.hpp"

#include <gtest/gtest.h>

#include "core/commands/error_codes.hpp"
#include "test_support.hpp"

namespace brindle::update {
namespace {

using namespace test;

// Old and new program differ in exit status, 2 against 3, so running whatever sits at bin/brindle
// tells which of the two is installed.
constexpr const char* kOldProgram = "#!/bin/sh\nexit 2\n";
constexpr const char* kNewProgram = "#!/bin/sh\nexit 3\n";

// GoogleTest builds a new fixture for each test, so every test has its own keys, server, served
// folder and installation, and nothing carries over from one to the next.
class Updates : public ::testing::Test {
 protected:
  void SetUp() override {
    key = make_minisign_key(dir.path(), "release");
    other_key = make_minisign_key(dir.path(), "stranger");
    certs = make_test_certificates(dir.path(), "Brindle test CA");
    // The folder is made first because the server is handed its path on the next line.
    fs::create_directories(served);
    server = std::make_unique<HttpsServer>(served, certs);

    // The stand-in installation: the program, the marker, one more file.
    write_file(root / "bin/brindle", kOldProgram);
    fs::permissions(root / "bin/brindle", fs::perms(0755));
    write_file(root / kInstallMarker, "installed\n");
    write_file(root / "share/brindle/old.txt", "only in the old version\n");
    // Taken last, when the installation is complete. It covers the folder above root, so a staging
    // folder left beside the installation would show up as a difference too.
    before = snapshot(install_parent);
  }

  // The values go by position: endpoint, public key, running version, platform, CA file. Tests
  // that need something else change a copy. It asks the server for its address, so it works only
  // after SetUp has started it.
  UpdaterSettings settings() const {
    return {server->url("/latest.json"), key.public_base64, "0.2.0", "linux-x86_64", certs.ca};
  }

  // The hook captures this, so an updater must not outlive the fixture. A real restart would not
  // come back, but this hook returns a text, and install_update hands that text on as its error.
  // In these tests the error "restart hook ran" therefore means that the install succeeded.
  std::unique_ptr<SignedUpdater> updater(UpdaterSettings s) {
    return std::make_unique<SignedUpdater>(std::move(s), InstallLayout{root, "bin/brindle"},
                                           [this](const fs::path& program) {
                                             // The path is recorded and the program is run inside
                                             // the hook, so restart_status shows which program was
                                             // in place at the moment of the restart, not at the
                                             // end of the test.
                                             restarted.push_back(program);
                                             restart_status = run({program});
                                             return std::string("restart hook ran");
                                           });
  }
  std::unique_ptr<SignedUpdater> updater() { return updater(settings()); }

  void serve_manifest(const std::string& text) { write_file(served / "latest.json", text); }

  // A manifest offering version with one package entry for this platform.
  void offer(const std::string& version, const std::string& url, const std::string& signature) {
    // The Windows entry is a decoy. Names under .invalid never resolve, so an updater that picked
    // the wrong platform would fail instead of passing by luck.
    Json manifest = {{"version", version},
                     {"notes", "Calmer tiles."},
                     {"pub_date", "2024-05-01T10:00:00Z"},
                     {"platforms",
                      {{"windows-x86_64", {{"url", "https://example.invalid/x.msi"}, {"signature", "x"}}},
                       {"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
    serve_manifest(manifest.dump());
  }

  // Writes a package into the served folder; its .minisig text by signer.
  std::string make_package(const std::string& name, std::vector<std::string> entries,
                           const MinisignKey* signer) {
    fs::path package = served / name;
    // The interpreter, the script and the output path go in front of the entries, which turns the
    // vector into the complete command line that run takes.
    entries.insert(entries.begin(), {BRINDLE_PYTHON, BRINDLE_TEST_SCRIPTS "/make_package.py",
                                     package.string()});
    EXPECT_EQ(run(entries), 0);
    // A null signer means the release key, the one settings() tells the updater to accept. The
    // result is the plain .minisig text, which callers still have to put through base64_encode for
    // the manifest.
    return minisign_sign(signer ? *signer : key, package);
  }

  // An entry is a kind and a path, then for a file (f) its mode and contents, or for a link (l)
  // its target. The package has new.txt but no old.txt, so a test can tell replacing the folder
  // from copying over it.
  std::string good_package(const std::string& name = "brindle-0.3.0.tar.gz") {
    return make_package(name,
                        {"d:bin", std::string("f:bin/brindle:755:") + kNewProgram,
                         std::string("f:") + std::string(kInstallMarker) + ":644:installed\n",
                         "f:share/brindle/new.txt:644:only in the new version\n",
                         "f:lib/libstandin.so.1:644:library", "l:lib/libstandin.so:libstandin.so.1"},
                        nullptr);
  }

  // Compares with before, so a test that changes the installation on purpose has to take that
  // snapshot again first. It also demands that the restart hook never ran.
  void expect_untouched() {
    EXPECT_EQ(snapshot(install_parent), before) << "the installed files changed";
    EXPECT_TRUE(restarted.empty());
  }

  // Must stay the first member: the paths below are initialised from it in order of declaration.
  // It is also destroyed last, after the server that serves from inside it.
  TempDir dir;
  fs::path served = dir.path() / "served";
  fs::path install_parent = dir.path() / "opt";
  fs::path root = install_parent / "brindle";
  MinisignKey key, other_key;
  TestCertificates certs;
  std::unique_ptr<HttpsServer> server;
  std::map<std::string, std::string> before;
  std::vector<fs::path> restarted;
  // -1 means that the hook has not run, which neither program's exit status can be mistaken for.
  int restart_status = -1;
};

TEST_F(Updates, CheckAnswersOnlyAHigherVersion) {
  struct Case {
    const char* version;
    Json answer;
  };
  // The running version is 0.2.0. Build metadata after a plus sign does not count in the order, so
  // 0.2.0+rebuild.1 is equal and not offered, while 0.3.0-beta.1 is a pre-release and still
  // higher, because 0.3.0 is above 0.2.0. The answer repeats the version in full, build metadata
  // included.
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
    // No package is made at this address and the signature is not one, so a check that passes has
    // neither downloaded nor verified anything.
    offer(c.version, server->url("/p.tar.gz"), "unused");
    Answer answer = updater()->check_update();
    EXPECT_TRUE(answer.ok) << c.version << ": " << answer.error();
    // Comparing the dumped text makes the match exact: a null answer reads "null", and an extra
    // field such as the manifest's notes would fail the test.
    EXPECT_EQ(answer.value.dump(), c.answer.dump()) << c.version;
  }
}

TEST_F(Updates, CheckExplainsABadManifest) {
  struct Case {
    const char* manifest;  // nullptr: none served
    const char* error;
  };
  // The first text breaks off inside the object and does not parse, while [] parses but is an
  // array, and both get the same message. v0.3 fails as a version by its leading letter and by
  // having two numbers instead of three.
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
    // Removes the manifest of the case before, so the null case really meets a 404. Removing a
    // file that does not exist is no error, which covers the first round.
    fs::remove(served / "latest.json");
    if (c.manifest) serve_manifest(c.manifest);
    // Both calls must stop with the same message, so installing reads the manifest by the same
    // rules as checking. Both answers are made before the loop body runs.
    for (Answer answer : {updater()->check_update(), updater()->install_update()}) {
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.error(), c.error) << (c.manifest ? c.manifest : "no manifest");
    }
  }
  // One look after the loop is enough, since a change made by any case would still be there.
  expect_untouched();
}

TEST_F(Updates, BuildingTheUpdaterChecksItsSettings) {
  struct Case {
    std::string endpoint, key, version, error;
  };
  std::string good_key = key.public_base64;
  // Each case spoils one setting and keeps the others valid. substr(4) drops four Base64
  // characters, which are three whole bytes, so the rest still decodes but is no longer a complete
  // key. 0.2 lacks the third number of a semantic version.
  const Case cases[] = {
      {"", good_key, "0.2.0", "update_failed"},  // a build that leaves updates to the packager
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
    // The settings are checked when the updater is built. The same error must come straight from
    // build_updater and from both calls of an updater made with these settings, which shows that a
    // bad build is kept and reported later instead of thrown.
    EXPECT_EQ(build_updater(s).error, c.error) << c.endpoint;
    EXPECT_EQ(updater(s)->check_update().error(), c.error);
    EXPECT_EQ(updater(s)->install_update().error(), c.error);
  }
  // The table spells this code out as text. This line fails if the constant is ever changed
  // without the table.
  EXPECT_EQ(std::string(errors::update_failed), "update_failed");
  expect_untouched();
}

TEST_F(Updates, TransportFailuresAreReported) {
  UpdaterSettings unreachable = settings();
  // Nothing listens on this port, so the connection itself fails before there is any HTTP status
  // to report.
  unreachable.endpoint = "https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json";
  Answer answer = updater(unreachable)->check_update();
  EXPECT_FALSE(answer.ok);
  // Only the start is compared, because what follows the colon is detail about the transport.
  EXPECT_TRUE(answer.error().starts_with("Could not reach the update server: ")) << answer.error();

  // A server whose certificate no trusted authority signed.
  serve_manifest(R"({"version": "0.3.0", "platforms": {}})");
  // A second folder keeps the unknown authority's files apart from those the running server uses.
  TempDir elsewhere;
  UpdaterSettings untrusted = settings();
  // The server keeps its certificate and only the authority the client trusts changes. The
  // manifest is served and readable, so if the certificate were accepted the error would be about
  // the missing package, not about reaching the server.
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
  // Exactly one restart, with the full path of the installed program. This is an ASSERT because
  // the checks below mean nothing if no restart took place.
  ASSERT_EQ(restarted, std::vector<fs::path>{root / "bin/brindle"});
  EXPECT_EQ(restart_status, 3) << "the new program runs";
  EXPECT_EQ(read_file(root / "bin/brindle"), kNewProgram);
  EXPECT_TRUE(fs::exists(root / "share/brindle/new.txt"));
  // The old version's extra file is gone, so the folder was exchanged as a whole and not merged
  // with the package.
  EXPECT_FALSE(fs::exists(root / "share/brindle/old.txt"));
  // The link keeps its relative target as packed, so it still points inside the folder after the
  // folder has been moved into place.
  EXPECT_EQ(fs::read_symlink(root / "lib/libstandin.so"), "libstandin.so.1");
  // No staging or old folder is left beside the installation.
  EXPECT_EQ(std::distance(fs::directory_iterator(install_parent), fs::directory_iterator()), 1);
}

TEST_F(Updates, InstallWithoutAnOfferDoesNothing) {
  // The package is real and correctly signed, so the equal version is the only reason for not
  // installing it.
  offer("0.2.0", server->url("/brindle-0.2.0.tar.gz"), base64_encode(good_package()));
  Answer answer = updater()->install_update();
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, nullptr);
  expect_untouched();
}

TEST_F(Updates, BadPackagesLeaveTheInstallationAlone) {
  std::string good_sig = good_package("good.tar.gz");
  auto sig_lines = [&](const std::string& text) {
    std::vector<std::string> l;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) l.push_back(line);
    return l;
  };
  // Puts back the line ends that getline removed. It reads l[0] to l[3], so it needs the four
  // lines of a minisign signature: comment, signature, trusted comment, and the signature over
  // that comment.
  auto join = [](const std::vector<std::string>& l) {
    return l[0] + "\n" + l[1] + "\n" + l[2] + "\n" + l[3] + "\n";
  };
  std::vector<std::string> l = sig_lines(good_sig);
  std::string raw = *base64_decode(l[1]);
  // The decoded key and the decoded signature both begin with two bytes for the algorithm and
  // eight for the key id, so bytes 2 to 9 of one can be put in the same place in the other.
  std::string other_id = base64_decode(sig_lines(read_file(other_key.public_file))[1])->substr(2, 8);

  auto tampered_sig = l;
  // Flips the lowest bit of byte 40. That is beyond the first ten bytes, so the key id still
  // matches and the check fails on the signature itself. The change is made to a copy, as raw is
  // needed again below.
  tampered_sig[1] = base64_encode(std::string(raw).replace(40, 1, 1, static_cast<char>(raw[40] ^ 1)));
  auto tampered_comment = l;
  // The first signature covers the package and the last line covers the trusted comment, so the
  // package still verifies here and only the comment is refused.
  tampered_comment[2] = "trusted comment: timestamp:1800000000\tfile:package";
  auto tampered_id = l;
  tampered_id[1] = base64_encode(std::string(raw).replace(2, 8, other_id));

  std::string tampered = read_file(served / "good.tar.gz");
  // One flipped bit in the middle leaves the length as it was, so only the signature can reveal
  // the change.
  tampered[tampered.size() / 2] ^= 0x20;
  write_file(served / "tampered.tar.gz", tampered);
  write_file(served / "notes.txt", "not an archive");

  struct Case {
    std::string name, url, signature, error;
  };
  // Packages are built and signed while this table is filled in, so all are on disk before the
  // first case runs. The faulty archives carry a good signature from the release key, so that they
  // get past verification and reach the checks on their contents.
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
      {"not an archive", server->url("/notes.txt"),
       base64_encode(minisign_sign(key, served / "notes.txt")),
       "The update package is not a .tar.gz archive"},
  };
  for (const Case& c : cases) {
    offer("0.3.0", c.url, c.signature);
    Answer answer = updater()->install_update();
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_TRUE(answer.error().starts_with(c.error)) << c.name << ": " << answer.error();
    // Inside the loop, so that a change to the installation shows up in the case that made it.
    expect_untouched();
  }
  // Unpacked in a folder inside opt, ../../escaped would land here. That is outside the snapshot,
  // so it needs a check of its own.
  EXPECT_FALSE(fs::exists(dir.path() / "escaped"));
}

TEST_F(Updates, ReleaseScriptOutputInstalls) {
  // What tools/release/make-release.sh packs, signs and describes is what the
  // updater accepts.
  fs::path release = dir.path() / "release";
  write_file(release / "bin/brindle", kNewProgram);
  fs::permissions(release / "bin/brindle", fs::perms(0755));
  write_file(release / kInstallMarker, "installed\n");
  // The script writes straight into the served folder. The test never calls offer, so both the
  // manifest and the package the updater sees are the script's own work.
  ASSERT_EQ(run({BRINDLE_RELEASE_SCRIPT, "--key", key.secret_file, "--pubkey", key.public_file,
                 "--base-url", server->url("/"), "--out", served, "--installed", release}),
            0);

  UpdaterSettings s = settings();
  // The test gives the script no version, so the running one is set very low to make what the
  // script describes count as newer.
  s.running_version = "0.0.1";
  EXPECT_EQ(updater(s)->install_update().error(), "restart hook ran");
  EXPECT_EQ(restart_status, 3);
  EXPECT_EQ(read_file(root / "bin/brindle"), kNewProgram);
}

TEST_F(Updates, InstallNeedsAFolderOfItsOwn) {
  fs::remove(root / kInstallMarker);
  // Removing the marker changed the installation, so the snapshot is taken again. Otherwise
  // expect_untouched would report the test's own change.
  before = snapshot(install_parent);
  offer("0.3.0", server->url("/brindle-0.3.0.tar.gz"), base64_encode(good_package()));
  Answer answer = updater()->install_update();
  EXPECT_EQ(answer.error(),
            "This copy of Brindle is not in a folder of its own and cannot update itself");
  expect_untouched();
}

}  // namespace
}  // namespace brindle::update
