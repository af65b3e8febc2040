// Benchmark of posing a kinematic body: one frame step of a chain of 20
// segments, every joint driven, with its bones.
#include "kinbody.h"
#include "kincap.h"
#include "kinobj.h"
#include "objseam.h"
#include "objworld_fake.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// A chain body of n segments, each hanging from the one before, and frames
// frames of motion that turn every joint.
std::string chainBody(int n, int frames) {
    std::string s = "bgnbody name Chain\n";
    for (int i = 0; i < n; ++i)
        s += "bgnsegment name s" + std::to_string(i) +
             " scale 1 1 1\n bgnsite name in xfm 0 0 0 0 0 0 endsite\n"
             " bgnsite name out xfm 0 1 0 0 0 10 endsite\nendsegment\n";
    s += "root s0.in xfm 0 0 0 0 0 0\n";
    for (int i = 1; i < n; ++i)
        s += "bgnjoint name j" + std::to_string(i) + " connect s" + std::to_string(i - 1) +
             ".out s" + std::to_string(i) + ".in endjoint\n";
    const int channels = 6 + 3 * (n - 1);
    s += "endbody\nbgncapture\nbgninput name in file " + std::to_string(channels) +
         " filename chain.mot endinput\n";
    for (int i = 1; i < n; ++i)
        s += "bgntarget object joint Chain.j" + std::to_string(i) + " 0 0 " +
             std::to_string(4 + 3 * i) + " endtarget\n";
    s += "endcapture\n";
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c)
            s += std::to_string((f * 7 + c) % 30) + " ";
        s += "\n";
    }
    return s;
}

void BM_PoseTwentySegments(benchmark::State &state) {
    FakeObjWorld w;
    char path[] = "/tmp/qe_kinbench_XXXXXX";
    const int fd = mkstemp(path);
    const std::string text = chainBody(20, 10);
    if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) {
        state.SkipWithError("cannot write the body file");
        return;
    }
    close(fd);
    QeKinBody *body = nullptr;
    const int status = qeKinReadBodyFile(path, &body);
    unlink(path);
    QeObj *root = w.add(0);
    if (status != 0 || qeKinObjHierarchy(root, body, nullptr) != 0) {
        state.SkipWithError("the body does not load");
        qeKinDeleteBody(body);
        return;
    }
    qeSetObjSeam(nullptr); // the plain services, not the recording ones
    qeRegisterKinematics();
    for (auto _ : state)
        benchmark::DoNotOptimize(qeKinSetNextFrame(root));
}
BENCHMARK(BM_PoseTwentySegments);

} // namespace
