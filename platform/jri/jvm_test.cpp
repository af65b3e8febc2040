// Tests of where the host looks for libjvm. Starting the VM itself is tried by
// the programs that run Java (the binding's tests and the host's).
#include "jvm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

TEST(Libjvm, IsLookedForUnderJavaHomeThenWhereTheBuildFoundItThenTheDefault) {
    struct Case {
        const char *javaHome;          // JAVA_HOME
        const char *builtIn;           // the library the build found
        std::vector<std::string> want; // the candidates in order
    } cases[] = {
        {"/opt/jdk",
         "/b/libjvm.so",
         {"/opt/jdk/lib/server/libjvm.so", "/b/libjvm.so",
          "/usr/lib/jvm/default-java/lib/server/libjvm.so"}},
        {nullptr, "", {"/usr/lib/jvm/default-java/lib/server/libjvm.so"}},
        {"", nullptr, {"/usr/lib/jvm/default-java/lib/server/libjvm.so"}},
        // The same place named twice is tried once.
        {"/usr/lib/jvm/default-java",
         "/usr/lib/jvm/default-java/lib/server/libjvm.so",
         {"/usr/lib/jvm/default-java/lib/server/libjvm.so"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jriLibjvmCandidates(c.javaHome, c.builtIn), c.want)
            << (c.javaHome ? c.javaHome : "(null)");
}

// The release decides whether the security manager that confines a world's
// classes may be asked for: naming it to a runtime without one ends the
// process.
TEST(Libjvm, TheRuntimesReleaseIsReadFromItsReleaseFile) {
    struct Case {
        const char *text; // the release file, null for none
        int release;      // what is read
    } cases[] = {
        {"IMPLEMENTOR=\"Debian\"\nJAVA_VERSION=\"17.0.15\"\n", 17},
        {"JAVA_VERSION=\"25\"\n", 25},
        {"JAVA_VERSION=\"1.8.0_402\"\n", 8},
        {"JAVA_RUNTIME_VERSION=\"17.0.15+6\"\n", 0},
        {"", 0},
        {nullptr, 0},
    };
    const std::string file = ::testing::TempDir() + "/jvm-test-release";
    for (const Case &c : cases) {
        std::remove(file.c_str());
        if (c.text) std::ofstream(file) << c.text;
        EXPECT_EQ(jriRuntimeRelease(file), c.release) << (c.text ? c.text : "(no file)");
    }
    std::remove(file.c_str());
}

TEST(Libjvm, WithoutAVmNoThreadHasAnEnvironment) {
    EXPECT_EQ(jriJavaVMStarted(), 0);
    EXPECT_EQ(jriCurrentEnv(), nullptr);
}

} // namespace
