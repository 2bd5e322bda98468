// The Debian package as a user gets it: unpacked into a root of its own, its programs started
// through a terminal from an unrelated folder.
#include "testsupport/pty_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testsupport/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

// Takes the first .deb the folder listing gives, in no defined order, so one package is expected
// there. An empty path means none was found, which SetUp reports.
fs::path packageFile() {
    for (const auto& entry : fs::directory_iterator(PACKAGE_DIR))
        if (entry.path().extension() == ".deb") return entry.path();
    return {};
}

// The unpacked package, and an empty folder to start its programs in.
struct UnpackedPackage : ::testing::Test {
    testsupport::ScratchFolder rootFolder{"vorlanx-root"};
    testsupport::ScratchFolder workFolder{"vorlanx-folder"};
    // Both paths are copied from the holders above, which must stay declared first: members are
    // initialized in declaration order.
    const fs::path root = rootFolder.path;
    const fs::path folder = workFolder.path;

    void SetUp() override {
        fs::path deb = packageFile();
        ASSERT_FALSE(deb.empty()) << "no package in " << PACKAGE_DIR;
        // With an empty root, root / "usr/bin/vorlanx" would be a path relative to the current
        // folder.
        ASSERT_FALSE(root.empty() || folder.empty());
        // -x only unpacks: it installs nothing and runs no maintainer scripts, so it needs no root
        // rights. The quotes keep a path with spaces one word for the shell.
        std::string unpack = "dpkg-deb -x '" + deb.string() + "' '" + root.string() + "'";
        ASSERT_EQ(std::system(unpack.c_str()), 0) << unpack;
    }
};

TEST_F(UnpackedPackage, VorlanxShowsItsTitleScreenAndEndsCleanly) {
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.workDir = folder.string();
    ASSERT_TRUE(term.start((root / "usr/bin/vorlanx").string(), {}, options));
    ASSERT_TRUE(term.waitForTextAt(3, 23, "VORLANX  V 2.0")) << term.screenText();
    // The colours are read after the wait for the title, since a cell not yet drawn would say
    // nothing about them.
    EXPECT_EQ(term.foreground(3, 23), 7);
    EXPECT_EQ(term.background(3, 23), 0);
    ASSERT_TRUE(term.waitForText("Do you need instructions (Y/N) ?"));

    // No instructions, seven empty entries, refused as blank values, and no other bullet.
    term.send("n\r");
    ASSERT_TRUE(term.waitForText("CARTRIDGE")) << term.screenText();
    term.send("\r\r\r\r\r\r\r");
    ASSERT_TRUE(term.waitForText("Another bullet")) << term.screenText();
    EXPECT_TRUE(term.contains("BLANK VALUES"));
    term.send("n\r");
    ASSERT_TRUE(term.waitExit());
    EXPECT_TRUE(term.exitedWith(0)) << term.exitDescription();
    EXPECT_EQ(term.termiosChanges(), "");
}

TEST_F(UnpackedPackage, TiesRunsOnTheShippedExamples) {
    // The program is started in this folder, so its input is copied there.
    for (const char* name : {"RESULT.TXT", "RULES.TIE"})
        fs::copy_file(root / "usr/share/doc/vorlanx/examples" / name, folder / name);
    testsupport::PtySession term;
    testsupport::PtyOptions options;
    options.workDir = folder.string();
    ASSERT_TRUE(term.start((root / "usr/bin/ties").string(), {}, options));
    ASSERT_TRUE(term.waitForText("Data entry for criterion 1: Inner tens ___")) << term.screenText();
    EXPECT_TRUE(term.contains("Criterion # 2: (h) Last series ___"));
    EXPECT_TRUE(term.contains("2 Tom Hale"));
    EXPECT_TRUE(term.contains("2 Mia Kross"));
    term.send("\x03");
    ASSERT_TRUE(term.waitExit());
    // Byte 3 is Ctrl-C, and 130 is 128 plus 2, the number of SIGINT: the shell's convention for an
    // interrupted program. RESULT.FIN must exist all the same.
    EXPECT_TRUE(term.exitedWith(130)) << term.exitDescription();
    EXPECT_TRUE(fs::exists(folder / "RESULT.FIN"));
}

} // namespace
