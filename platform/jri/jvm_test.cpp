// Tests of where the host looks for libjvm. Starting the VM itself is tried by
// the programs that run Java (the binding's tests and the host's).
#include "jvm.h"

#include <gtest/gtest.h>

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

TEST(Libjvm, WithoutAVmNoThreadHasAnEnvironment) {
    EXPECT_EQ(jriJavaVMStarted(), 0);
    EXPECT_EQ(jriCurrentEnv(), nullptr);
}

} // namespace
