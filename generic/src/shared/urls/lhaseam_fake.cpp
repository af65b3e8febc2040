// lhaseam_fake.cpp: the recording LHA unpacker.
#include "lhaseam_fake.h"

namespace {
FakeLha *active = nullptr; // the fake that records
}

FakeLha::FakeLha() {
    active = this;
    qeSetExtractLha([](const char *url, QeUrlHash *base) {
        active->calls.emplace_back(url ? url : "", base);
        return active->answer;
    });
}

FakeLha::~FakeLha() {
    qeSetExtractLha(nullptr);
    active = nullptr;
}
